#pragma once

#include <cstdint>

#include "base/rect.h"
#include "raster/path_coverage_source.h"

namespace quorrin {
class TransientHeap;
}

namespace quorrin::pdf::render {

// The coverage of a path's fill inside a clip rectangle, a row at a time,
// in any order of rows. Its scan conversion spans only the columns within
// a pixel of the device box of the path's points, which holds every edge of
// the fill (a curve stays inside the hull of its control points): a small
// fill in a page-wide clip clears and walks its own columns, not the
// clip's. The rows of a rectangle along the device's axes that lie wholly
// between its top and bottom edges cross the same two sides, so they have
// one coverage, made once. Everything lives in the heap given.
class FillRows {
 public:
  // The fill of `path` under `matrix` within `clip`; `rectangle` tells that
  // the path is one rectangle along the device's axes under `matrix`. The
  // path may go once this returns. Raises the heap's errors.
  FillRows(TransientHeap& heap, const IntRect& clip, const imaging::Path& path, const imaging::Matrix& matrix,
           bool evenOdd, bool rectangle);

  // The pixels the fill reaches inside the clip.
  [[nodiscard]] const IntRect& bounds() const { return m_coverage.bounds; }
  [[nodiscard]] bool empty() const { return m_coverage.isEmpty(); }
  // Writes the coverage of row y (a row of the bounds) over the bounds'
  // columns.
  void row(int32_t y, uint8_t* out);

 private:
  // The device box of a path's points, mapped as the rasterizer maps them;
  // `found` false when there is no point or one maps to no finite place.
  struct Reach {
    bool found;
    double x0;
    double y0;
    double x1;
    double y1;
  };
  [[nodiscard]] static Reach reachOf(const imaging::Path& path, const imaging::Matrix& matrix);
  // The raster bounds of a fill that reaches `reach` inside `clip`: the
  // clip's pixels within one pixel of it, the margin holding the
  // rasterizer's rounding; the whole clip when the reach is unknown.
  [[nodiscard]] static imaging::RasterBounds boundsWithin(const IntRect& clip, const Reach& reach);
  FillRows(TransientHeap& heap, const IntRect& clip, const imaging::Path& path, const imaging::Matrix& matrix,
           bool evenOdd, bool rectangle, const Reach& reach);
  void scanRow(int32_t y, uint8_t* out);

  TransientHeap& m_heap;
  imaging::PathCoverageSource m_coverage;
  // The rows m_sameFrom .. m_sameTo - 1 share the coverage m_sameRow, made
  // when first asked for.
  int32_t m_sameFrom = 0;
  int32_t m_sameTo = 0;
  uint8_t* m_sameRow = nullptr;
};

}  // namespace quorrin::pdf::render
