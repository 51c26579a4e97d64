#pragma once

#include <cstdint>

#include "foundation/value.h"

namespace layout {

struct RunListItem;

// The preparation (ListOfGlyphRuns::preparation) of a paragraph that a
// rewind dropped, kept for that paragraph to take over when the flow
// collects it again: a paragraph moved to the next region is not prepared
// twice, even when content before it moves with it (a heading kept with
// it comes first on the new region). The paragraph is known by where it
// starts: the source path and area branch of its first run-list item and
// whether that item is a box edge.
class RewoundParagraph {
 public:
  // Keeps the preparation (not null) of the paragraph whose first item is
  // first, in place of any kept before.
  void keep(const RunListItem& first, uft::Value preparation);
  // The kept preparation when the paragraph whose first item is first is
  // the one it belongs to, no longer kept then; else null. A paragraph that
  // starts in a later node than the kept one (not inside it, not around
  // it) lets the kept one go: the flow is past it. Until then it is held,
  // also while later segments of the same node are collected.
  [[nodiscard]] uft::Value takeFor(const RunListItem& first);
  void clear();

 private:
  uft::Value m_preparation;  // null: none kept
  uft::Value m_sourcePath;
  int32_t m_areaBranch = 0;
  bool m_boxEdge = false;
};

}  // namespace layout
