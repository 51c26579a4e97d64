#pragma once

#include "foundation/value.h"

// The sizing rules of block boxes, shared by the block and table
// processors: margins that collapse through the flow's pending pair, auto
// margins, the used width between its bounds, widths of replaced content
// from its intrinsic size, the used height, and pending page breaks.
namespace layout {

// The flow's pending margins: the largest positive and the most negative
// margin met since the last edge; a margin joins the pair.
struct PendingMargins {
  float positive = 0;
  float negative = 0;
  void join(float margin);
  [[nodiscard]] float total() const { return positive + negative; }
};

// The left and right margins of a box of used width (the largest float when
// it is not fixed) and of edges (its left and right borders and paddings)
// in available; auto sides (the largest float) share what the box and the
// other margin leave free (CSS 2.1 10.3.3). A negative share, or any share
// of an unbounded available width, is 0; auto top and bottom margins are 0
// elsewhere.
void resolveHorizontalMargins(float available, float width, float edges, float* left, float* right);

// The narrowest band beside floats that lines may use for a font size.
[[nodiscard]] float defaultMinFlowWidth(float fontSize);

// Fixes the used width w between minWidth and maxWidth: the minimum wins
// over the maximum; afterwards both hold the used width.
void clampWidth(float w, float* minWidth, float* maxWidth);

// The width of replaced content from its intrinsic inline and block sizes
// (numbers, or null when unknown), scaled to a given height (negative: none)
// or down to a maximum height (negative: none); -1 when no width follows.
[[nodiscard]] float intrinsicWidth(const uft::Value& inlineSize, const uft::Value& blockSize, float height,
                                   float maxHeight);

// The height of a box: a given height (>= 0) wins over min-height;
// otherwise the content height rounded up, at least min-height.
[[nodiscard]] float usedHeight(float specified, float minHeight, float contentHeight);

// The page break waiting at a position when a (waiting) meets b: the empty
// string cancels, left before right before always, else a.
[[nodiscard]] uft::Value mergeBreakValues(const uft::Value& a, const uft::Value& b);

}  // namespace layout
