#pragma once

#include <cstdint>

#include "foundation/value.h"

namespace xda {

class Processor;

// The reading environment of a processor: viewport, page size, medium and
// page margins, kept in the splicing layer's environment. Each setter stores
// a value that differs from the one held and marks what depends on it; the
// value already held marks nothing. Without layers they do nothing. Owned by
// its processor, which it reads through; nothing raises.
class ProcessorEnvironment {
 public:
  explicit ProcessorEnvironment(Processor& processor);
  ProcessorEnvironment(const ProcessorEnvironment&) = delete;
  ProcessorEnvironment& operator=(const ProcessorEnvironment&) = delete;

  // Mode 4: page width "auto" and page height "indefinite"; otherwise the
  // given values. The viewport width and height come from the owner.
  void setViewportEnvironment(int mode, const uft::Value& pageWidth, const uft::Value& pageHeight);
  // Marks the source root changed when the medium (an atom) changes.
  void setMedium(const uft::Value& medium);
  [[nodiscard]] const uft::Value& medium() const { return m_medium; }
  // Stores the page margins and sets "page-margin" to their interned insets.
  void setViewportInsets(float a, float b, float c, float d);
  // The "width" and "height" of the node found by its number and index
  // under the splicing layer's root: each one that is a float is stored,
  // the other pointer keeps its contents.
  void elementSize(int32_t nodeNumber, int32_t index, float* width, float* height);

 private:
  Processor& m_processor;
  uft::Value m_medium;
  float m_viewportInsets[4] = {0, 0, 0, 0};
};

}  // namespace xda
