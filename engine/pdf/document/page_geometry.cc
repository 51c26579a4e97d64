/*
 * Maps page boxes into view space for the four right-angle rotations and finds where stacked pages
 * begin, with pageAt() searching over the tops that pageTop() computes.
 */
#include "pdf/document/page_geometry.h"

namespace empdf {

dpdoc::Matrix pageMatrix(const PageBox& box, int32_t rotation) {
  switch (rotation) {
    case 90: return dpdoc::Matrix{0, 1, 1, 0, -box.y0, -box.x0};
    case 180: return dpdoc::Matrix{-1, 0, 0, 1, box.x1, -box.y0};
    case 270: return dpdoc::Matrix{0, -1, -1, 0, box.y1, box.x1};
    default: return dpdoc::Matrix{1, 0, 0, -1, -box.x0, box.y1};
  }
}

PageBox rotatedSize(const PageBox& box, int32_t rotation) {
  const double width = box.x1 - box.x0;
  const double height = box.y1 - box.y0;
  const bool turned = rotation == 90 || rotation == 270;
  return PageBox{0, 0, turned ? height : width, turned ? width : height};
}

// With bottoms 100 and 250 and a gap of 10, page 1 starts at 110; any page past the end gets 270.
double PageStack::pageTop(int32_t page) const {
  if (page <= 0 || m_bottoms.empty()) return 0;
  const auto index = static_cast<size_t>(page) - 1;
  if (index >= m_bottoms.size()) return height() + m_gap;
  return m_bottoms[index] + page * m_gap;
}

// Binary search that needs ascending tops. With those numbers, 109 gives page 0 and 110 gives page
// 1.
int32_t PageStack::pageAt(double y) const {
  int32_t low = 0;
  int32_t high = static_cast<int32_t>(m_bottoms.size());
  for (int32_t middle = (low + high) / 2; middle != low; middle = (low + high) / 2) {
    if (pageTop(middle) > y) {
      high = middle;
    } else {
      low = middle;
    }
  }
  return low;
}

double PageStack::height() const {
  if (m_bottoms.empty()) return 0;
  return m_bottoms.back() + static_cast<double>(m_bottoms.size() - 1) * m_gap;
}

}  // namespace empdf
