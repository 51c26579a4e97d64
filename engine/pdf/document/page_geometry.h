#pragma once

#include <cstdint>
#include <vector>

#include "platform/renderer.h"

namespace empdf {

// Geometry of pages in view space (y down, origin at the top-left of the
// view). A matrix [a b c d e f] maps (x, y) to (a x + c y + e, b x + d y + f).

// A page box {x0, y0, x1, y1} in page space (y up).
struct PageBox {
  double x0 = 0, y0 = 0, x1 = 612, y1 = 792;
};

// The host's double-precision matrices (dpdoc::Matrix, with their product,
// inverse and rounding to float in platform/renderer.h) are kept in that
// precision until narrowed; base/matrix.h has the single-precision forms.

// Page space to the page's top-left in view space, unscaled, for a rotation
// of 0, 90, 180 or 270 degrees clockwise.
[[nodiscard]] dpdoc::Matrix pageMatrix(const PageBox& box, int32_t rotation);
// The width and height of the rotated page.
[[nodiscard]] PageBox rotatedSize(const PageBox& box, int32_t rotation);

// Pages stacked top to bottom with a gap between them, as the scrollable
// page mode shows them.
class PageStack {
 public:
  // `bottoms[i]` is the sum of the heights of pages 0 to i (gaps left out).
  PageStack(const std::vector<double>& bottoms, double gap) : m_bottoms(bottoms), m_gap(gap) {}

  // The top of page `page` in the stack.
  [[nodiscard]] double pageTop(int32_t page) const;
  // The page whose top is the last at or above `y` (0 above the first page,
  // the last one below the end).
  [[nodiscard]] int32_t pageAt(double y) const;
  // The height of the whole stack, gaps included (0 without pages).
  [[nodiscard]] double height() const;

 private:
  const std::vector<double>& m_bottoms;
  double m_gap;
};

}  // namespace empdf
