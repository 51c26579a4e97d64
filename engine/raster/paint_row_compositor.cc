#include "raster/paint_row_compositor.h"

#include <algorithm>
#include <array>
#include <cassert>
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

// Each of `count` gray samples as the three equal samples of a colour
// pixel, into `colours` (room for 3 x count + 1 bytes): a pixel is one
// four-byte store of the sample repeated, whose fourth byte the next
// pixel's store overwrites.
void spreadGray(const uint8_t* gray, int32_t count, uint8_t* colours) {
  for (int32_t i = 0; i < count; ++i) {
    const uint32_t repeated = gray[i] * 0x01010101u;
    std::memcpy(colours + 3 * static_cast<size_t>(i), &repeated, sizeof repeated);
  }
}

// The `count` gray samples at `gray` as the colours of as many pixels of
// four bytes from `word`, whose first three bytes are its samples: each
// pixel's samples take its gray sample, its fourth byte stays as it is.
void grayIntoWords(uint8_t* word, const uint8_t* gray, int32_t count) {
  constexpr uint32_t kFourth = 0xFF000000u;
  int32_t i = 0;
#if defined(__SSE2__)
  const __m128i fourth = _mm_set1_epi32(static_cast<int32_t>(kFourth));
  for (; i + 16 <= count; i += 16) {
    const __m128i samples = _mm_loadu_si128(reinterpret_cast<const __m128i*>(gray + i));
    const __m128i low = _mm_unpacklo_epi8(samples, samples);
    const __m128i high = _mm_unpackhi_epi8(samples, samples);
    const __m128i repeated[4] = {_mm_unpacklo_epi16(low, low), _mm_unpackhi_epi16(low, low),
                                 _mm_unpacklo_epi16(high, high), _mm_unpackhi_epi16(high, high)};
    for (int32_t q = 0; q < 4; ++q) {
      auto* at = reinterpret_cast<__m128i*>(word + 4 * ptrdiff_t{i + 4 * q});
      const __m128i kept = _mm_and_si128(_mm_loadu_si128(at), fourth);
      _mm_storeu_si128(at, _mm_or_si128(kept, _mm_andnot_si128(fourth, repeated[q])));
    }
  }
#endif
  for (; i < count; ++i) {
    uint8_t* at = word + 4 * ptrdiff_t{i};
    uint32_t pixel = 0;
    std::memcpy(&pixel, at, sizeof pixel);
    pixel = (pixel & kFourth) | (gray[i] * 0x010101u);
    std::memcpy(at, &pixel, sizeof pixel);
  }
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
// `Channels` colour samples, for the colours at `colour`, `Step` bytes a
// pixel: step 0 a fill's or a glyph's one colour, kept in registers; 3 an
// image's colour row (gray planes take each pixel's first sample); 1 a
// gray row, on colour planes each sample standing for three equal ones. A pixel of weight 0 is left as it
// is (eight at a time where a run of them lies between glyphs), a full
// weight at an opaque alpha takes the colour, any other moves each sample
// towards it by the weight times `scale` and unites the alpha (null:
// opaque planes) with that weight. `firstThree` tells that a pixel's
// samples are its first three bytes.
template <int32_t Channels, int32_t Step>
void paintNormal(const uint8_t* weighted, int32_t count, const uint8_t* colour, uint8_t* colourRow,
                 ptrdiff_t pixelStep, int32_t sampleStep, bool firstThree, uint8_t* alphaRow, float scale,
                 bool opaque) {
  constexpr bool kOneColour = Step == 0;
  // The sample of channel k of pixel j's colour.
  const auto sourceSample = [colour](int32_t j, int32_t k) { return colour[j * Step + (Step == 1 ? 0 : k)]; };
  std::array<int32_t, Channels> source{};
  for (int32_t k = 0; k < Channels; ++k) source[size_t(k)] = sourceSample(0, k);
  // Pixels of four bytes whose first three are the samples, one byte
  // apart: they take a gray row's runs of full weight a word a pixel. The
  // pixel's bytes start at its lowest sample.
  const bool words = Channels == 3 && pixelStep == 4 && (sampleStep == 1 || sampleStep == -1) && firstThree;
  const ptrdiff_t firstByte = sampleStep < 0 ? 2 * ptrdiff_t{sampleStep} : 0;
#if defined(__SSE2__)
  // One colour on such pixels of an opaque raster: partly covered pixels go
  // four at a time.
  const bool four = kOneColour && words && alphaRow == nullptr && scale >= 0;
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
      if (Step == 1 && words) {
        grayIntoWords(colourRow + i * pixelStep + firstByte, colour + i, end - i);
      } else {
        for (int32_t j = i; j < end; ++j) {
          uint8_t* pixel = colourRow + j * pixelStep;
          for (int32_t k = 0; k < Channels; ++k) {
            pixel[k * sampleStep] = kOneColour ? static_cast<uint8_t>(source[size_t(k)]) : sourceSample(j, k);
          }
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
    if (!kOneColour) {
      for (int32_t k = 0; k < Channels; ++k) source[size_t(k)] = sourceSample(i, k);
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
  const PixelLayout& layout = planes.colour.layout;
  const bool gray = layout.samples() == 1;
  const int32_t channels = gray ? 1 : 3;
  const ptrdiff_t pixelStep = layout.pixelStep;
  const int32_t sampleStep = layout.sampleStep;
  uint8_t* colourRow = planes.colour.pixel(row.x, row.y);
  uint8_t* alphaRow = planes.alpha.data != nullptr ? planes.alpha.pixel(row.x, row.y) : nullptr;
  const float scale = std::clamp(row.alpha, 0.0f, 1.0f) / 255.0f;
  const bool opaque = row.alpha >= 1.0f;
  const bool grayColours = !gray && row.colourStep == 1;
  // The kernels are made for the three steps a row may have.
  assert(row.colourStep == 0 || row.colourStep == 1 || row.colourStep == 3);
  if (m_blend == nullptr && !planes.knockout) {
    const auto paint = row.colourStep == 0 ? (gray ? paintNormal<1, 0> : paintNormal<3, 0>)
                       : row.colourStep == 1 ? (gray ? paintNormal<1, 1> : paintNormal<3, 1>)
                                             : (gray ? paintNormal<1, 3> : paintNormal<3, 3>);
    const bool firstThree = layout.firstOffset + std::min(0, 2 * sampleStep) == 0;
    paint(weighted, count, row.colour, colourRow, pixelStep, sampleStep, firstThree, alphaRow, scale, opaque);
    return;
  }
  // The blend kernels take a colour target's colours three samples a
  // pixel: a gray row is spread first.
  PaintRow source = row;
  std::array<uint8_t, kSpan * 3 + 1> spread;
  if (grayColours) {
    spreadGray(row.colour, count, spread.data());
    source.colour = spread.data();
    source.colourStep = 3;
  }
  if (blendsWeighted) {
    blendRow(m_blend, gray, count, weights.data(), source.colour, source.colourStep, colourRow, int32_t(pixelStep),
             sampleStep, alphaRow);
    return;
  }
  // A knockout group's paint, under any blend mode.
  const uint8_t* colour = source.colour;
  int32_t colourStep = source.colourStep;
  std::array<uint8_t, kSpan * 3> blended;
  if (m_blend != nullptr) {
    blendOverInitial(source, blended.data());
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
