#include "raster/blend_row.h"

#include <algorithm>
#include <array>

#include "raster/compositing_rule.h"

namespace quorrin::imaging {

namespace {

using bytemath::div255;

// The most pixels blended in one pass, with their scratch rows on the
// stack.
constexpr int32_t kChunk = 256;

// f(done, n) for each piece of at most kChunk pixels of a row of `count`:
// the n pixels from pixel `done`.
template <typename Piece>
void inChunks(int32_t count, const Piece& f) {
  for (int32_t done = 0; done < count; done += kChunk) f(done, std::min(kChunk, count - done));
}

// A cursor over a packed row of `samples` samples a pixel.
RowCursor packedCursor(uint8_t* data, int32_t samples, int32_t count) {
  const PixelLayout layout{samples == 1 ? -1 : samples, 0, 1, samples, 0, 1};
  return RowCursor{data, RasterView{data, IntRect{0, 0, count, 1}, layout}};
}

// The scratch rows of a piece of at most kChunk pixels: the backdrop's
// colour `cb` and alpha `ab` and the source's colour `cs`, packed.
template <int32_t channels>
struct Chunk {
  std::array<uint8_t, kChunk * channels> cb, cs;
  std::array<uint8_t, kChunk> ab;

  // Gathers the backdrop of `count` pixels (laid out as blendRow's).
  void gather(int32_t count, const uint8_t* backdrop, int32_t pixelStep, int32_t sampleStep, const uint8_t* alpha) {
    for (int32_t i = 0; i < count; ++i) {
      const uint8_t* pixel = backdrop + ptrdiff_t{i} * pixelStep;
      for (int32_t k = 0; k < channels; ++k) cb[size_t(i * channels + k)] = pixel[k * sampleStep];
      ab[size_t(i)] = alpha != nullptr ? alpha[i] : 255;
    }
  }

  // The kernel's blend of the source colours (premultiplied by the
  // weights `as`) with the backdrop, packed into `out`.
  void blend(SpanKernel kernel, int32_t count, const uint8_t* as, uint8_t* out) {
    RowCursor outCursor = packedCursor(out, channels, count);
    RowCursor cbCursor = packedCursor(cb.data(), channels, count);
    RowCursor abCursor = packedCursor(ab.data(), 1, count);
    RowCursor csCursor = packedCursor(cs.data(), channels, count);
    RowCursor asCursor = packedCursor(const_cast<uint8_t*>(as), 1, count);
    const KernelSpan span{
        {nullptr, nullptr, &outCursor}, {nullptr, &abCursor, &cbCursor}, {nullptr, &asCursor, &csCursor}};
    kernel(span, 0, count);
  }
};

// blendRow for a piece of `channels` samples a pixel, so that the loops
// over them unroll.
template <int32_t channels>
void blendPixels(SpanKernel kernel, int32_t count, const uint8_t* weights, const uint8_t* colour, int32_t colourStep,
                 uint8_t* backdrop, int32_t pixelStep, int32_t sampleStep, uint8_t* alpha) {
  Chunk<channels> chunk;
  chunk.gather(count, backdrop, pixelStep, sampleStep, alpha);
  for (int32_t i = 0; i < count; ++i) {
    const uint8_t* source = colour + ptrdiff_t{i} * colourStep;
    for (int32_t k = 0; k < channels; ++k) {
      chunk.cs[size_t(i * channels + k)] = static_cast<uint8_t>(div255(uint32_t{source[k]} * weights[i]));
    }
  }
  std::array<uint8_t, kChunk * channels> out;
  chunk.blend(kernel, count, weights, out.data());
  for (int32_t i = 0; i < count; ++i) {
    if (weights[i] == 0) continue;
    uint8_t* pixel = backdrop + ptrdiff_t{i} * pixelStep;
    // The blended source is premultiplied by its weight: over the backdrop.
    for (int32_t k = 0; k < channels; ++k) {
      const size_t at = size_t(i * channels + k);
      pixel[k * sampleStep] = overPremultiplied<ByteWeights>(out[at], chunk.cb[at], weights[i]);
    }
    if (alpha != nullptr) alpha[i] = unite<ByteWeights>(chunk.ab[size_t(i)], weights[i]);
  }
}

// blendAtFullWeight for a piece of `channels` samples a pixel: a full
// weight leaves the kernel's result as it is.
template <int32_t channels>
void blendFullPixels(SpanKernel kernel, int32_t count, const uint8_t* colour, int32_t colourStep,
                     const uint8_t* backdrop, int32_t pixelStep, int32_t sampleStep, const uint8_t* alpha,
                     uint8_t* out) {
  Chunk<channels> chunk;
  chunk.gather(count, backdrop, pixelStep, sampleStep, alpha);
  for (int32_t i = 0; i < count; ++i) {
    const uint8_t* source = colour + ptrdiff_t{i} * colourStep;
    for (int32_t k = 0; k < channels; ++k) chunk.cs[size_t(i * channels + k)] = source[k];
  }
  std::array<uint8_t, kChunk> full;
  full.fill(255);
  chunk.blend(kernel, count, full.data(), out);
}

}  // namespace

void blendRow(SpanKernel kernel, bool gray, int32_t count, const uint8_t* weights, const uint8_t* colour,
              int32_t colourStep, uint8_t* backdrop, int32_t pixelStep, int32_t sampleStep, uint8_t* alpha) {
  const auto blend = gray ? &blendPixels<1> : &blendPixels<3>;
  inChunks(count, [&](int32_t done, int32_t n) {
    blend(kernel, n, weights + done, colour + ptrdiff_t{done} * colourStep, colourStep,
          backdrop + ptrdiff_t{done} * pixelStep, pixelStep, sampleStep, alpha != nullptr ? alpha + done : nullptr);
  });
}

void blendAtFullWeight(SpanKernel kernel, bool gray, int32_t count, const uint8_t* colour, int32_t colourStep,
                       const uint8_t* backdrop, int32_t pixelStep, int32_t sampleStep, const uint8_t* alpha,
                       uint8_t* out) {
  const auto blend = gray ? &blendFullPixels<1> : &blendFullPixels<3>;
  const int32_t channels = gray ? 1 : 3;
  inChunks(count, [&](int32_t done, int32_t n) {
    blend(kernel, n, colour + ptrdiff_t{done} * colourStep, colourStep, backdrop + ptrdiff_t{done} * pixelStep,
          pixelStep, sampleStep, alpha != nullptr ? alpha + done : nullptr, out + ptrdiff_t{done} * channels);
  });
}

}  // namespace quorrin::imaging
