#include "raster/paint_row_compositor.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "raster/blend_row.h"
#include "raster/compositing_rule.h"
#include "raster/mask_layer.h"

namespace quorrin::imaging {

namespace {

using bytemath::div255;
using bytemath::multiplyRow;

// Rows are composited in spans of at most this many pixels, with their
// scratch rows on the stack.
constexpr int32_t kSpan = 256;

// f(span, done) for each span of at most kSpan pixels of the row: the
// row's pixels from pixel `done`.
template <typename Span>
void inSpans(const PaintRow& row, const Span& f) {
  for (int32_t done = 0; done < row.count; done += kSpan) {
    f(PaintRow{row.y, row.x + done, std::min(kSpan, row.count - done), row.coverage + done,
               row.clip != nullptr ? row.clip + done : nullptr, row.colour + ptrdiff_t{done} * row.colourStep,
               row.colourStep, row.alpha},
      done);
  }
}

// The shapes of a span's pixels (coverage times clip) and their masked
// shapes (the shapes times the soft mask), each in a pass of its own so
// that the pixel loops have no test for clip or mask; the coverage itself
// where neither narrows it.
struct SpanShapes {
  const uint8_t* shapes;
  const uint8_t* masked;
  std::array<uint8_t, kSpan> shapeValues;
  std::array<uint8_t, kSpan> maskedValues;

  SpanShapes(const PaintRow& row, const MaskLayer* mask) : shapes(row.coverage) {
    if (row.clip != nullptr) {
      multiplyRow(row.coverage, row.clip, row.count, shapeValues.data());
      shapes = shapeValues.data();
    }
    masked = shapes;
    if (mask != nullptr) {
      multiplyRow(shapes, mask->row(row.x, row.y, row.count, maskedValues.data()), row.count, maskedValues.data());
      masked = maskedValues.data();
    }
  }
  SpanShapes(const SpanShapes&) = delete;
  SpanShapes& operator=(const SpanShapes&) = delete;
};

// The byte weights of `count` masked shapes at the constant alpha `alpha`
// (0..1), quantised to a byte, into `out`.
void byteWeights(const uint8_t* masked, int32_t count, float alpha, uint8_t* out) {
  const auto alphaByte = static_cast<uint32_t>(std::floor(std::clamp(alpha, 0.0f, 1.0f) * 255.0f + 0.5));
  for (int32_t i = 0; i < count; ++i) out[i] = static_cast<uint8_t>(div255(masked[i] * alphaByte));
}

// The end of the run of full weights (255) from `from` on, eight at a
// time while the run lasts.
int32_t fullRunEnd(const uint8_t* weighted, int32_t from, int32_t count) {
  int32_t end = from;
  for (; end + 8 <= count; end += 8) {
    uint64_t eight = 0;
    std::memcpy(&eight, weighted + end, sizeof eight);
    if (eight != ~uint64_t{0}) break;
  }
  while (end < count && weighted[end] == 255) ++end;
  return end;
}

#if defined(__SSE2__)
// The Normal rule for one colour on four pixels of four bytes at `word`
// whose three samples lie one byte apart (the page's layouts): `colour`
// holds the colour's samples in the lanes of their bytes, `kept` selects
// the fourth byte, which stays as it is. Each pixel's samples move towards
// the colour by weighted[p] times `scale`, a full weight at an opaque alpha
// taking the colour, in the same single-precision steps as towards: the
// glyph edges of a text run four pixels at a time.
void towardsFour(uint8_t* word, const uint8_t* weighted, __m128 colour, __m128 kept, float scale, bool opaque) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(word));
  const __m128i low = _mm_unpacklo_epi8(bytes, zero);
  const __m128i high = _mm_unpackhi_epi8(bytes, zero);
  const __m128i pixels[4] = {_mm_unpacklo_epi16(low, zero), _mm_unpackhi_epi16(low, zero),
                             _mm_unpacklo_epi16(high, zero), _mm_unpackhi_epi16(high, zero)};
  const __m128 half = _mm_set1_ps(0.5f);
  __m128i out[4];
  for (int32_t p = 0; p < 4; ++p) {
    const __m128 d = _mm_cvtepi32_ps(pixels[p]);
    if (opaque && weighted[p] == 255) {
      out[p] = _mm_cvttps_epi32(_mm_or_ps(_mm_and_ps(kept, d), colour));
      continue;
    }
    const __m128 a = _mm_set1_ps(static_cast<float>(weighted[p]) * scale);
    const __m128 towards = _mm_mul_ps(_mm_andnot_ps(kept, _mm_sub_ps(colour, d)), a);
    out[p] = _mm_cvttps_epi32(_mm_add_ps(_mm_add_ps(d, towards), half));
  }
  const __m128i packed = _mm_packus_epi16(_mm_packs_epi32(out[0], out[1]), _mm_packs_epi32(out[2], out[3]));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(word), packed);
}
#endif

// The Normal rule over `count` pixels of weights `weighted`, on planes of
// `Channels` colour samples, for the colours at `colour` a `colourStep`
// apart: with OneColour a fill's or a glyph's one colour (step 0), kept in
// registers; else an image's row. A pixel of weight 0 is left as it is
// (eight at a time where a run of them lies between glyphs), a full weight
// at an opaque alpha takes the colour, any other moves each sample towards
// it by the weight times `scale` and unites the alpha (null: opaque
// planes) with that weight.
template <int32_t Channels, bool OneColour>
void paintNormal(const uint8_t* weighted, int32_t count, const uint8_t* colour, int32_t colourStep,
                 uint8_t* colourRow, ptrdiff_t pixelStep, int32_t sampleStep, uint8_t* alphaRow, float scale,
                 bool opaque) {
  std::array<int32_t, Channels> source{};
  for (int32_t k = 0; k < Channels; ++k) source[size_t(k)] = colour[k];
  const ptrdiff_t step = OneColour ? 0 : colourStep;
#if defined(__SSE2__)
  // One colour on opaque pixels of four bytes, samples one byte apart:
  // partly covered pixels go four at a time. The pixel's bytes start at
  // its lowest sample; its fourth byte is the last.
  const bool four = OneColour && Channels == 3 && pixelStep == 4 && (sampleStep == 1 || sampleStep == -1) &&
                    alphaRow == nullptr && scale >= 0;
  const ptrdiff_t firstByte = sampleStep < 0 ? 2 * ptrdiff_t{sampleStep} : 0;
  __m128 lanes = _mm_setzero_ps();
  if (four) {
    float samples[4] = {0, 0, 0, 0};
    for (int32_t k = 0; k < Channels; ++k) samples[k * sampleStep - firstByte] = static_cast<float>(source[size_t(k)]);
    lanes = _mm_loadu_ps(samples);
  }
  const __m128 kept = _mm_castsi128_ps(_mm_set_epi32(-1, 0, 0, 0));
#endif
  for (int32_t i = 0; i < count; ++i) {
    if (i + 8 <= count) {
      uint64_t eight = 0;
      std::memcpy(&eight, weighted + i, sizeof eight);
      if (eight == 0) {
        i += 7;
        continue;
      }
    }
    const int32_t covered = weighted[i];
    if (covered == 0) continue;
    if (covered == 255 && opaque) {
      // A run of full weights (an image's inside, a glyph's stem) takes
      // its colours in a loop of its own.
      const int32_t end = fullRunEnd(weighted, i + 1, count);
      for (int32_t j = i; j < end; ++j) {
        uint8_t* pixel = colourRow + j * pixelStep;
        for (int32_t k = 0; k < Channels; ++k) {
          pixel[k * sampleStep] = OneColour ? static_cast<uint8_t>(source[size_t(k)]) : colour[j * step + k];
        }
      }
      if (alphaRow != nullptr) std::memset(alphaRow + i, 255, size_t(end - i));
      i = end - 1;
      continue;
    }
#if defined(__SSE2__)
    if (four && i + 4 <= count) {
      towardsFour(colourRow + i * pixelStep + firstByte, weighted + i, lanes, kept, scale, opaque);
      i += 3;
      continue;
    }
#endif
    if (!OneColour) {
      for (int32_t k = 0; k < Channels; ++k) source[size_t(k)] = colour[i * step + k];
    }
    uint8_t* pixel = colourRow + i * pixelStep;
    const float a = static_cast<float>(covered) * scale;
    if (!(a > 0)) continue;
    for (int32_t k = 0; k < Channels; ++k) {
      uint8_t& d = pixel[k * sampleStep];
      d = towards<FloatWeights>(d, source[size_t(k)], a);
    }
    if (alphaRow != nullptr) alphaRow[i] = unite<FloatWeights>(alphaRow[i], a);
  }
}

}  // namespace

void PaintRowCompositor::weigh(const PaintRow& row, uint8_t* out) const {
  inSpans(row, [&](const PaintRow& span, int32_t done) {
    const SpanShapes shaped(span, m_mask);
    byteWeights(shaped.masked, span.count, span.alpha, out + done);
  });
}

void PaintRowCompositor::composite(const PaintRow& row) const {
  inSpans(row, [&](const PaintRow& span, int32_t) { compositeSpan(span); });
}

// The colours of the row's source pixels (at most kSpan) blended at full
// weight over the knockout group's initial backdrop, packed into `out`: in
// a knockout group each paint blends with that backdrop, not with what the
// group holds.
void PaintRowCompositor::blendOverInitial(const PaintRow& row, uint8_t* out) const {
  const RasterView& initial = m_planes.initialColour;
  const RasterView& alpha = m_planes.initialAlpha;
  blendAtFullWeight(m_blend, initial.layout.samples() == 1, row.count, row.colour, row.colourStep,
                    initial.pixel(row.x, row.y), initial.layout.pixelStep, initial.layout.sampleStep,
                    alpha.data != nullptr ? alpha.pixel(row.x, row.y) : nullptr, out);
}

// A non-isolated group's own alpha takes each paint's weight (the row's
// `weights`) and, in a knockout group, replaces what the group painted
// before in proportion to the paint's `shapes`, over a transparent start.
void PaintRowCompositor::accumulateOwnAlpha(const PaintRow& row, const uint8_t* shapes, const uint8_t* weights) const {
  uint8_t* own = m_planes.ownAlpha.pixel(row.x, row.y);
  const bool knockout = m_planes.knockout;
  for (int32_t i = 0; i < row.count; ++i) {
    const int32_t w = weights[i];
    if (knockout) {
      own[i] = knockOut<FloatWeights>(own[i], 0, 255, float(shapes[i]) / 255.0f, float(w) / 255.0f);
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
  const SpanShapes shaped(row, m_mask);
  const uint8_t* shapes = shaped.shapes;
  const uint8_t* weighted = shaped.masked;
  std::array<uint8_t, kSpan> weights;
  if (ownAlpha || blendsWeighted) byteWeights(weighted, count, row.alpha, weights.data());
  if (ownAlpha) accumulateOwnAlpha(row, shapes, weights.data());
  // Gray or RGB: two counts the compiler may lay the loops out for.
  const bool gray = planes.colour.layout.samples() == 1;
  const int32_t channels = gray ? 1 : 3;
  const ptrdiff_t pixelStep = planes.colour.layout.pixelStep;
  const int32_t sampleStep = planes.colour.layout.sampleStep;
  uint8_t* colourRow = planes.colour.pixel(row.x, row.y);
  uint8_t* alphaRow = planes.alpha.data != nullptr ? planes.alpha.pixel(row.x, row.y) : nullptr;
  if (blendsWeighted) {
    blendRow(m_blend, gray, count, weights.data(), row.colour, row.colourStep, colourRow, int32_t(pixelStep),
             sampleStep, alphaRow);
    return;
  }
  const float scale = std::clamp(row.alpha, 0.0f, 1.0f) / 255.0f;
  const bool opaque = row.alpha >= 1.0f;
  if (m_blend == nullptr && !planes.knockout) {
    const auto paint = row.colourStep == 0 ? (gray ? paintNormal<1, true> : paintNormal<3, true>)
                                           : (gray ? paintNormal<1, false> : paintNormal<3, false>);
    paint(weighted, count, row.colour, row.colourStep, colourRow, pixelStep, sampleStep, alphaRow, scale, opaque);
    return;
  }
  // A knockout group's paint, under any blend mode.
  const uint8_t* colour = row.colour;
  int32_t colourStep = row.colourStep;
  std::array<uint8_t, kSpan * 3> blended;
  if (m_blend != nullptr) {
    blendOverInitial(row, blended.data());
    colour = blended.data();
    colourStep = channels;
  }
  const uint8_t* initialRow = planes.initialColour.pixel(row.x, row.y);
  const uint8_t* initialAlpha = planes.initialAlpha.data != nullptr ? planes.initialAlpha.pixel(row.x, row.y) : nullptr;
  std::array<int32_t, 3> offsets{};
  for (int32_t k = 0; k < channels; ++k) offsets[size_t(k)] = k * sampleStep;
  for (int32_t i = 0; i < count; ++i, colour += colourStep) {
    const int32_t shape = shapes[i];
    // No shape leaves the pixel as it is.
    if (shape == 0) continue;
    const int32_t covered = weighted[i];
    uint8_t* pixel = colourRow + i * pixelStep;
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
  }
}

}  // namespace quorrin::imaging
