#include "pdf/paint/paint_area.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "pdf/paint/blend_row.h"
#include "raster/layer_compositing.h"
#include "raster/mask_layer.h"

namespace quorrin::pdf::render {

namespace {

using imaging::ByteWeights;
using imaging::FloatWeights;
using imaging::bytemath::div255;

// The blended form of compositeRow: the source, with the row's weights (of
// weighRow), goes to the blend kernel of the area.
void blendWeighted(const PaintArea& area, int32_t y, int32_t x, int32_t count, const uint8_t* weights,
                   const uint8_t* colour, int32_t colourStep) {
  const PageTarget& target = *area.target;
  blendRow(area.blend, target.gray ? 1 : 3, count, weights, colour, colourStep, target.pixelAt(x, y), target.pixelBytes,
           target.channels, target.alpha != nullptr ? target.alphaAt(x, y) : nullptr);
}

// compositeRow works through a row in spans of at most this many pixels,
// with its scratch rows on the stack.
constexpr int32_t kSpan = 256;

// The colours of `count` (at most kSpan) source pixels (colourStep apart)
// blended at full weight over the knockout group's initial backdrop at
// (x, y), `channels` samples a pixel in `out`: in a knockout group each
// paint blends with that backdrop, not with what the group holds.
void blendOverInitial(const PaintArea& area, int32_t y, int32_t x, int32_t count, const uint8_t* colour,
                      int32_t colourStep, int32_t channels, uint8_t* out) {
  static constexpr int32_t kOffsets[3] = {0, 1, 2};
  const PageTarget& base = *area.knockout;
  const uint8_t* initial = base.pixelAt(x, y);
  for (int32_t i = 0; i < count; ++i) {
    for (int32_t k = 0; k < channels; ++k) out[i * channels + k] = initial[i * base.pixelBytes + base.channels[k]];
  }
  std::array<uint8_t, kSpan> alpha;
  if (base.alpha != nullptr) {
    std::memcpy(alpha.data(), base.alphaAt(x, y), size_t(count));
  }
  std::array<uint8_t, kSpan> full;
  full.fill(255);
  blendRow(area.blend, channels, count, full.data(), colour, colourStep, out, channels, kOffsets,
           base.alpha != nullptr ? alpha.data() : nullptr);
}

// The group alpha of a non-isolated group's raster takes each paint's
// weight (the row's weights, of weighRow) and, in a knockout group,
// replaces what the group painted before in proportion to the paint's
// shape, over a transparent start.
void accumulateGroupAlpha(const PaintArea& area, int32_t y, int32_t x, int32_t count, const uint8_t* coverage,
                          const uint8_t* weights) {
  const PageTarget& target = *area.target;
  uint8_t* row = target.groupAlphaAt(x, y);
  const uint8_t* clip = area.clipMask != nullptr ? area.clipMask->at(x, y) : nullptr;
  for (int32_t i = 0; i < count; ++i) {
    const int32_t w = weights[i];
    if (area.knockout != nullptr) {
      const int32_t shape = clip != nullptr ? int32_t(div255(coverage[i] * clip[i])) : coverage[i];
      row[i] = imaging::knockOut<FloatWeights>(row[i], 0, 255, float(shape) / 255.0f, float(w) / 255.0f);
    } else {
      row[i] = imaging::unite<ByteWeights>(row[i], w);
    }
  }
}

}  // namespace

void weighRow(const PaintArea& area, int32_t y, int32_t x, int32_t count, const uint8_t* coverage, float alpha,
              uint8_t* out) {
  const auto alphaByte = static_cast<uint32_t>(std::floor(std::clamp(alpha, 0.0f, 1.0f) * 255.0f + 0.5));
  for (int32_t done = 0; done < count; done += kSpan) {
    const int32_t n = std::min(kSpan, count - done);
    const int32_t from = x + done;
    const uint8_t* clip = area.clipMask != nullptr ? area.clipMask->at(from, y) : nullptr;
    std::array<uint8_t, kSpan> softValues;
    const uint8_t* soft = area.softMask != nullptr ? area.softMask->row(from, y, n, softValues.data()) : nullptr;
    for (int32_t i = 0; i < n; ++i) {
      uint32_t w = coverage[done + i];
      if (clip != nullptr) w = div255(w * clip[i]);
      if (soft != nullptr) w = div255(w * soft[i]);
      out[done + i] = static_cast<uint8_t>(div255(w * alphaByte));
    }
  }
}

namespace {

// compositeRow over `count` pixels, at most kSpan.
void compositeSpan(const PaintArea& area, int32_t y, int32_t x, int32_t count, const uint8_t* coverage,
                  const uint8_t* colour, int32_t colourStep, float alpha) {
  const PageTarget& target = *area.target;
  const bool blendsWeighted = area.blend != nullptr && !area.opacityOnly && area.knockout == nullptr;
  std::array<uint8_t, kSpan> weights;
  if (target.groupAlpha != nullptr || blendsWeighted) weighRow(area, y, x, count, coverage, alpha, weights.data());
  if (target.groupAlpha != nullptr) accumulateGroupAlpha(area, y, x, count, coverage, weights.data());
  const float scale = std::clamp(alpha, 0.0f, 1.0f) / 255.0f;
  const bool opaque = alpha >= 1.0f;
  const int32_t channels = target.gray ? 1 : 3;
  static constexpr uint8_t kWhite[3] = {255, 255, 255};
  if (area.opacityOnly) {
    colour = kWhite;
    colourStep = 0;
  }
  const uint8_t* clip = area.clipMask != nullptr ? area.clipMask->at(x, y) : nullptr;
  std::array<uint8_t, kSpan> softValues;
  const uint8_t* soft = area.softMask != nullptr ? area.softMask->row(x, y, count, softValues.data()) : nullptr;
  std::array<uint8_t, kSpan * 3> blended;
  if (blendsWeighted) {
    blendWeighted(area, y, x, count, weights.data(), colour, colourStep);
    return;
  }
  if (area.blend != nullptr && !area.opacityOnly) {
    blendOverInitial(area, y, x, count, colour, colourStep, channels, blended.data());
    colour = blended.data();
    colourStep = channels;
  }
  uint8_t* row = target.pixelAt(x, y);
  uint8_t* alphaRow = target.alpha != nullptr ? target.alphaAt(x, y) : nullptr;
  const PageTarget* base = area.knockout;
  const uint8_t* initialRow = base != nullptr ? base->pixelAt(x, y) : nullptr;
  const uint8_t* initialAlpha = base != nullptr && base->alpha != nullptr ? base->alphaAt(x, y) : nullptr;
  // Locals the compiler need not read again after each byte written.
  std::array<int32_t, 3> offsets{};
  for (int32_t k = 0; k < channels; ++k) offsets[size_t(k)] = target.channels[k];
  const ptrdiff_t pixelBytes = target.pixelBytes;
  for (int32_t i = 0; i < count; ++i, colour += colourStep) {
    int32_t covered = coverage[i];
    if (clip != nullptr) covered = int32_t(div255(uint32_t(covered) * clip[i]));
    // No shape leaves the pixel as it is, knocked out or not.
    if (covered == 0) continue;
    const int32_t shape = covered;
    if (soft != nullptr) covered = int32_t(div255(uint32_t(covered) * soft[i]));
    uint8_t* pixel = row + i * pixelBytes;
    if (initialRow != nullptr) {
      const float s = static_cast<float>(shape) / 255.0f;
      const float a = static_cast<float>(covered) * scale;
      const uint8_t* initial = initialRow + i * pixelBytes;
      for (int32_t k = 0; k < channels; ++k) {
        const int32_t c = offsets[size_t(k)];
        pixel[c] = imaging::knockOut<FloatWeights>(pixel[c], initial[c], colour[k], s, a);
      }
      if (alphaRow != nullptr && initialAlpha != nullptr) {
        alphaRow[i] = imaging::knockOut<FloatWeights>(alphaRow[i], initialAlpha[i], 255, s, a);
      }
      continue;
    }
    // Full weight takes the colour as it is (what the blend gives then).
    if (covered == 255 && opaque) {
      for (int32_t k = 0; k < channels; ++k) pixel[offsets[size_t(k)]] = colour[k];
      if (alphaRow != nullptr) alphaRow[i] = 255;
      continue;
    }
    const float a = static_cast<float>(covered) * scale;
    if (!(a > 0)) continue;
    for (int32_t k = 0; k < channels; ++k) {
      uint8_t& d = pixel[offsets[size_t(k)]];
      d = imaging::towards<FloatWeights>(d, colour[k], a);
    }
    if (alphaRow != nullptr) alphaRow[i] = imaging::unite<FloatWeights>(alphaRow[i], a);
  }
}

}  // namespace

void compositeRow(const PaintArea& area, int32_t y, int32_t x, int32_t count, const uint8_t* coverage,
                  const uint8_t* colour, int32_t colourStep, float alpha) {
  for (int32_t done = 0; done < count; done += kSpan) {
    compositeSpan(area, y, x + done, std::min(kSpan, count - done), coverage + done,
                  colour + ptrdiff_t{done} * colourStep, colourStep, alpha);
  }
}

}  // namespace quorrin::pdf::render
