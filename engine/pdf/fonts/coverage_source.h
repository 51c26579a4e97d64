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

// Anti-aliased coverage of a path under a matrix inside a clip rectangle, on
// a grid of 16 x 16 subsamples per pixel, by the non-zero rule. Each sub-row
// is cut into inside spans of subsample columns; an edge covers every column
// it touches within the sub-row (so shapes cover slightly more than their
// area, never less), and the winding counts the edges that cross the
// sub-row's centre line. Rows are read top to bottom, each left to right, in
// runs of empty pixels, full pixels, or pixels with a coverage byte each (the
// count of covered subsamples, 1 to 255). Everything lives in the transient
// heap given.
class CoverageSource {
 public:
  static constexpr int32_t kSubsamples = 16;
  enum RunKind : int32_t { kRunEmpty = 0, kRunFull = 1, kRunValues = 2 };

  // Builds the edges of `path` under `matrix`. Raises runtime code 1 when the
  // clip's width is negative; the bounds shrink to the path's pixels (all 0
  // when it covers none).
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
  [[nodiscard]] uint8_t value(int32_t x) const {
    return static_cast<uint8_t>(m_counts[x - m_bounds.x0]);
  }

  struct Edge {
    float topX, topY, bottomX, bottomY;
    float slope;  // dx / dy
    int32_t direction;  // +1 the path runs up (toward smaller y), -1 down
  };

 private:
  void addLine(float x0, float y0, float x1, float y1);
  void flatten(const imaging::FloatPoint (&p)[4], int depth);
  void walk(const imaging::Path& path);
  void buildRow();

  TransientHeap* m_heap;
  imaging::Matrix m_device;  // the matrix times 16
  IntRect m_bounds;
  Edge* m_edges = nullptr;
  int32_t m_edgeCount = 0;
  int32_t m_edgeCapacity = 0;
  float m_minX, m_minY, m_maxX, m_maxY;
  int32_t* m_counts = nullptr;  // covered subsamples per pixel of the row
  int32_t* m_fullSteps = nullptr;  // changes of the whole-pixel cover along the row
  struct Span {
    float start;
    float end;
    int32_t direction;
    int32_t edge;
  };
  Span* m_spans = nullptr;
  int32_t* m_active = nullptr;  // edges reaching the current pixel row
  int32_t* m_skipped = nullptr;  // active edges outside the current sub-row
  int32_t m_activeCount = 0;
  int32_t m_activeRow = INT32_MIN;
  int32_t m_nextEdge = 0;  // the first edge (by top) not yet active
  int32_t m_row = 0;
  bool m_rowBuilt = false;
  int32_t m_runEnd = 0;
  int32_t m_kind = kRunEmpty;
};

}  // namespace quorrin::fonts
