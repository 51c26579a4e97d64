#pragma once

#include <cstdint>

#include "raster/two_input_stage.h"

namespace quorrin::pdf::render {

// The kernel that blends paints by blend mode `index` into a gray or RGB
// raster; null for Normal and for indices that name no mode.
[[nodiscard]] imaging::SpanKernel blendKernelFor(int32_t index, bool gray);

// Composites `count` source pixels into a row of `channels` colour samples
// a pixel by blend `kernel`: source pixel i has colour colour + i x
// colourStep (not premultiplied) and weight weights[i] (0..255); the
// backdrop pixel i has its samples at backdrop[i x pixelBytes +
// offsets[k]] and, with `alpha` (else opaque), alpha[i], by which its
// colour is premultiplied. Each pixel becomes the blended source plus the
// backdrop weakened by the source's weight, and its alpha their union.
void blendRow(imaging::SpanKernel kernel, int32_t channels, int32_t count, const uint8_t* weights,
              const uint8_t* colour, int32_t colourStep, uint8_t* backdrop, int32_t pixelBytes,
              const int32_t* offsets, uint8_t* alpha);

}  // namespace quorrin::pdf::render
