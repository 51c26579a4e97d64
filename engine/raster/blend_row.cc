#include "raster/blend_row.h"

#include "raster/compositing_rule.h"

namespace quorrin::imaging {

namespace {

using bytemath::div255;

// A cursor over a packed row of `samples` samples a pixel.
RowCursor packedCursor(uint8_t* data, int32_t samples, int32_t count) {
  const PixelLayout layout{samples == 1 ? -1 : samples, 0, 1, samples, 0, 1};
  return RowCursor{data, RasterView{data, IntRect{0, 0, count, 1}, layout}};
}

// blendRow for `channels` samples a pixel, so that the loops over them
// unroll.
template <int32_t channels>
void blendPixels(SpanKernel kernel, int32_t count, const uint8_t* weights, const uint8_t* colour, int32_t colourStep,
                 uint8_t* backdrop, int32_t pixelStep, int32_t sampleStep, uint8_t* alpha) {
  uint8_t cb[kBlendRowPixels * 3];
  uint8_t ab[kBlendRowPixels];
  uint8_t cs[kBlendRowPixels * 3];
  uint8_t out[kBlendRowPixels * 3];
  for (int32_t i = 0; i < count; ++i) {
    const uint8_t* pixel = backdrop + ptrdiff_t{i} * pixelStep;
    const uint8_t* source = colour + ptrdiff_t{i} * colourStep;
    for (int32_t k = 0; k < channels; ++k) {
      cb[i * channels + k] = pixel[k * sampleStep];
      cs[i * channels + k] = static_cast<uint8_t>(div255(uint32_t{source[k]} * weights[i]));
    }
    ab[i] = alpha != nullptr ? alpha[i] : 255;
  }
  RowCursor outCursor = packedCursor(out, channels, count);
  RowCursor cbCursor = packedCursor(cb, channels, count);
  RowCursor abCursor = packedCursor(ab, 1, count);
  RowCursor csCursor = packedCursor(cs, channels, count);
  RowCursor asCursor = packedCursor(const_cast<uint8_t*>(weights), 1, count);
  const KernelSpan span{
      {nullptr, nullptr, &outCursor}, {nullptr, &abCursor, &cbCursor}, {nullptr, &asCursor, &csCursor}};
  kernel(span, 0, count);
  for (int32_t i = 0; i < count; ++i) {
    if (weights[i] == 0) continue;
    uint8_t* pixel = backdrop + ptrdiff_t{i} * pixelStep;
    // The blended source is premultiplied by its weight: over the backdrop.
    for (int32_t k = 0; k < channels; ++k) {
      pixel[k * sampleStep] = overPremultiplied<ByteWeights>(out[i * channels + k], cb[i * channels + k], weights[i]);
    }
    if (alpha != nullptr) alpha[i] = unite<ByteWeights>(ab[i], weights[i]);
  }
}

}  // namespace

void blendRow(SpanKernel kernel, int32_t channels, int32_t count, const uint8_t* weights, const uint8_t* colour,
              int32_t colourStep, uint8_t* backdrop, int32_t pixelStep, int32_t sampleStep, uint8_t* alpha) {
  const auto blend = channels == 1 ? &blendPixels<1> : &blendPixels<3>;
  blend(kernel, count, weights, colour, colourStep, backdrop, pixelStep, sampleStep, alpha);
}

}  // namespace quorrin::imaging
