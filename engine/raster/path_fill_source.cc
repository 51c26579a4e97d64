#include "raster/path_fill_source.h"

#include <algorithm>

#include "runtime/transient_heap.h"

namespace quorrin::imaging {

PathFillSource::PathFillSource(TransientHeap& heap, const RasterBounds& bounds, const Path& path,
                               const Matrix& matrix, bool evenOdd, int32_t first, int32_t end)
    : m_rasterizer(heap, path, bounds, matrix, evenOdd, first, end),
      m_spanX0(bounds.spanX0),
      m_spanX1(std::max(bounds.spanX0, bounds.spanX1)) {
  const int32_t width = std::max(0, bounds.spanX1 - bounds.spanX0);
  m_bytes = static_cast<uint8_t*>(heap.alloc(static_cast<size_t>((width + 3) & ~3)));
  m_zero = RowCursor{zeroSample(), RasterView{zeroSample(), kUnboundedRect, kConstantLayout}};
  m_full = RowCursor{fullSample(), RasterView{fullSample(), kUnboundedRect, kConstantLayout}};
  m_coverage = RowCursor{m_bytes, RasterView{m_bytes, IntRect{bounds.spanX0, bounds.y0, bounds.spanX1, bounds.y1},
                                             PixelLayout{-1, 0, 0, 1, 0, 1}}};
  m_triples[kCoverageEmpty] = CursorTriple{nullptr, nullptr, &m_zero};
  m_triples[kCoverageFull] = CursorTriple{nullptr, nullptr, &m_full};
  m_triples[kCoveragePartial] = CursorTriple{nullptr, nullptr, &m_coverage};
  outputCount = 3;
  outputs = m_triples;
  this->bounds = m_rasterizer.bounds();
}

void PathFillSource::setRow(int32_t y) {
  m_row = y;
  m_runIndex = 0;
  m_runStart = m_spanX0;
  const IntRect& b = m_rasterizer.bounds();
  m_rowActive = y >= b.y0 && y < b.y1 && !m_rasterizer.isEmpty();
  if (!m_rowActive) return;
  m_rasterizer.scanRow(y);
  m_rasterizer.writeCoverageBytes(m_spanX0, m_spanX1, m_bytes);
}

int32_t PathFillSource::run(int32_t x, int32_t xLimit) {
  currentOutput = kCoverageEmpty;
  if (!m_rowActive) return xLimit;
  if (x < m_spanX0) return std::min(xLimit, m_spanX0);
  const ArenaVector<CoverageRun>& runs = m_rasterizer.runs();
  if (x < m_runStart) {
    m_runIndex = 0;
    m_runStart = m_spanX0;
  }
  while (runs[m_runIndex].end <= x) {
    m_runStart = runs[m_runIndex].end;
    ++m_runIndex;
  }
  currentOutput = runs[m_runIndex].kind;
  return std::min(xLimit, runs[m_runIndex].end);
}

}  // namespace quorrin::imaging
