#pragma once

#include <cstdint>

#include "raster/matrix.h"
#include "runtime/rect.h"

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
// Every segment leaves in the row's cells the signed area right of it, so the
// running sum along the row is the winding-weighted area of each pixel; its
// magnitude is capped at a full pixel. This is exact wherever a pixel is not
// shared by overlapping contours, and an overlap of two contours of the same
// direction still counts once. Rows are read top to bottom, each left to
// right, in runs of empty pixels, full pixels, or pixels with a coverage byte
// each (the covered area in 255ths, 1 to 254). Everything lives in the
// transient heap given.
class CoverageSource {
 public:
  enum RunKind : int32_t { kRunEmpty = 0, kRunFull = 1, kRunValues = 2 };

  // Builds the edges of `path` under `matrix`. Raises runtime code 1 when the
  // clip's width is negative; the bounds shrink to the pixels the path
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

  // A segment of the outline, top (smaller y) first; once the bounds are
  // known x counts from the bounds' left column.
  struct Edge {
    float topX, topY, bottomX, bottomY;
    float slope;  // dx / dy
    float sign;   // +1 the path runs up (toward smaller y), -1 down
  };

 private:
  void addLine(imaging::FloatPoint p, imaging::FloatPoint q);
  void flatten(const imaging::FloatPoint (&p)[4], int depth);
  void walk(const imaging::Path& path);
  void clipEdges();
  void pushEdge(float x0, float y0, float x1, float y1, float sign);
  void accumulate(float xa, float xb, float h);
  void buildRow();

  TransientHeap* m_heap;
  imaging::Matrix m_matrix;
  IntRect m_bounds;
  Edge* m_edges = nullptr;
  int32_t m_edgeCount = 0;
  int32_t m_edgeCapacity = 0;
  float m_minX, m_minY, m_maxX, m_maxY;
  float* m_cells = nullptr;  // signed areas per column of the row, summed left to right
  uint8_t* m_bytes = nullptr;  // the coverage bytes of the row
  int32_t* m_active = nullptr;  // edges reaching the current row
  int32_t m_activeCount = 0;
  int32_t m_activeRow = INT32_MIN;
  int32_t m_nextEdge = 0;  // the first edge (by top) not yet active
  int32_t m_row = 0;
  bool m_rowBuilt = false;
  int32_t m_runEnd = 0;
  int32_t m_kind = kRunEmpty;
};

}  // namespace quorrin::fonts
