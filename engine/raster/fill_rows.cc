#include "raster/fill_rows.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/matrix.h"
#include "raster/device_pixels.h"
#include "raster/path.h"
#include "runtime/transient_heap.h"

namespace quorrin::imaging {

RasterBounds FillRows::boundsWithin(const IntRect& clip, const Reach& r) {
  IntRect b = clip;
  if (r.found) {
    const IntRect touched = outwardPixels(r.x0, r.y0, r.x1, r.y1);
    b = IntRect::intersect(clip, IntRect{touched.x0 - 1, touched.y0 - 1, touched.x1 + 1, touched.y1 + 1});
  }
  return RasterBounds{b.x0, b.y0, b.x1, b.y1, b.x0, b.x1};
}

void FillRows::Reach::add(const Matrix& m, float px, float py) {
  const auto [x, y] = mapPathPoint(m, px, py);
  finite = finite && std::isfinite(x) && std::isfinite(y);
  x0 = std::min(x0, x);
  y0 = std::min(y0, y);
  x1 = std::max(x1, x);
  y1 = std::max(y1, y);
}

FillRows::Reach FillRows::reachOf(const Path& path, const Matrix& m) {
  Reach r;
  path.forEach([&](const PathPoint& p) {
    // A close carries the start of its sub-path or (0, 0), no new place.
    if (p.kind != kClose) r.add(m, p.x, p.y);
  });
  r.finish();
  return r;
}

FillRows::FillRows(TransientHeap& heap, const IntRect& clip, const Path& path, const Matrix& matrix, bool evenOdd,
                   const FloatRect* rectangle)
    : FillRows(heap, clip, path, matrix, evenOdd, rectangle, reachOf(path, matrix)) {}

FillRows::FillRows(TransientHeap& heap, const IntRect& clip, const Path& path, const Matrix& matrix, bool evenOdd,
                   const FloatRect* rectangle, const Reach& r)
    : m_heap(heap), m_coverage(heap, boundsWithin(clip, r), path, matrix, evenOdd) {
  if (empty() || rectangle == nullptr || !r.found) return;
  // The rectangle's corners mapped as its points are: the moves beside it
  // reach farther but draw no edge, so they bound no row of it.
  Reach box;
  for (const float x : {rectangle->x0, rectangle->x1}) {
    for (const float y : {rectangle->y0, rectangle->y1}) box.add(matrix, x, y);
  }
  box.finish();
  if (!box.found) return;
  // The four sample lines of a row wholly inside the rectangle (an eighth
  // of a pixel and more from the row's ends) all lie between its top and
  // bottom and cross its two upright sides at the same places: every such
  // row has one coverage.
  const IntRect inside = inwardPixels(box.x0, box.y0, box.x1, box.y1);
  m_sameFrom = std::max(bounds().y0, inside.y0);
  m_sameTo = std::min(bounds().y1, inside.y1);
}

void FillRows::row(int32_t y, uint8_t* out) {
  if (y < m_sameFrom || y >= m_sameTo) return scanRow(y, out);
  const auto width = static_cast<size_t>(bounds().x1 - bounds().x0);
  if (m_sameRow == nullptr) {
    m_sameRow = static_cast<uint8_t*>(m_heap.alloc(width));
    scanRow(y, m_sameRow);
  }
  std::memcpy(out, m_sameRow, width);
}

void FillRows::scanRow(int32_t y, uint8_t* out) {
  m_coverage.setRow(y);
  m_coverage.coverageRow(bounds().x0, bounds().x1, out);
}

}  // namespace quorrin::imaging
