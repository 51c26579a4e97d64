#include "pdf/paint/paint_area.h"

#include <algorithm>
#include <cmath>

namespace quorrin::pdf::render {

void compositeRow(const PaintArea& area, int32_t y, int32_t x, int32_t count, const uint8_t* coverage,
                  const uint8_t* colour, int32_t colourStep, float alpha) {
  const PageTarget& target = *area.target;
  const float scale = std::clamp(alpha, 0.0f, 1.0f) / 255.0f;
  const bool opaque = alpha >= 1.0f;
  const int32_t channels = target.gray ? 1 : 3;
  static constexpr uint8_t kWhite[3] = {255, 255, 255};
  if (area.opacityOnly) {
    colour = kWhite;
    colourStep = 0;
  }
  const size_t rowStart = size_t(y) * size_t(target.width);
  const uint8_t* clip = area.clipMask != nullptr ? area.clipMask + rowStart : nullptr;
  const uint8_t* soft = area.softMask != nullptr ? area.softMask + rowStart : nullptr;
  uint8_t* row = target.base + target.stride * y;
  for (int32_t i = 0; i < count; ++i, colour += colourStep) {
    int32_t covered = coverage[i];
    const int32_t px = x + i;
    if (clip != nullptr) covered = (covered * clip[px] + 127) / 255;
    if (soft != nullptr) covered = (covered * soft[px] + 127) / 255;
    uint8_t* pixel = row + ptrdiff_t{px} * target.pixelBytes;
    // Full weight takes the colour as it is (what the blend gives then).
    if (covered == 255 && opaque) {
      for (int32_t k = 0; k < channels; ++k) pixel[target.channels[k]] = colour[k];
      continue;
    }
    const float a = static_cast<float>(covered) * scale;
    if (!(a > 0)) continue;
    for (int32_t k = 0; k < channels; ++k) {
      uint8_t& d = pixel[target.channels[k]];
      d = static_cast<uint8_t>(std::floor(d + (colour[k] - d) * a + 0.5f));
    }
  }
}

}  // namespace quorrin::pdf::render
