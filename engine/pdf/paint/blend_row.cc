/*
 * Blends a row of source pixels into a backdrop row through a raster span kernel, and checks at
 * compile time that a mode number names the same mode on both sides. The row routine works in
 * chunks: it gathers samples from the caller's layout into packed stack buffers, lets the kernel
 * blend them into another buffer, then composites that result back over the backdrop. No state is
 * kept between calls.
 */
#include "pdf/paint/blend_row.h"

#include <algorithm>
#include <iterator>
#include <string_view>
#include <utility>

#include "pdf/content/parsed_ext_gstate.h"
#include "raster/blend_mode.h"
#include "raster/layer_compositing.h"

namespace quorrin::pdf::render {

namespace {

// The graphics state numbers its blend modes (content::kBlendModes) as the
// raster's kernel table does, so that blendKernelFor passes the number on.
constexpr std::pair<int32_t, std::string_view> kKernelModes[] = {
    {imaging::kBlendNormal, "Normal"},
    {imaging::kBlendMultiply, "Multiply"},
    {imaging::kBlendScreen, "Screen"},
    {imaging::kBlendOverlay, "Overlay"},
    {imaging::kBlendDarken, "Darken"},
    {imaging::kBlendLighten, "Lighten"},
    {imaging::kBlendColorDodge, "ColorDodge"},
    {imaging::kBlendColorBurn, "ColorBurn"},
    {imaging::kBlendHardLight, "HardLight"},
    {imaging::kBlendSoftLight, "SoftLight"},
    {imaging::kBlendDifference, "Difference"},
    {imaging::kBlendExclusion, "Exclusion"},
    {imaging::kBlendHue, "Hue"},
    {imaging::kBlendSaturation, "Saturation"},
    {imaging::kBlendColor, "Color"},
    {imaging::kBlendLuminosity, "Luminosity"},
};
// Uses each entry's number as an index into the graphics state's list, so the order of entries
// here is free, but a mode renumbered, renamed or added on one side alone stops the build.
constexpr bool numberedAlike() {
  if (std::size(kKernelModes) != content::kBlendModes.size()) return false;
  for (const auto& [index, name] : kKernelModes) {
    if (content::kBlendModes[size_t(index)] != name) return false;
  }
  return true;
}
static_assert(numberedAlike());

// Pixels blended in one kernel call.
constexpr int32_t kChunk = 256;

// A cursor over a packed row of `samples` samples a pixel.
imaging::RowCursor packedCursor(uint8_t* data, int32_t samples, int32_t count) {
  const imaging::PixelLayout layout{samples == 1 ? -1 : samples, 0, 1, samples, 0, 1};
  return imaging::RowCursor{data, imaging::RasterView{data, IntRect{0, 0, count, 1}, layout}};
}

}  // namespace

// Normal gives null and blendRow calls its kernel unchecked, so callers must deal with that case
// first. The choice of `gray` has to agree with the channels passed there: 1 for gray, 3 for RGB.
imaging::SpanKernel blendKernelFor(int32_t index, bool gray) {
  return imaging::chooseBlendKernel(index, false, gray ? 1 : 3);
}

void blendRow(imaging::SpanKernel kernel, int32_t channels, int32_t count, const uint8_t* weights,
              const uint8_t* colour, int32_t colourStep, uint8_t* backdrop, int32_t pixelBytes,
              const int32_t* offsets, uint8_t* alpha) {
  // These hold at most three samples a pixel, so `channels` must not exceed 3. A count of 600 runs
  // as chunks of 256, 256 and 88; a count of zero runs none.
  uint8_t cb[kChunk * 3];
  uint8_t ab[kChunk];
  uint8_t cs[kChunk * 3];
  uint8_t out[kChunk * 3];
  for (int32_t start = 0; start < count; start += kChunk) {
    const int32_t n = std::min(kChunk, count - start);
    const uint8_t* as = weights + start;
    for (int32_t i = 0; i < n; ++i) {
      const uint8_t* pixel = backdrop + ptrdiff_t{start + i} * pixelBytes;
      const uint8_t* source = colour + ptrdiff_t{start + i} * colourStep;
      for (int32_t k = 0; k < channels; ++k) {
        cb[i * channels + k] = pixel[offsets[k]];
        // The kernel gets its source colour premultiplied: a sample of 200 at weight 128 goes in
        // as 100.
        cs[i * channels + k] = static_cast<uint8_t>(imaging::bytemath::div255(uint32_t{source[k]} * as[i]));
      }
      ab[i] = alpha != nullptr ? alpha[start + i] : 255;
    }
    imaging::RowCursor outCursor = packedCursor(out, channels, n);
    imaging::RowCursor cbCursor = packedCursor(cb, channels, n);
    imaging::RowCursor abCursor = packedCursor(ab, 1, n);
    imaging::RowCursor csCursor = packedCursor(cs, channels, n);
    // The cursor wants a mutable pointer, but these are the caller's own weights and are read
    // again below, so a kernel must leave them unchanged.
    imaging::RowCursor asCursor = packedCursor(const_cast<uint8_t*>(as), 1, n);
    const imaging::KernelSpan span{{nullptr, nullptr, &outCursor},
                                   {nullptr, &abCursor, &cbCursor},
                                   {nullptr, &asCursor, &csCursor}};
    kernel(span, 0, n);
    for (int32_t i = 0; i < n; ++i) {
      // Weight 0 adds nothing, so the pixel keeps its exact bytes.
      if (as[i] == 0) continue;
      uint8_t* pixel = backdrop + ptrdiff_t{start + i} * pixelBytes;
      // The blended source is premultiplied by its weight: over the backdrop.
      for (int32_t k = 0; k < channels; ++k) {
        pixel[offsets[k]] =
            imaging::overPremultiplied<imaging::ByteWeights>(out[i * channels + k], cb[i * channels + k], as[i]);
      }
      if (alpha != nullptr) alpha[start + i] = imaging::unite<imaging::ByteWeights>(ab[i], as[i]);
    }
  }
}

}  // namespace quorrin::pdf::render
