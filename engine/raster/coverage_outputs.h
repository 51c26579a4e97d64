#pragma once

#include <cstdint>

#include "raster/arena.h"
#include "raster/rasterizer.h"
#include "raster/raster_view.h"

namespace quorrin::imaging {

// The three output triples of a coverage stage — kind 0 the ZERO plane, 1
// the FULL plane, 2 a row of coverage bytes, each in the colour group — and
// the walk over a row's coverage runs, left to right (restarting when x moves
// back).
class CoverageOutputs {
 public:
  // `bytes` holds the row's coverage bytes for columns spanX0..spanX1.
  CoverageOutputs(uint8_t* bytes, int32_t spanX0, int32_t spanX1, int32_t y0, int32_t y1);
  CoverageOutputs(const CoverageOutputs&) = delete;
  CoverageOutputs& operator=(const CoverageOutputs&) = delete;

  [[nodiscard]] CursorTriple* triples() { return m_triples; }
  static constexpr int32_t kCount = 3;

  // Starts the walk of a new row.
  void startRow() {
    m_index = 0;
    m_start = m_spanX0;
  }
  // The end of the run holding x (at most xLimit); `kind` takes its kind.
  // Before spanX0 the row is empty.
  int32_t runAt(const ArenaVector<CoverageRun>& runs, int32_t x, int32_t xLimit, int32_t& kind);

 private:
  int32_t m_spanX0;
  size_t m_index = 0;
  int32_t m_start;
  RowCursor m_zero;
  RowCursor m_full;
  RowCursor m_partial;
  CursorTriple m_triples[3];
};

}  // namespace quorrin::imaging
