/*
 * Serves path coverage as a pixel stage by handing the scan conversion to a Rasterizer. setRow
 * scans a row only if it lies within the rasterizer's bounds, and run then looks up its runs
 * through the shared outputs.
 */
#include "raster/path_fill_source.h"

#include <algorithm>

#include "runtime/transient_heap.h"

namespace quorrin::imaging {

PathFillSource::PathFillSource(TransientHeap& heap, const RasterBounds& bounds, const Path& path, const Matrix& matrix,
                               bool evenOdd, int32_t first, int32_t end)
    : m_rasterizer(heap, path, bounds, matrix, evenOdd, first, end),
      m_outputs(m_rasterizer.rowBytes(), bounds.spanX0, std::max(bounds.spanX0, bounds.spanX1), bounds.y0, bounds.y1) {
  outputCount = CoverageOutputs::kCount;
  outputs = m_outputs.triples();
  this->bounds = m_rasterizer.bounds();
}

void PathFillSource::setRow(int32_t y) {
  m_row = y;
  m_outputs.startRow();
  const IntRect& b = m_rasterizer.bounds();
  m_rowActive = y >= b.y0 && y < b.y1 && !m_rasterizer.isEmpty();
  if (!m_rowActive) return;
  m_rasterizer.scanRow(y);
}

int32_t PathFillSource::run(int32_t x, int32_t xLimit) {
  currentOutput = kCoverageEmpty;
  // The rasterizer is not asked for runs on a row that was not scanned; this also covers calls
  // made before the first setRow.
  if (!m_rowActive) return xLimit;
  // The runs finish the row into the rasterizer's bytes, which the partial
  // output reads.
  return m_outputs.runAt(m_rasterizer.runs(), x, xLimit, currentOutput);
}

}  // namespace quorrin::imaging
