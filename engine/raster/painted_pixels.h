#pragma once

#include <cstdint>

#include "base/rect.h"
#include "raster/pixel_stage.h"
#include "raster/raster_view.h"

namespace quorrin::imaging {

// A layer's alpha plane as a coverage: runs of transparent pixels as the
// ZERO plane, the others as the FULL one, so that ClipRegion::fromCoverage
// takes each run whole. It records the box of the painted runs it returns.
// A layer composites onto what lies below it only where it painted: the
// region made of it spares the compositor the layer's transparent pixels.
class PaintedPixels final : public PixelStage {
 public:
  explicit PaintedPixels(const RasterView& alpha);

  // The smallest rectangle holding every painted run returned so far; empty
  // before the first.
  [[nodiscard]] const IntRect& box() const { return m_box; }

  void setRow(int32_t y) override;
  void nextRow() override;
  int32_t run(int32_t x, int32_t xLimit) override;

 private:
  void include(int32_t x0, int32_t x1);

  RowCursor m_none;
  RowCursor m_all;
  RowCursor m_alpha;
  CursorTriple m_outputs[2]{};
  int32_t m_y = 0;
  IntRect m_box{0, 0, 0, 0};
};

}  // namespace quorrin::imaging
