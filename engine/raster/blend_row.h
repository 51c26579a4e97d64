#pragma once

#include <cstdint>

#include "raster/two_input_stage.h"

namespace quorrin::imaging {

// The most pixels blendRow takes in one call.
inline constexpr int32_t kBlendRowPixels = 256;

// Composites `count` (at most kBlendRowPixels) source pixels into a row of
// `channels` (1 or 3) colour samples a pixel by the blend `kernel` (of
// chooseBlendKernel): source pixel i has colour colour + i x colourStep (not
// premultiplied) and weight weights[i] (0..255); the backdrop pixel i has
// sample k at backdrop[i x pixelStep + k x sampleStep] and, with `alpha`
// (else opaque), alpha[i], by which its colour is premultiplied. Each pixel
// becomes the blended source plus the backdrop weakened by the source's
// weight, and its alpha their union.
void blendRow(SpanKernel kernel, int32_t channels, int32_t count, const uint8_t* weights, const uint8_t* colour,
              int32_t colourStep, uint8_t* backdrop, int32_t pixelStep, int32_t sampleStep, uint8_t* alpha);

}  // namespace quorrin::imaging
