#pragma once

#include <cstdint>

#include "base/matrix.h"
#include "base/rect.h"

namespace quorrin {
class TransientHeap;
}
namespace quorrin::imaging {
class Path;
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
// order, each left to right, in runs of empty pixels, full pixels, or pixels
// with a coverage byte each (the covered area in 255ths, 1 to 254).
// Everything lives in the transient heap given: four bytes per pixel of the
// box besides the row.
class CoverageSource {
 public:
  enum RunKind : int32_t { kRunEmpty = 0, kRunFull = 1, kRunValues = 2 };

  // Adds the segments of `path` under `matrix`. Raises runtime code 1 when
  // the clip's width is negative; the bounds shrink to the pixels the path
  // reaches (all 0 when it covers none).
  CoverageSource(TransientHeap& heap, const IntRect& clip, const imaging::Matrix& matrix,
                 const imaging::Path& path);

  [[nodiscard]] const IntRect& bounds() const { return m_bounds; }
  // Starts row `row`; a row outside the bounds is one empty run.
  void beginRow(int32_t row);
  void nextRow() { beginRow(m_row + 1); }
  // The end (at most `limit`) of the run that starts at `x` of the current
  // row; runKind() tells its kind and, for kRunValues, value(x) its bytes.
  int32_t coverageRun(int32_t x, int32_t limit);
  [[nodiscard]] int32_t runKind() const { return m_kind; }
  [[nodiscard]] uint8_t value(int32_t x) const { return m_bytes[x - m_bounds.x0]; }

 private:
  void findBox(const imaging::Path& path);
  void walk(const imaging::Path& path);
  void addLine(imaging::FloatPoint p, imaging::FloatPoint q);
  void addPiece(float topX, float topY, float bottomX, float bottomY, float height);
  void flatten(const imaging::FloatPoint (&p)[4], int depth);
  void buildRow();

  TransientHeap* m_heap;
  imaging::Matrix m_matrix;
  IntRect m_clip;
  IntRect m_box{0, 0, 0, 0};  // the cells: the clipped box of the path's points
  int32_t m_stride = 0;       // cells per row: the box's width and two
  uint32_t* m_cells = nullptr;  // signed areas (2^16 a full pixel) modulo 2^32
  IntRect m_bounds;
  float m_minX, m_minY, m_maxX, m_maxY;  // of the segments
  bool m_anyEdge = false;
  int64_t m_edgeRows = 0;
  uint8_t* m_bytes = nullptr;  // the coverage bytes of the row
  int32_t m_row = 0;
  bool m_rowBuilt = false;
  int32_t m_runEnd = 0;
  int32_t m_kind = kRunEmpty;
};

}  // namespace quorrin::fonts
