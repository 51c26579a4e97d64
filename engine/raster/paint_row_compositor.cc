#include "raster/paint_row_compositor.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "raster/compositing_rule.h"
#include "raster/mask_layer.h"

namespace quorrin::imaging {

namespace {

using bytemath::div255;

// Rows are composited in spans of at most this many pixels, with their
// scratch rows on the stack.
constexpr int32_t kSpan = 256;

// A cursor over a packed row of `samples` samples a pixel.
RowCursor packedCursor(uint8_t* data, int32_t samples, int32_t count) {
  const PixelLayout layout{samples == 1 ? -1 : samples, 0, 1, samples, 0, 1};
  return RowCursor{data, RasterView{data, IntRect{0, 0, count, 1}, layout}};
}

// Composites `count` (at most kSpan) source pixels into a row of `channels`
// colour samples a pixel by blend `kernel`: source pixel i has colour
// colour + i x colourStep (not premultiplied) and weight weights[i]; the
// backdrop pixel i has sample k at backdrop[i x pixelStep + k x sampleStep]
// and, with `alpha` (else opaque), alpha[i], by which its colour is
// premultiplied. Each pixel becomes the blended source plus the backdrop
// weakened by the source's weight, and its alpha their union.
void blendRow(SpanKernel kernel, int32_t channels, int32_t count, const uint8_t* weights, const uint8_t* colour,
              int32_t colourStep, uint8_t* backdrop, int32_t pixelStep, int32_t sampleStep, uint8_t* alpha) {
  uint8_t cb[kSpan * 3];
  uint8_t ab[kSpan];
  uint8_t cs[kSpan * 3];
  uint8_t out[kSpan * 3];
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

void PaintRowCompositor::weigh(const PaintRow& row, uint8_t* out) const {
  const auto alphaByte = static_cast<uint32_t>(std::floor(std::clamp(row.alpha, 0.0f, 1.0f) * 255.0f + 0.5));
  for (int32_t done = 0; done < row.count; done += kSpan) {
    const int32_t n = std::min(kSpan, row.count - done);
    const uint8_t* clip = row.clip != nullptr ? row.clip + done : nullptr;
    std::array<uint8_t, kSpan> softValues;
    const uint8_t* soft = m_mask != nullptr ? m_mask->row(row.x + done, row.y, n, softValues.data()) : nullptr;
    for (int32_t i = 0; i < n; ++i) {
      uint32_t w = row.coverage[done + i];
      if (clip != nullptr) w = div255(w * clip[i]);
      if (soft != nullptr) w = div255(w * soft[i]);
      out[done + i] = static_cast<uint8_t>(div255(w * alphaByte));
    }
  }
}

void PaintRowCompositor::composite(const PaintRow& row) const {
  for (int32_t done = 0; done < row.count; done += kSpan) {
    compositeSpan(PaintRow{row.y, row.x + done, std::min(kSpan, row.count - done), row.coverage + done,
                           row.clip != nullptr ? row.clip + done : nullptr,
                           row.colour + ptrdiff_t{done} * row.colourStep, row.colourStep, row.alpha});
  }
}

// The colours of the row's source pixels (at most kSpan) blended at full
// weight over the knockout group's initial backdrop, packed into `out`: in
// a knockout group each paint blends with that backdrop, not with what the
// group holds.
void PaintRowCompositor::blendOverInitial(const PaintRow& row, uint8_t* out) const {
  const RasterView& initial = m_planes.initialColour;
  const int32_t channels = initial.layout.samples();
  const uint8_t* from = initial.pixel(row.x, row.y);
  for (int32_t i = 0; i < row.count; ++i) {
    for (int32_t k = 0; k < channels; ++k) {
      out[i * channels + k] = from[i * initial.layout.pixelStep + k * initial.layout.sampleStep];
    }
  }
  std::array<uint8_t, kSpan> alpha;
  const bool translucent = m_planes.initialAlpha.data != nullptr;
  if (translucent) std::memcpy(alpha.data(), m_planes.initialAlpha.pixel(row.x, row.y), size_t(row.count));
  std::array<uint8_t, kSpan> full;
  full.fill(255);
  blendRow(m_blend, channels, row.count, full.data(), row.colour, row.colourStep, out, channels, 1,
           translucent ? alpha.data() : nullptr);
}

// A non-isolated group's own alpha takes each paint's weight (the row's
// `weights`) and, in a knockout group, replaces what the group painted
// before in proportion to the paint's shape, over a transparent start.
void PaintRowCompositor::accumulateOwnAlpha(const PaintRow& row, const uint8_t* weights) const {
  uint8_t* own = m_planes.ownAlpha.pixel(row.x, row.y);
  for (int32_t i = 0; i < row.count; ++i) {
    const int32_t w = weights[i];
    if (m_planes.knockout) {
      const int32_t shape = row.clip != nullptr ? int32_t(div255(row.coverage[i] * row.clip[i])) : row.coverage[i];
      own[i] = knockOut<FloatWeights>(own[i], 0, 255, float(shape) / 255.0f, float(w) / 255.0f);
    } else {
      own[i] = unite<ByteWeights>(own[i], w);
    }
  }
}

void PaintRowCompositor::compositeSpan(const PaintRow& row) const {
  const PaintPlanes& planes = m_planes;
  const int32_t count = row.count;
  const bool blendsWeighted = m_blend != nullptr && !planes.knockout;
  const bool ownAlpha = planes.ownAlpha.data != nullptr;
  std::array<uint8_t, kSpan> weights;
  if (ownAlpha || blendsWeighted) weigh(row, weights.data());
  if (ownAlpha) accumulateOwnAlpha(row, weights.data());
  const int32_t channels = planes.colour.layout.samples();
  // Locals the compiler need not read again after each byte written.
  const ptrdiff_t pixelStep = planes.colour.layout.pixelStep;
  const int32_t sampleStep = planes.colour.layout.sampleStep;
  uint8_t* colourRow = planes.colour.pixel(row.x, row.y);
  uint8_t* alphaRow = planes.alpha.data != nullptr ? planes.alpha.pixel(row.x, row.y) : nullptr;
  if (blendsWeighted) {
    blendRow(m_blend, channels, count, weights.data(), row.colour, row.colourStep, colourRow, int32_t(pixelStep),
             sampleStep, alphaRow);
    return;
  }
  const uint8_t* colour = row.colour;
  int32_t colourStep = row.colourStep;
  std::array<uint8_t, kSpan * 3> blended;
  if (m_blend != nullptr) {
    blendOverInitial(row, blended.data());
    colour = blended.data();
    colourStep = channels;
  }
  const float scale = std::clamp(row.alpha, 0.0f, 1.0f) / 255.0f;
  const bool opaque = row.alpha >= 1.0f;
  const uint8_t* clip = row.clip;
  std::array<uint8_t, kSpan> softValues;
  const uint8_t* soft = m_mask != nullptr ? m_mask->row(row.x, row.y, count, softValues.data()) : nullptr;
  const uint8_t* initialRow = planes.knockout ? planes.initialColour.pixel(row.x, row.y) : nullptr;
  const uint8_t* initialAlpha =
      planes.knockout && planes.initialAlpha.data != nullptr ? planes.initialAlpha.pixel(row.x, row.y) : nullptr;
  std::array<int32_t, 3> offsets{};
  for (int32_t k = 0; k < channels; ++k) offsets[size_t(k)] = k * sampleStep;
  for (int32_t i = 0; i < count; ++i, colour += colourStep) {
    int32_t covered = row.coverage[i];
    if (clip != nullptr) covered = int32_t(div255(uint32_t(covered) * clip[i]));
    // No shape leaves the pixel as it is, knocked out or not.
    if (covered == 0) continue;
    const int32_t shape = covered;
    if (soft != nullptr) covered = int32_t(div255(uint32_t(covered) * soft[i]));
    uint8_t* pixel = colourRow + i * pixelStep;
    if (initialRow != nullptr) {
      const float s = static_cast<float>(shape) / 255.0f;
      const float a = static_cast<float>(covered) * scale;
      const uint8_t* initial = initialRow + i * pixelStep;
      for (int32_t k = 0; k < channels; ++k) {
        const int32_t c = offsets[size_t(k)];
        pixel[c] = knockOut<FloatWeights>(pixel[c], initial[c], colour[k], s, a);
      }
      if (alphaRow != nullptr && initialAlpha != nullptr) {
        alphaRow[i] = knockOut<FloatWeights>(alphaRow[i], initialAlpha[i], 255, s, a);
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
      d = towards<FloatWeights>(d, colour[k], a);
    }
    if (alphaRow != nullptr) alphaRow[i] = unite<FloatWeights>(alphaRow[i], a);
  }
}

}  // namespace quorrin::imaging
