/*
 * Wraps the zero, full and partial planes as cursor triples indexed by coverage kind, and finds
 * runs from a remembered position, so a left-to-right walk passes each run once.
 */
#include "raster/coverage_outputs.h"

#include <algorithm>

namespace quorrin::imaging {

CoverageOutputs::CoverageOutputs(uint8_t* bytes, int32_t spanX0, int32_t spanX1, int32_t y0, int32_t y1)
    : m_spanX0(spanX0),
      m_start(spanX0),
      m_zero{zeroSample(), RasterView{zeroSample(), kUnboundedRect, kConstantLayout}},
      m_full{fullSample(), RasterView{fullSample(), kUnboundedRect, kConstantLayout}},
      m_partial{bytes, RasterView{bytes, IntRect{spanX0, y0, spanX1, y1}, PixelLayout{-1, 0, 0, 1, 0, 1}}} {
  m_triples[kCoverageEmpty] = CursorTriple{nullptr, nullptr, &m_zero};
  m_triples[kCoverageFull] = CursorTriple{nullptr, nullptr, &m_full};
  m_triples[kCoveragePartial] = CursorTriple{nullptr, nullptr, &m_partial};
}

int32_t CoverageOutputs::runAt(const ArenaVector<CoverageRun>& runs, int32_t x, int32_t xLimit, int32_t& kind) {
  kind = kCoverageEmpty;
  if (x < m_spanX0) return std::min(xLimit, m_spanX0);
  if (x < m_start) startRow();
  // Runs ending at or before x are passed; m_start follows, so a later, smaller x is noticed. The
  // runs must reach past x: nothing else stops the loop.
  while (runs[m_index].end <= x) {
    m_start = runs[m_index].end;
    ++m_index;
  }
  kind = runs[m_index].kind;
  return std::min(xLimit, runs[m_index].end);
}

}  // namespace quorrin::imaging
