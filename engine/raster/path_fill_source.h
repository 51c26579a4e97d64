#pragma once

#include <cstdint>

#include "raster/pixel_stage.h"
#include "raster/coverage_outputs.h"
#include "raster/rasterizer.h"

namespace quorrin::imaging {

// The coverage of a filled path as a pixel stage. Output kinds: 0 empty (the
// ZERO plane), 1 full (the FULL plane), 2 partial (one row of coverage bytes);
// the coverage goes in the colour group of each triple. Its bounds are the
// rasterizer's. Rows may be requested in any order.
class PathFillSource final : public PixelStage {
 public:
  // Fills the points [first, end) of `path` under `matrix` over `bounds`
  // (coverage for columns spanX0..spanX1). Raises what Rasterizer raises.
  PathFillSource(TransientHeap& heap, const RasterBounds& bounds, const Path& path,
                 const Matrix& matrix, bool evenOdd, int32_t first = 0, int32_t end = -1);

  void setRow(int32_t y) override;
  void nextRow() override { setRow(m_row + 1); }
  int32_t run(int32_t x, int32_t xLimit) override;

  [[nodiscard]] const Rasterizer& rasterizer() const { return m_rasterizer; }

 private:
  Rasterizer m_rasterizer;
  int32_t m_row = 0;
  bool m_rowActive = false;
  CoverageOutputs m_outputs;
};

}  // namespace quorrin::imaging
