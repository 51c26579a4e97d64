#pragma once

#include <cmath>
#include <cstdint>

#include "base/rect.h"
#include "raster/path_coverage_source.h"

namespace quorrin {
class TransientHeap;
}

namespace quorrin::imaging {

// The coverage of a path's fill inside a clip rectangle, a row at a time,
// in any order of rows. Its scan conversion spans only the columns within
// a pixel of the device box of the path's points, which holds every edge of
// the fill (a curve stays inside the hull of its control points): a small
// fill in a page-wide clip clears and walks its own columns, not the
// clip's. The rows wholly between the top and bottom edges of a rectangle
// along the device's axes cross the same two sides, so they have one
// coverage, made once. Everything lives in the heap given.
class FillRows {
 public:
  // The fill of `path` under `matrix` within `clip`. `rectangle`, when not
  // null, is the box, in the path's space, of the one rectangle along the
  // device's axes the path draws: its other points are moves, which draw no
  // edge. The path may go once this returns. The constructor and row()
  // raise the heap's errors (row() makes the shared row and the scan
  // conversion's lists of edges as it goes) and those of the scheduler the
  // scan conversion charges its work to.
  FillRows(TransientHeap& heap, const IntRect& clip, const Path& path, const Matrix& matrix, bool evenOdd,
           const FloatRect* rectangle);

  // The pixels the fill reaches inside the clip.
  [[nodiscard]] const IntRect& bounds() const { return m_coverage.bounds; }
  [[nodiscard]] bool empty() const { return m_coverage.isEmpty(); }
  // Writes the coverage of row y (a row of the bounds) over the bounds'
  // columns.
  void row(int32_t y, uint8_t* out);

 private:
  // The device box of points mapped as the rasterizer maps them; `found`
  // false when there is no point or one maps to no finite place.
  struct Reach {
    bool found = false;
    bool finite = true;
    double x0 = HUGE_VAL;
    double y0 = HUGE_VAL;
    double x1 = -HUGE_VAL;
    double y1 = -HUGE_VAL;

    void add(const Matrix& m, float x, float y);
    // Sets `found` once every point is in.
    void finish() { found = finite && x0 <= x1; }
  };
  [[nodiscard]] static Reach reachOf(const Path& path, const Matrix& matrix);
  // The raster bounds of a fill that reaches `reach` inside `clip`: the
  // clip's pixels within one pixel of it, the margin holding the
  // rasterizer's rounding; the whole clip when the reach is unknown.
  [[nodiscard]] static RasterBounds boundsWithin(const IntRect& clip, const Reach& reach);
  FillRows(TransientHeap& heap, const IntRect& clip, const Path& path, const Matrix& matrix, bool evenOdd,
           const FloatRect* rectangle, const Reach& reach);
  void scanRow(int32_t y, uint8_t* out);

  TransientHeap& m_heap;
  PathCoverageSource m_coverage;
  // The rows m_sameFrom .. m_sameTo - 1 share the coverage m_sameRow, made
  // when first asked for.
  int32_t m_sameFrom = 0;
  int32_t m_sameTo = 0;
  uint8_t* m_sameRow = nullptr;
};

}  // namespace quorrin::imaging
