#pragma once

#include <cstdint>

#include "base/matrix.h"
#include "base/rect.h"
#include "fontdata/area_coverage.h"

namespace quorrin {
class TransientHeap;
}
namespace quorrin::imaging {
class Path;
struct PathPoint;
}

namespace quorrin::fonts {

// Anti-aliased coverage of a path under a matrix inside a clip rectangle, by
// the non-zero rule: each pixel's coverage is its area inside the outline,
// found exactly from the outline's segments (curves flattened to 1/16 pixel).
// Every segment leaves in the cells of each row it crosses the signed area
// right of it, so the running sum along the row is the winding-weighted area
// of each pixel; its magnitude is capped at a full pixel. This is exact
// wherever a pixel is not shared by overlapping contours, and an overlap of
// two contours of the same direction still counts once. The segments are
// added to the cells of the whole box of the path's points as the path is
// read (no edge list, no sorting), so the rows can then be read in any
// order, each as one coverage byte a pixel (the covered area in 255ths).
// Everything lives in the transient heap given: four bytes per pixel of the
// box and twelve per path point.
class CoverageSource {
 public:
  // Adds the segments of `path` under `matrix`. Raises runtime code 1 when
  // the clip's width is negative; the bounds shrink to the pixels the path
  // reaches (all 0 when it covers none).
  CoverageSource(TransientHeap& heap, const IntRect& clip, const imaging::Matrix& matrix,
                 const imaging::Path& path);

  [[nodiscard]] const IntRect& bounds() const { return m_bounds; }
  // Writes the coverage bytes of row `row` (inside the bounds), one for each
  // column of the bounds.
  void writeRow(int32_t row, uint8_t* out);

 private:
  void findBox(const imaging::Path& path);
  void walk(int32_t count);
  void addLine(imaging::FloatPoint p, imaging::FloatPoint q);
  void addPiece(float topX, float topY, float bottomX, float bottomY, float height);
  void flatten(const imaging::FloatPoint (&p)[4], int depth);

  TransientHeap* m_heap;
  imaging::Matrix m_matrix;
  IntRect m_clip;
  IntRect m_box{0, 0, 0, 0};  // the cells: the clipped box of the path's points
  fontdata::coverage::CellRows m_cells{};  // signed areas (2^16 a full pixel) modulo 2^32
  imaging::PathPoint* m_device = nullptr;  // the path's points through the matrix
  IntRect m_bounds;
  float m_minX, m_minY, m_maxX, m_maxY;  // of the segments
  bool m_anyEdge = false;
  int64_t m_edgeRows = 0;
};

}  // namespace quorrin::fonts
