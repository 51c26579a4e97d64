#pragma once

#include <cstdint>

#include "raster/pixel_stage.h"

namespace quorrin {
class TransientHeap;
}

namespace mrend {

// A source's pixels multiplied by an 8-bit mask: every shape, alpha and colour
// sample v of a run, with the mask byte m of its pixel, becomes
// (v × m × 129) >> 15 (v × m / 255 rounded down, 255 × 255 kept at 255), in
// one working row of the stage's own. A group the source lacks reads as 255.
// The mask is the first plane of the mask stage's run.
class MaskMultiplyStage final : public quorrin::imaging::PixelStage {
 public:
  // The working row covers the columns of `rect`, with as many colour
  // samples as the source's first output. Raises the heap's errors.
  MaskMultiplyStage(quorrin::TransientHeap& heap, quorrin::imaging::PixelStage& source,
                    quorrin::imaging::PixelStage& mask, const quorrin::IntRect& rect);

  void setRow(int32_t) override {}
  void nextRow() override {}
  int32_t run(int32_t x, int32_t xLimit) override;
  void attach(quorrin::imaging::RasterPipeline& pipeline) override;
  void detach() override;

 private:
  quorrin::imaging::PixelStage* m_source;
  quorrin::imaging::PixelStage* m_mask;
  quorrin::imaging::RowCursor m_cursors[3]{};
  quorrin::imaging::CursorTriple m_triple{nullptr, nullptr, nullptr};
};

}  // namespace mrend
