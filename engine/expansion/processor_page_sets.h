#pragma once

#include <cstdint>

#include "foundation/value.h"

namespace mdom {
class Node;
}

namespace xda {

class Processor;

// The page count of one page set, as the renderer keeps it.
//
// Glossary: a page set is a run of pages that layout produces in one piece
// (an "rvt:pageset" element of the layout result, numbered by its
// "xda:chunks" attribute); positions are places in the source text.
struct PageSetRecord {
  int32_t pageCount = 0;
  uint32_t word = 0;  // the renderer's; not touched here
  uint8_t finished = 0;
};

// Page sets of the layout result, as the splicing layer of a processor shows
// it: page counts, set numbers and the source positions that begin and end
// pages. Owned by its processor, which it reads through; without layers every
// answer is empty. Nothing raises.
class ProcessorPageSets {
 public:
  // Set numbers above kMaxPageSets are taken for no set: they would alias
  // once packed into 15 bits. The first such number a processor meets goes
  // to the diagnostic log.
  static constexpr int32_t kMaxPageSets = 32767;

  explicit ProcessorPageSets(Processor& processor) : m_processor(processor) {}
  ProcessorPageSets(const ProcessorPageSets&) = delete;
  ProcessorPageSets& operator=(const ProcessorPageSets&) = delete;

  // Fills records[0..count) from the whole result: pages before the first
  // set count into record 0 (when there is one); the walk stops at a set
  // whose number is not below count.
  void countPages(PageSetRecord* records, int32_t count);
  // The pages of set setNumber and whether its layout is finished; 0 and
  // false when there is no such set.
  [[nodiscard]] int32_t countPagesOfSet(int32_t setNumber, bool* finished);
  // The set number of the nearest ancestor-or-self that carries one; -1 for
  // a number that is no integer or lies outside 0 to kMaxPageSets; 0 when
  // none carries one.
  [[nodiscard]] int32_t chunkNumberOf(const mdom::Node& node);

  // The first (backward: last) source position of the content of a result
  // element: an xda::LocationAndOffset of the expanded node that stands for
  // the first text with glyph positions or embedded object, or null. When
  // there is none, the position of the deepest first (last) element that
  // stands for a source node, and *fellBack is set.
  [[nodiscard]] uft::Value boundaryLocation(const mdom::Node& element, bool backward, bool* fellBack);
  // The first (backward: last) source position on a page, from its groups:
  // real texts before fallbacks, then reading order; null for no page or
  // no position.
  [[nodiscard]] uft::Value extremeGroupValue(int32_t setNumber, int32_t pageIndex, bool backward);

 private:
  Processor& m_processor;
  bool m_pageSetLimitReported = false;
};

}  // namespace xda
