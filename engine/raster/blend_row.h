#pragma once

#include <cstdint>

#include "raster/two_input_stage.h"

namespace quorrin::imaging {

// Composites `count` source pixels into a gray (`gray`: one colour sample a
// pixel) or RGB (three) row by the blend `kernel` (of chooseBlendKernel for
// that many components): source pixel i has colour colour + i x colourStep
// (not premultiplied) and weight weights[i] (0..255); the backdrop pixel i
// has sample k at backdrop[i x pixelStep + k x sampleStep] and, with
// `alpha` (else opaque), alpha[i], by which its colour is premultiplied.
// Each pixel becomes the blended source plus the backdrop weakened by the
// source's weight, and its alpha their union. Rows of any length are
// blended in pieces.
void blendRow(SpanKernel kernel, bool gray, int32_t count, const uint8_t* weights, const uint8_t* colour,
              int32_t colourStep, uint8_t* backdrop, int32_t pixelStep, int32_t sampleStep, uint8_t* alpha);

// What blendRow would leave of the backdrop's colour with every weight
// full, packed into `out` (one or three samples a pixel) and the backdrop
// left as it is: the source colours blended with the backdrop by `kernel`.
void blendAtFullWeight(SpanKernel kernel, bool gray, int32_t count, const uint8_t* colour, int32_t colourStep,
                       const uint8_t* backdrop, int32_t pixelStep, int32_t sampleStep, const uint8_t* alpha,
                       uint8_t* out);

}  // namespace quorrin::imaging
