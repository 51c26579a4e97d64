#include "pdf/paint/paint_area.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "pdf/paint/blend_row.h"
#include "pdf/paint/soft_mask.h"

namespace quorrin::pdf::render {

namespace {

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

// d moved to the knockout of s over the initial backdrop value i, with
// shape `shape` and weight `a` (both 0..1).
uint8_t knockOut(int32_t d, int32_t i, int32_t s, float shape, float a) {
  return static_cast<uint8_t>(std::clamp(std::floor(d + (i - d) * shape + (s - i) * a + 0.5f), 0.0f, 255.0f));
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
      const int32_t shape = clip != nullptr ? (coverage[i] * clip[i] + 127) / 255 : coverage[i];
      row[i] = knockOut(row[i], 0, 255, float(shape) / 255.0f, float(w) / 255.0f);
    } else {
      row[i] = static_cast<uint8_t>(row[i] + ((255 - row[i]) * w + 127) / 255);
    }
  }
}

}  // namespace

void weighRow(const PaintArea& area, int32_t y, int32_t x, int32_t count, const uint8_t* coverage, float alpha,
              uint8_t* out) {
  for (int32_t done = 0; done < count; done += kSpan) {
    const int32_t n = std::min(kSpan, count - done);
    const int32_t from = x + done;
    const uint8_t* clip = area.clipMask != nullptr ? area.clipMask->at(from, y) : nullptr;
    std::array<uint8_t, kSpan> softValues;
    const uint8_t* soft = area.softMask != nullptr ? area.softMask->row(from, y, n, softValues.data()) : nullptr;
    const auto alphaByte = static_cast<int32_t>(std::floor(std::clamp(alpha, 0.0f, 1.0f) * 255.0f + 0.5));
    for (int32_t i = 0; i < n; ++i) {
      int32_t w = coverage[done + i];
      if (clip != nullptr) w = (w * clip[i] + 127) / 255;
      if (soft != nullptr) w = (w * soft[i] + 127) / 255;
      out[done + i] = static_cast<uint8_t>((w * alphaByte + 127) / 255);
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
    if (clip != nullptr) covered = (covered * clip[i] + 127) / 255;
    // No shape leaves the pixel as it is, knocked out or not.
    if (covered == 0) continue;
    const int32_t shape = covered;
    if (soft != nullptr) covered = (covered * soft[i] + 127) / 255;
    uint8_t* pixel = row + i * pixelBytes;
    if (initialRow != nullptr) {
      const float s = static_cast<float>(shape) / 255.0f;
      const float a = static_cast<float>(covered) * scale;
      const uint8_t* initial = initialRow + i * pixelBytes;
      for (int32_t k = 0; k < channels; ++k) {
        const int32_t c = offsets[size_t(k)];
        pixel[c] = knockOut(pixel[c], initial[c], colour[k], s, a);
      }
      if (alphaRow != nullptr && initialAlpha != nullptr) {
        alphaRow[i] = knockOut(alphaRow[i], initialAlpha[i], 255, s, a);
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
    // d moved by a (0..1) toward c lies in 0..255: truncating it plus a
    // half rounds it as floor would, without a library call.
    for (int32_t k = 0; k < channels; ++k) {
      uint8_t& d = pixel[offsets[size_t(k)]];
      d = static_cast<uint8_t>(static_cast<int32_t>(d + (colour[k] - d) * a + 0.5f));
    }
    if (alphaRow != nullptr) {
      uint8_t& d = alphaRow[i];
      d = static_cast<uint8_t>(static_cast<int32_t>(d + (255 - d) * a + 0.5f));
    }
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
