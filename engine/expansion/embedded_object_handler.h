#pragma once

// Replaced elements: DTBook and XHTML "img", XHTML "object" and "embed",
// XSL-FO "external-graphic" and SVG "image". Each element's handler finds
// the object's address and size in its attributes (and an "object"'s
// "param" children), has the processor's owner load the object as a
// document of its own, sizes the object's renderer, and decides which box
// the element becomes: the object when it can be shown, else the element's
// own fallback content. Objects are loaded only from the document's own
// package and data: URLs, and plug-in content is never shown: its element
// shows its fallback. Reader events reach the object's renderer.

#include <cstdint>

#include "dom/node.h"
#include "foundation/value.h"
#include "vocabulary/processor_extension.h"

namespace xda {

class HandlerTable;

class EmbeddedObjectHandler final : public ProcessorExtension {
 public:
  // Passes pointer, key, text and focus events on to the object's renderer.
  void handleEvent(ProcessorHolder& holder, const mdom::Node& node, uint32_t nameId, const uft::Value& event) override;
  // "width", "height", "intrinsic-width", "intrinsic-height", "objectData",
  // "preserveAspectRatio", "nodeType", "fallbackNodeType" and "viewBox";
  // null for any other name.
  [[nodiscard]] uft::Value queryProperty(HandlerContext& context, const uft::Value& name, int count,
                                         const uft::Value* arguments) override;
  // Reads the element again, loads the object when its address changed and
  // decides the element's box.
  void update(ProcessorHolder& holder, const mdom::Node& node, uint32_t nameId) override;

  // Makes its factory the embedded-object kind's in `handlers`.
  static void addTo(HandlerTable& handlers);

 private:
  static constexpr uint32_t kNoBox = 0xd01;  // xda:noop

  // A natural size as layout reads it: a number of pixels, or a length in
  // points.
  [[nodiscard]] uft::Value intrinsicLength(float size) const;

  uft::Value m_source;  // the object's address (a URL), or null
  uft::Value m_specifiedWidth;
  uft::Value m_specifiedHeight;
  uft::Value m_width;
  uft::Value m_height;
  float m_intrinsicWidth = 0;
  float m_intrinsicHeight = 0;
  bool m_intrinsicInPoints = false;  // the object's document measures in points
  uft::Value m_objectData;  // an EmbeddedObject Value, or null
  uint32_t m_fallbackNodeType = kNoBox;
  uint32_t m_nodeType = kNoBox;
  uft::Value m_preserveAspectRatio;
  bool m_isFlash = false;
  bool m_refused = false;  // m_source may not be shown: not asked for again
};

}  // namespace xda
