#include "raster/page_target.h"

#include <cassert>

#include "raster/two_input_stage.h"

namespace quorrin::imaging {

TargetViews::TargetViews(const PageTarget& target) {
  const int32_t n = target.gray ? 1 : 3;
  const int32_t step = target.gray ? 1 : target.channels[1] - target.channels[0];
  // The views step from sample to sample: writes through them land on
  // the target's channels only if those are evenly spaced.
  assert(target.gray || target.channels[2] - target.channels[1] == step);
  m_colour = RasterView{target.base, target.bounds(),
                        PixelLayout{n == 1 ? -1 : n, target.channels[0], step, target.pixelBytes,
                                    static_cast<int32_t>(target.stride), uint8_t(target.pixelBytes == n ? 1 : 0)}};
  if (target.alpha != nullptr) m_alpha = bytePlaneView(target.alpha, target.bounds());
  if (target.groupAlpha != nullptr) m_ownAlpha = bytePlaneView(target.groupAlpha, target.bounds());
}

}  // namespace quorrin::imaging
