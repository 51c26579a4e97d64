#pragma once

#include <cstddef>
#include <cstdint>

#include "raster/raster_view.h"

namespace quorrin {
class TransientHeap;
}

namespace quorrin::imaging {

// Colour families: the family code of a colour space.
enum ColorFamily : int32_t { kFamilyGray = 0, kFamilyRgb = 1, kFamilyCmyk = 2, kFamilyLab = 6 };

// Samples per pixel of a family; 0 for families without a device form.
[[nodiscard]] int32_t familyComponents(int32_t family);

// The a* and b* ranges of an L*a*b* source.
struct LabRange {
  float aMin;
  float aMax;
  float bMin;
  float bMax;
};
inline constexpr LabRange kDefaultLabRange{-128, 127, -128, 127};
// `range` when both of its intervals are finite and not empty, else the
// default range: a zero-width range would divide by zero in the conversion.
[[nodiscard]] LabRange validLabRange(const LabRange& range);

// Sample types of the two converter families: bytes (0..255 for 0..1) and
// floats (0..1; L*a*b* in its own units).
enum class SampleType { kByte, kFloat };

// Turns the samples of one pixel, a run or a rectangle from one colour family
// into another, then, with decodeGamma, raises every output sample to 2.2.
// Steps and pixel addresses are in bytes; float samples are 4 bytes each.
// Converters live in a transient heap and are never destroyed one by one.
class ChannelConverter {
 public:
  // The most results per pixel convertFloatRowToBytes's own form takes.
  static constexpr int32_t kMaxRowComponents = 32;

  ChannelConverter(SampleType type, int32_t components, bool decodeGamma)
      : m_type(type), m_components(components), m_decodeGamma(decodeGamma) {}
  ChannelConverter(const ChannelConverter&) = delete;
  ChannelConverter& operator=(const ChannelConverter&) = delete;
  virtual ~ChannelConverter() = default;

  // One pixel: source samples at src, src + srcStep, ...; results at dst,
  // dst + dstStep, ...
  virtual void convertPixel(uint8_t* dst, int32_t dstStep, const uint8_t* src, int32_t srcStep) = 0;
  // `count` pixels, `dstPixelStep` / `srcPixelStep` bytes apart; the same
  // results as convertPixel on each.
  virtual void convertPixels(uint8_t* dst, int32_t dstPixelStep, int32_t dstStep, const uint8_t* src,
                             int32_t srcPixelStep, int32_t srcStep, int32_t count);
  // Float converters: `count` pixels of float samples, each pixel's samples
  // adjacent and the pixels `srcPixelStep` floats apart, converted and
  // quantised with floatToByte into `dst`, components() bytes a pixel,
  // packed. The bytes are those of convertPixel followed by floatToByte on
  // each result. This form converts them a few at a time through
  // convertPixels, so components() must be at most kMaxRowComponents; the
  // engine's float converters convert the row in one call.
  virtual void convertFloatRowToBytes(uint8_t* dst, const float* src, int32_t srcPixelStep, int32_t count);
  // Every pixel of `rect` (rows from y0 up); an empty rectangle does nothing.
  void convertRect(const RasterView& dst, const RasterView& src, const IntRect& rect);
  // Pixels x0 .. x1-1 of one row whose address the views' data stand for.
  void convertRun(const RasterView& dst, const RasterView& src, int32_t x0, int32_t x1);

  // Every one of `components` samples raised to 1/2.2 (encode) or 2.2
  // (decode): bytes rounded half up, floats clamped to [0, 1].
  void encodeGammaPixel(uint8_t* dst, int32_t dstStep, const uint8_t* src, int32_t srcStep) const;
  void decodeGammaPixel(uint8_t* dst, int32_t dstStep, const uint8_t* src, int32_t srcStep) const;
  void encodeGammaRun(const RasterView& dst, const RasterView& src, int32_t x0, int32_t x1) const;
  void decodeGammaRun(const RasterView& dst, const RasterView& src, int32_t x0, int32_t x1) const;

  [[nodiscard]] SampleType sampleType() const { return m_type; }
  // Samples written per pixel.
  [[nodiscard]] int32_t components() const { return m_components; }
  [[nodiscard]] bool decodeGamma() const { return m_decodeGamma; }

 protected:
  SampleType m_type;
  int32_t m_components;
  bool m_decodeGamma;
};

// The converter from `sourceFamily` to `destinationFamily` in `heap`: the
// identity for equal gray, RGB or CMYK; gray, CMYK and L*a*b* to RGB; RGB,
// CMYK and L*a*b* to gray. Any other pair raises runtime code 5. `range` is
// used by float L*a*b* converters (validated first).
[[nodiscard]] ChannelConverter* createChannelConverter(TransientHeap& heap, SampleType type,
                                                       int32_t sourceFamily,
                                                       int32_t destinationFamily,
                                                       bool decodeGamma,
                                                       const LabRange& range = kDefaultLabRange);

// Byte helpers shared with the colour stages.
// floor(255·(b/255)^2.2 + 0.5).
[[nodiscard]] uint8_t gammaDecodeByte(uint8_t b);
// 0 below 0 (and for NaN), 255 above 1, else floor(255·v + 0.5) in double
// precision. Inline: colour rows call it for every sample. The sum is
// clamped to [0, 255.5] instead of v to [0, 1], which gives the same byte
// for every float and leaves no branch, so rows of it vectorise; the sum
// is not negative, so truncating it rounds as floor does.
[[nodiscard]] inline uint8_t floatToByte(float v) {
  double sum = 255 * static_cast<double>(v) + 0.5;
  sum = sum > 0 ? sum : 0;
  sum = sum < 255.5 ? sum : 255.5;
  return static_cast<uint8_t>(static_cast<int32_t>(sum));
}
// floatToByte of `count` packed samples: the same bytes, sixteen samples a
// step on processors with AVX.
void floatsToBytes(uint8_t* dst, const float* src, size_t count);

}  // namespace quorrin::imaging
