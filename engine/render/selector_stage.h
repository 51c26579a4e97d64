#pragma once

#include <cstdint>

#include "raster/pixel_stage.h"

namespace quorrin {
class TransientHeap;
}

namespace mrend {

// Switches between two stages under the control of a coverage: each run is
// first cut by the coverage; where the coverage is inside (its run is not the
// zero constant) stage 1 produces it, elsewhere stage 0. The outputs are
// stage 0's followed by stage 1's. Attaching attaches the three stages that
// are not attached yet; detaching detaches them.
class SelectorStage final : public quorrin::imaging::PixelStage {
 public:
  // Built in `heap` (the combined output list too). Raises the heap's errors.
  SelectorStage(quorrin::TransientHeap& heap, quorrin::imaging::PixelStage& coverage,
                quorrin::imaging::PixelStage& outside, quorrin::imaging::PixelStage& inside);

  void setRow(int32_t) override {}
  void nextRow() override {}
  int32_t run(int32_t x, int32_t xLimit) override;
  void attach(quorrin::imaging::RasterPipeline& pipeline) override;
  void detach() override;

 private:
  quorrin::imaging::PixelStage* m_coverage;
  quorrin::imaging::PixelStage* m_stages[2];
};

}  // namespace mrend
