/*
 * Converts pixels between gray, RGB, CMYK and L*a*b*, in bytes or floats, with an optional gamma
 * decode of the result. createChannelConverter picks a converter for a pair of families and builds
 * it in the transient heap. A converter supplies the conversion of one pixel, and the run,
 * rectangle and row forms of the base class are loops over it; some converters replace a row form
 * with a faster one that must give the same bytes. Float rows bound for bytes end in
 * floatsToBytes, which uses AVX where the processor has it. The gamma runs work on converted
 * pixels, whatever the converter's own decode setting.
 */
#include "raster/channel_converter.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>
#include <cstring>
#include <new>
#include <utility>

// Float rows are quantised with AVX where the processor has it; the
// engine itself is built for the baseline instruction set.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define CHANNEL_CONVERTER_AVX 1
#include <immintrin.h>
#endif

#include "runtime/error_record.h"
#include "runtime/transient_heap.h"

namespace quorrin::imaging {

namespace {

constexpr float kGamma = 2.2f;
constexpr float kInverseGamma = 1 / 2.2f;  // 0.45454547
// What the other two weights leave of 1, so that a gray pixel keeps its level up to rounding.
constexpr float kBlueWeight = 1.0f - 0.3f - 0.59f;  // 0.110000014 in single precision

// A byte table of floor(255·(i/255)^exponent + 0.5).
std::array<uint8_t, 256> gammaTable(float exponent) {
  // With the exponent 2.2 entry 128 is 255 x 0.2195 + 0.5 = 56.48, so 56; with 1/2.2 it is 186.
  // The ends stay fixed at 0 and 255.
  std::array<uint8_t, 256> table{};
  for (int i = 0; i < 256; ++i) {
    table[i] = static_cast<uint8_t>(
        std::floor(255 * std::pow(i / 255.0, static_cast<double>(exponent)) + 0.5));
  }
  return table;
}

const std::array<uint8_t, 256>& decodeTable() {
  // Filled on the first call and constant afterwards; the language makes the initialisation of a
  // local static safe against concurrent first calls.
  static const std::array<uint8_t, 256> table = gammaTable(kGamma);
  return table;
}

const std::array<uint8_t, 256>& identityBytes() {
  static const std::array<uint8_t, 256> table = [] {
    std::array<uint8_t, 256> t{};
    for (int i = 0; i < 256; ++i) t[i] = static_cast<uint8_t>(i);
    return t;
  }();
  return table;
}

const std::array<uint8_t, 256>& encodeTable() {
  static const std::array<uint8_t, 256> table = gammaTable(kInverseGamma);
  return table;
}

// [0, 1], NaN taken as 0.
float clampUnit(float v) { return !(v > 0) ? 0 : v > 1 ? 1 : v; }
// The negated comparison sends a NaN to `lo`, where a plain v < lo would let it through.
float clampTo(float v, float lo, float hi) { return !(v > lo) ? lo : v > hi ? hi : v; }
// The clamp comes after the power: a negative sample gives a NaN there, which clampUnit turns into
// 0.
float gammaF(float v) {
  return clampUnit(static_cast<float>(std::pow(static_cast<double>(v), static_cast<double>(kGamma))));
}
float powF(float v, float e) {
  return static_cast<float>(std::pow(static_cast<double>(v), static_cast<double>(e)));
}

// Samples are addressed as bytes at arbitrary steps; copying avoids any demand on alignment and
// the aliasing rules.
float readF(const uint8_t* p) {
  float v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
void writeF(uint8_t* p, float v) { std::memcpy(p, &v, sizeof v); }

// L*a*b* to clamped sRGB, a' and b' already in [-128, 127] units.
void labToRgb(float lStar, float aPrime, float bPrime, float rgb[3]) {
  float l = clampTo(lStar, 0, 100);
  // The offsets are scaled to the units of L*, 116/500 for a and 116/200 for b, so that finv takes
  // L*, L* + fa and L* - fb alike.
  float fa = 0.232f * clampTo(aPrime, -128, 127);
  float fb = 0.58f * clampTo(bPrime, -128, 127);
  auto finv = [](float v) {
    // The cube and the straight line meet at 8, where both give about 0.008857, so there is no
    // jump between dark and light values.
    if (v > 8) {
      float t = (v + 16) / 116;
      return t * t * t;
    }
    return v * 0.0011070565f;
  };
  // X and Z are scaled by the white point. For L* = 100 and a = b = 0 the three linear results
  // come within 0.0002 of 1, and the final clamp takes care of any excess.
  float x = 0.95047f * finv(std::max(0.0f, l + fa));
  float y = finv(l);
  float z = 1.08883f * finv(std::max(0.0f, l - fb));
  float linear[3] = {3.24071f * x - 1.53726f * y - 0.498571f * z,
                     -0.969258f * x + 1.87599f * y + 0.0415557f * z,
                     0.0556352f * x - 0.203996f * y + 1.05707f * z};
  for (int i = 0; i < 3; ++i) {
    float c = linear[i];
    // Colours outside the sRGB gamut have negative linear values. They take the straight branch,
    // so powF never sees them, and the clamp makes them 0.
    float encoded = c > 0.0031308f ? 1.055f * powF(c, 1 / 2.4f) - 0.055f : 12.92f * c;
    rgb[i] = clampUnit(encoded);
  }
}

// The integer gray of an RGB byte triple (each step a rounded division by 255).
uint8_t grayOfRgbBytes(uint32_t r, uint32_t g, uint32_t b) {
  // Blue and green are mixed 85:170, then that mix and red 128:127. Both pairs of weights sum to
  // 255, so a gray triple keeps its level. Adding 128 and then t >> 8 before the shift gives the
  // rounded quotient by 255. Pure red gives 127, pure green 85 and pure blue 43.
  uint32_t t = 85 * b + 170 * g + 128;
  uint32_t u = (t + (t >> 8)) >> 8;
  uint32_t w = 128 * u + 127 * r + 128;
  return static_cast<uint8_t>((w + (w >> 8)) >> 8);
}

// The float counterpart of grayOfRgbBytes: about a third of blue in the mix with green, then the
// mean with red. The result isn't clamped, so the inputs must already lie in [0, 1].
float grayOfRgbFloats(float r, float g, float b) { return r + ((g + (b - g) * 0.333f) - r) * 0.5f; }

// ---- 8-bit members ----

class Converter8 : public ChannelConverter {
 public:
  Converter8(int32_t components, bool decodeGamma)
      : ChannelConverter(SampleType::kByte, components, decodeGamma) {}

 protected:
  // Applied to 8-bit values after a colour conversion, but to the source samples where gray is
  // made, so that the weighting works on decoded values.
  uint8_t out(uint8_t v) const { return m_decodeGamma ? decodeTable()[v] : v; }
};

class IdentityConverter8 final : public Converter8 {
 public:
  using Converter8::Converter8;
  void convertPixel(uint8_t* dst, int32_t dstStep, const uint8_t* src, int32_t srcStep) override {
    for (int32_t k = 0; k < m_components; ++k) dst[k * dstStep] = out(src[k * srcStep]);
  }
  // Packed pixels alike on both sides are copied as they are.
  void convertPixels(uint8_t* dst, int32_t dstPixelStep, int32_t dstStep, const uint8_t* src,
                     int32_t srcPixelStep, int32_t srcStep, int32_t count) override {
    // The block copy needs both sides packed and no decode. The count is tested too, since a
    // negative one would become a huge size_t; the base loop does nothing for it.
    if (m_decodeGamma || dstStep != 1 || srcStep != 1 || dstPixelStep != m_components ||
        srcPixelStep != m_components || count <= 0) {
      ChannelConverter::convertPixels(dst, dstPixelStep, dstStep, src, srcPixelStep, srcStep, count);
      return;
    }
    // memmove rather than memcpy, so the two rows may overlap.
    std::memmove(dst, src, size_t(count) * size_t(m_components));
  }
};

class GrayToRgbConverter8 final : public Converter8 {
 public:
  explicit GrayToRgbConverter8(bool decodeGamma) : Converter8(3, decodeGamma) {}
  void convertPixel(uint8_t* dst, int32_t dstStep, const uint8_t* src, int32_t) override {
    uint8_t v = out(src[0]);
    dst[0] = v;
    dst[dstStep] = v;
    dst[2 * dstStep] = v;
  }
  void convertPixels(uint8_t* dst, int32_t dstPixelStep, int32_t dstStep, const uint8_t* src,
                     int32_t srcPixelStep, int32_t, int32_t count) override {
    // Choosing the table once, with an identity table for the undecoded case, keeps the test of
    // the decode flag out of the loop.
    const uint8_t* table = m_decodeGamma ? decodeTable().data() : identityBytes().data();
    for (int32_t i = 0; i < count; ++i, dst += dstPixelStep, src += srcPixelStep) {
      uint8_t v = table[*src];
      dst[0] = v;
      dst[dstStep] = v;
      dst[2 * dstStep] = v;
    }
  }
};

// R, G, B bytes of a CMYK byte quadruple.
void cmykToRgbBytes(const uint8_t* src, int32_t srcStep, uint8_t rgb[3]) {
  // What black leaves of full white; an ink larger than that gives 0 instead of wrapping round.
  // With K = 55 white is 200, so C = 20 gives R = 180 and C = 220 gives R = 0.
  int32_t white = 255 - src[3 * srcStep];
  for (int k = 0; k < 3; ++k) {
    int32_t v = src[k * srcStep];
    rgb[k] = static_cast<uint8_t>(white < v ? 0 : white - v);
  }
}

class CmykToRgbConverter8 final : public Converter8 {
 public:
  explicit CmykToRgbConverter8(bool decodeGamma) : Converter8(3, decodeGamma) {}
  void convertPixel(uint8_t* dst, int32_t dstStep, const uint8_t* src, int32_t srcStep) override {
    // The whole source pixel is read into a local triple before anything is written, so the
    // conversion of one pixel may be done in place.
    uint8_t rgb[3];
    cmykToRgbBytes(src, srcStep, rgb);
    for (int k = 0; k < 3; ++k) dst[k * dstStep] = out(rgb[k]);
  }
};

class RgbToGrayConverter8 final : public Converter8 {
 public:
  explicit RgbToGrayConverter8(bool decodeGamma) : Converter8(1, decodeGamma) {}
  void convertPixel(uint8_t* dst, int32_t, const uint8_t* src, int32_t srcStep) override {
    float r = out(src[0]);
    float g = out(src[srcStep]);
    float b = out(src[2 * srcStep]);
    // These aren't the weights of grayOfRgbBytes, which the CMYK and L*a*b* conversions use: pure
    // red gives 77 here and 127 there. The two can't be exchanged without changing pixels.
    dst[0] = floatToByte(0.3f * (r / 255) + 0.59f * (g / 255) + kBlueWeight * (b / 255));
  }
};

class CmykToGrayConverter8 final : public Converter8 {
 public:
  explicit CmykToGrayConverter8(bool decodeGamma) : Converter8(1, decodeGamma) {}
  void convertPixel(uint8_t* dst, int32_t, const uint8_t* src, int32_t srcStep) override {
    uint8_t rgb[3];
    cmykToRgbBytes(src, srcStep, rgb);
    dst[0] = grayOfRgbBytes(out(rgb[0]), out(rgb[1]), out(rgb[2]));
  }
};

// L*a*b* bytes to RGB (3 results) or gray (1), through a 512-entry cache
// indexed by the low three bits of each input byte.
class LabConverter8 final : public Converter8 {
 public:
  // Both arrays come from the same transient heap as the converter, so they live as long as it
  // does. The values are left unset: an entry is read only after its key has matched.
  LabConverter8(TransientHeap& heap, int32_t components, bool decodeGamma)
      : Converter8(components, decodeGamma),
        m_keys(static_cast<int32_t*>(heap.alloc(kEntries * sizeof(int32_t)))),
        m_values(static_cast<uint8_t*>(heap.alloc(kEntries * static_cast<size_t>(components)))) {
    // Key 0 marks an unfilled entry everywhere but at index 0, because a pixel with key 0 is
    // looked up only there. Index 0 gets key 1 instead, which belongs to index 1 and so can't
    // match at 0 either.
    std::memset(m_keys, 0, kEntries * sizeof(int32_t));
    // Key 0 (L = a = b = 0) can only live at index 0: mark that entry unfilled.
    m_keys[0] = 1;
  }

  void convertPixel(uint8_t* dst, int32_t dstStep, const uint8_t* src, int32_t srcStep) override {
    uint32_t l = src[0];
    uint32_t a = src[srcStep];
    uint32_t b = src[2 * srcStep];
    int32_t key = static_cast<int32_t>(l | a << 8 | b << 16);
    // L = 10, a = 130, b = 129 have low bits 2, 2 and 1, giving index 2 + 16 + 64 = 82. Colours
    // that differ by less than 8 in a sample get different entries, so slowly changing pixels
    // don't evict one another. The key holds the full 24 bits and settles whether the entry is
    // this colour's.
    uint32_t index = (l & 7) | (a & 7) << 3 | (b & 7) << 6;
    uint8_t* entry = m_values + index * static_cast<uint32_t>(m_components);
    // A miss overwrites whatever colour held the entry. Since a conversion may write the cache,
    // one converter must not be used by two threads at once.
    if (m_keys[index] != key) {
      float rgb[3];
      // Bytes have a fixed meaning here: L* is spread over 0 to 100 and 128 is the zero of a and
      // b. No LabRange is involved, unlike in the float converter.
      labToRgb(l / 255.0f * 100, static_cast<float>(a) - 128, static_cast<float>(b) - 128, rgb);
      uint8_t bytes[3];
      for (int k = 0; k < 3; ++k) bytes[k] = out(floatToByte(rgb[k]));
      if (m_components == 1) {
        entry[0] = grayOfRgbBytes(bytes[0], bytes[1], bytes[2]);
      } else {
        // Three bytes are right here, as the factory builds this class with 1 or 3 components.
        std::memcpy(entry, bytes, 3);
      }
      m_keys[index] = key;
    }
    for (int32_t k = 0; k < m_components; ++k) dst[k * dstStep] = entry[k];
  }

 private:
  static constexpr size_t kEntries = 512;
  int32_t* m_keys;
  uint8_t* m_values;
};

// ---- float members ----

// The float converters: `Derived::map(in, out)` turns the kSources samples
// of one pixel (adjacent floats) into its kResults results. A single pixel
// and a row of them both run it; the row quantises the results straight
// into bytes, one virtual call for all its pixels.
template <typename Derived, int32_t kSources, int32_t kResults>
class ConverterF : public ChannelConverter {
 public:
  explicit ConverterF(bool decodeGamma) : ChannelConverter(SampleType::kFloat, kResults, decodeGamma) {}

  // Gathers the samples into adjacent floats, as map expects, and scatters the results afterwards.
  // The steps are in bytes, so packed floats have a step of 4.
  void convertPixel(uint8_t* dst, int32_t dstStep, const uint8_t* src, int32_t srcStep) final {
    float in[kSources];
    float out[kResults];
    for (int32_t k = 0; k < kSources; ++k) in[k] = readF(src + k * srcStep);
    derived().map(in, out);
    for (int32_t k = 0; k < kResults; ++k) writeF(dst + k * dstStep, out[k]);
  }
  // Here srcPixelStep counts floats, not bytes, and the samples of a pixel must be adjacent since
  // map reads them in place. The bytes come out packed, kResults a pixel.
  void convertFloatRowToBytes(uint8_t* dst, const float* src, int32_t srcPixelStep, int32_t count) override {
    for (int32_t i = 0; i < count; ++i, src += srcPixelStep, dst += kResults) {
      float out[kResults];
      derived().map(src, out);
      for (int32_t k = 0; k < kResults; ++k) dst[k] = floatToByte(out[k]);
    }
  }

 protected:
  // The decode clamps its result but the plain path returns v untouched, so a map that needs a
  // clamp without gamma has to do it itself.
  [[nodiscard]] float decoded(float v) const { return m_decodeGamma ? gammaF(v) : v; }

 private:
  [[nodiscard]] const Derived& derived() const { return static_cast<const Derived&>(*this); }
};

// Gray, RGB or CMYK (n samples) onto itself.
template <int32_t n>
class IdentityConverterF final : public ConverterF<IdentityConverterF<n>, n, n> {
 public:
  using Base = ConverterF<IdentityConverterF<n>, n, n>;
  using Base::Base;
  void map(const float* in, float* out) const {
    for (int32_t k = 0; k < n; ++k) out[k] = this->decoded(clampUnit(in[k]));
  }
  // Packed samples without the gamma decode are the bytes of the samples
  // themselves: floatToByte clamps as the conversion does.
  void convertFloatRowToBytes(uint8_t* dst, const float* src, int32_t srcPixelStep, int32_t count) override {
    // A step other than n would bring samples between the pixels into the output, and gamma has to
    // be applied before rounding, so both cases take the general loop.
    if (this->m_decodeGamma || srcPixelStep != n || count <= 0) {
      Base::convertFloatRowToBytes(dst, src, srcPixelStep, count);
      return;
    }
    floatsToBytes(dst, src, size_t(count) * n);
  }
};

class GrayToRgbConverterF final : public ConverterF<GrayToRgbConverterF, 1, 3> {
 public:
  using ConverterF::ConverterF;
  void map(const float* in, float* out) const {
    const float v = decoded(clampUnit(in[0]));
    for (int k = 0; k < 3; ++k) out[k] = v;
  }
  // Packed grays without the gamma decode: each gray's byte (floatToByte
  // clamps as the conversion does) three times.
  void convertFloatRowToBytes(uint8_t* dst, const float* src, int32_t srcPixelStep, int32_t count) override {
    if (m_decodeGamma || srcPixelStep != 1) {
      ConverterF::convertFloatRowToBytes(dst, src, srcPixelStep, count);
      return;
    }
    constexpr int32_t kChunk = 256;
    uint8_t grays[kChunk];
    for (int32_t done = 0; done < count; done += kChunk) {
      // A count of 600 runs as 256, 256 and 88 grays. The bytes go through a stack buffer because
      // the output is three times as long as what floatsToBytes writes.
      const int32_t n = std::min(kChunk, count - done);
      floatsToBytes(grays, src + done, size_t(n));
      for (int32_t i = 0; i < n; ++i, dst += 3) dst[0] = dst[1] = dst[2] = grays[i];
    }
  }
};

void cmykToRgbFloats(const float* cmyk, float rgb[3]) {
  float k = clampUnit(cmyk[3]);
  for (int i = 0; i < 3; ++i) {
    float v = clampUnit(cmyk[i]);
    // Same rule as for bytes: an ink beyond what black leaves gives 0. With k = 0.25 an ink of 0.5
    // gives 0.25 and one of 0.8 gives 0.
    rgb[i] = v > 1 - k ? 0 : 1 - (k + v);
  }
}

class CmykToRgbConverterF final : public ConverterF<CmykToRgbConverterF, 4, 3> {
 public:
  using ConverterF::ConverterF;
  void map(const float* in, float* out) const {
    float rgb[3];
    cmykToRgbFloats(in, rgb);
    for (int i = 0; i < 3; ++i) out[i] = decoded(rgb[i]);
  }
};

class RgbToGrayConverterF final : public ConverterF<RgbToGrayConverterF, 3, 1> {
 public:
  using ConverterF::ConverterF;
  void map(const float* in, float* out) const {
    float c[3];
    // The samples aren't clamped one by one, only their weighted sum: without gamma (2, 0, 0)
    // gives 0.6, where a clamp up front would give 0.3.
    for (int i = 0; i < 3; ++i) c[i] = m_decodeGamma ? powF(in[i], kGamma) : in[i];
    out[0] = clampUnit(0.3f * c[0] + 0.59f * c[1] + kBlueWeight * c[2]);
  }
};

class CmykToGrayConverterF final : public ConverterF<CmykToGrayConverterF, 4, 1> {
 public:
  using ConverterF::ConverterF;
  void map(const float* in, float* out) const {
    float rgb[3];
    cmykToRgbFloats(in, rgb);
    if (m_decodeGamma) {
      for (float& v : rgb) v = powF(v, kGamma);
    }
    out[0] = grayOfRgbFloats(rgb[0], rgb[1], rgb[2]);
  }
};

// L*a*b* to RGB (n = 3) or gray (n = 1).
template <int32_t n>
class LabConverterF final : public ConverterF<LabConverterF<n>, 3, n> {
 public:
  // The range is validated before it is stored, so the divisions in map have a finite divisor
  // above 0 unless the subtraction itself overflows.
  LabConverterF(bool decodeGamma, const LabRange& range)
      : ConverterF<LabConverterF<n>, 3, n>(decodeGamma), m_range(validLabRange(range)) {}
  void map(const float* in, float* out) const {
    // Spreads the declared range over [-128, 127], which labToRgb expects. With a range of -100 to
    // 100, a = 50 becomes 150 / 200 x 255 - 128 = 63.25. L* is passed on as it is, in units of 0
    // to 100.
    float a = (clampTo(in[1], m_range.aMin, m_range.aMax) - m_range.aMin) / (m_range.aMax - m_range.aMin) * 255 - 128;
    float b = (clampTo(in[2], m_range.bMin, m_range.bMax) - m_range.bMin) / (m_range.bMax - m_range.bMin) * 255 - 128;
    float rgb[3];
    labToRgb(in[0], a, b, rgb);
    for (float& v : rgb) v = this->decoded(v);
    if constexpr (n == 1) {
      out[0] = grayOfRgbFloats(rgb[0], rgb[1], rgb[2]);
    } else {
      for (int i = 0; i < 3; ++i) out[i] = rgb[i];
    }
  }

 private:
  LabRange m_range;
};

template <typename T, typename... Args>
ChannelConverter* build(TransientHeap& heap, Args&&... args) {
  return heap.make<T>(std::forward<Args>(args)...);
}

// Walks the pixels x0 .. x1-1 of one row of two views.
template <typename F>
void forRun(const RasterView& dst, const RasterView& src, int32_t x0, int32_t x1, F&& f) {
  // The views' rows aren't looked at: `data` must already point to the start of the wanted row.
  // The subtraction is done in 64 bits, so rectangles far from the origin don't overflow it.
  uint8_t* out = dst.data + dst.layout.firstOffset +
                 static_cast<intptr_t>(dst.layout.pixelStep) * (int64_t{x0} - dst.rect.x0);
  const uint8_t* in = src.data + src.layout.firstOffset +
                      static_cast<intptr_t>(src.layout.pixelStep) * (int64_t{x0} - src.rect.x0);
  for (int32_t x = x0; x < x1; ++x, out += dst.layout.pixelStep, in += src.layout.pixelStep) {
    f(out, in);
  }
}

}  // namespace

int32_t familyComponents(int32_t family) {
  switch (family) {
    case kFamilyGray:
      return 1;
    case kFamilyRgb:
    case kFamilyLab:
      return 3;
    case kFamilyCmyk:
      return 4;
    default:
      // 0 stands for an unknown family; createChannelConverter relies on it to refuse an identity
      // between two equal but unknown families.
      return 0;
  }
}

LabRange validLabRange(const LabRange& r) {
  auto valid = [](float lo, float hi) { return std::isfinite(lo) && std::isfinite(hi) && lo < hi; };
  // The two axes stand or fall together: a good a range with a b range of 5 to 5 still yields the
  // default for both. Infinite or NaN limits fail as well.
  return valid(r.aMin, r.aMax) && valid(r.bMin, r.bMax) ? r : kDefaultLabRange;
}

uint8_t gammaDecodeByte(uint8_t b) { return decodeTable()[b]; }

#if defined(CHANNEL_CONVERTER_AVX)
namespace {

// floatToByte of four floats, four doubles a register. maxpd gives its
// second operand for a NaN, so max(sum, 0) and min(sum, 255.5) keep the
// scalar form's results for every float; the product of a float and 255
// is exact in double, as there.
__attribute__((target("avx"))) __m128i fourBytesAvx(const float* p) {
  const __m256d v = _mm256_mul_pd(_mm256_cvtps_pd(_mm_loadu_ps(p)), _mm256_set1_pd(255));
  const __m256d sum = _mm256_add_pd(v, _mm256_set1_pd(0.5));
  // The clamp must come before the truncation, because the conversion instruction gives the most
  // negative int32 for values out of range. A sample of 0.5 becomes 127.5 + 0.5 = 128, and
  // anything above 1 ends as 255.5, cut to 255.
  return _mm256_cvttpd_epi32(_mm256_min_pd(_mm256_max_pd(sum, _mm256_setzero_pd()), _mm256_set1_pd(255.5)));
}

// The samples floatsToBytes converts with AVX: all but the last count % 16.
__attribute__((target("avx"))) size_t floatsToBytesAvx(uint8_t* dst, const float* src, size_t count) {
  size_t i = 0;
  for (; i + 16 <= count; i += 16) {
    // The values are already 0 to 255, so neither saturating pack alters them. Working on 128-bit
    // registers also keeps the samples in order, which 256-bit packs would not.
    const __m128i low = _mm_packs_epi32(fourBytesAvx(src + i), fourBytesAvx(src + i + 4));
    const __m128i high = _mm_packs_epi32(fourBytesAvx(src + i + 8), fourBytesAvx(src + i + 12));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm_packus_epi16(low, high));
  }
  return i;
}

}  // namespace
#endif

void floatsToBytes(uint8_t* dst, const float* src, size_t count) {
  size_t i = 0;
#if defined(CHANNEL_CONVERTER_AVX)
  // The processor is asked once and the answer kept for later calls.
  static const bool avx = __builtin_cpu_supports("avx");
  if (avx) i = floatsToBytesAvx(dst, src, count);
#endif
  // Finishes what the AVX loop left, or does the whole row without it: of 35 samples 32 are done
  // above and 3 here. Both ways must round alike, or a pixel would depend on its place in the row.
  for (; i < count; ++i) dst[i] = floatToByte(src[i]);
}

void ChannelConverter::convertPixels(uint8_t* dst, int32_t dstPixelStep, int32_t dstStep,
                                     const uint8_t* src, int32_t srcPixelStep, int32_t srcStep,
                                     int32_t count) {
  // The steps are in bytes for both sample types. An override must give the same results as this
  // loop.
  for (int32_t i = 0; i < count; ++i, dst += dstPixelStep, src += srcPixelStep) {
    convertPixel(dst, dstStep, src, srcStep);
  }
}

void ChannelConverter::convertFloatRowToBytes(uint8_t* dst, const float* src, int32_t srcPixelStep, int32_t count) {
  // The bound also guarantees at least 8 pixels a chunk, so the loop below advances.
  assert(m_components <= kMaxRowComponents);
  // A chunk of pixels at a time through convertPixels, so that a
  // converter's own run form serves rows as well.
  constexpr int32_t kChunkFloats = 8 * kMaxRowComponents;
  float pixels[kChunkFloats];
  // Rounded down, so that a chunk's results fit the buffer whatever the component count; the max
  // keeps a count of 0 from dividing by zero.
  const int32_t chunk = kChunkFloats / std::max(m_components, 1);
  const auto floatBytes = static_cast<int32_t>(sizeof(float));
  for (int32_t done = 0; done < count; done += chunk) {
    const int32_t n = std::min(chunk, count - done);
    // Meant for float converters, since the results are read back as floats. The source step
    // arrives in floats and is turned into bytes here.
    convertPixels(reinterpret_cast<uint8_t*>(pixels), m_components * floatBytes, floatBytes,
                  reinterpret_cast<const uint8_t*>(src + ptrdiff_t{done} * srcPixelStep), srcPixelStep * floatBytes,
                  floatBytes, n);
    floatsToBytes(dst + ptrdiff_t{done} * m_components, pixels, size_t(n) * size_t(m_components));
  }
}

void ChannelConverter::convertRun(const RasterView& dst, const RasterView& src, int32_t x0,
                                  int32_t x1) {
  forRun(dst, src, x0, x1, [&](uint8_t* out, const uint8_t* in) {
    convertPixel(out, dst.layout.sampleStep, in, src.layout.sampleStep);
  });
}

void ChannelConverter::convertRect(const RasterView& dst, const RasterView& src, const IntRect& rect) {
  for (int32_t y = rect.y0; y < rect.y1; ++y) {
    RasterView d = dst;
    RasterView s = src;
    // Copies of the views are moved to row y, as convertRun takes no account of rows. The product
    // is formed in 64 bits: a stride of 40000 over 60000 rows is past the int32 range.
    d.data += static_cast<intptr_t>(int64_t{dst.layout.rowStride} * (int64_t{y} - dst.rect.y0));
    s.data += static_cast<intptr_t>(int64_t{src.layout.rowStride} * (int64_t{y} - src.rect.y0));
    convertRun(d, s, rect.x0, rect.x1);
  }
}

void ChannelConverter::encodeGammaPixel(uint8_t* dst, int32_t dstStep, const uint8_t* src,
                                        int32_t srcStep) const {
  // Goes by the number of result components, so it fits pixels in the destination family, not
  // source pixels. With equal steps it may run in place, as a sample is read before it is
  // overwritten.
  for (int32_t k = 0; k < m_components; ++k) {
    if (m_type == SampleType::kByte) {
      dst[k * dstStep] = encodeTable()[src[k * srcStep]];
    } else {
      // A negative sample gives a NaN from the power, and the clamp makes it 0.
      writeF(dst + k * dstStep, clampUnit(powF(readF(src + k * srcStep), kInverseGamma)));
    }
  }
}

void ChannelConverter::decodeGammaPixel(uint8_t* dst, int32_t dstStep, const uint8_t* src,
                                        int32_t srcStep) const {
  for (int32_t k = 0; k < m_components; ++k) {
    if (m_type == SampleType::kByte) {
      dst[k * dstStep] = decodeTable()[src[k * srcStep]];
    } else {
      writeF(dst + k * dstStep, gammaF(readF(src + k * srcStep)));
    }
  }
}

void ChannelConverter::encodeGammaRun(const RasterView& dst, const RasterView& src, int32_t x0,
                                      int32_t x1) const {
  forRun(dst, src, x0, x1, [&](uint8_t* out, const uint8_t* in) {
    encodeGammaPixel(out, dst.layout.sampleStep, in, src.layout.sampleStep);
  });
}

void ChannelConverter::decodeGammaRun(const RasterView& dst, const RasterView& src, int32_t x0,
                                      int32_t x1) const {
  forRun(dst, src, x0, x1, [&](uint8_t* out, const uint8_t* in) {
    decodeGammaPixel(out, dst.layout.sampleStep, in, src.layout.sampleStep);
  });
}

ChannelConverter* createChannelConverter(TransientHeap& heap, SampleType type, int32_t source,
                                         int32_t destination, bool decodeGamma,
                                         const LabRange& range) {
  const bool bytes = type == SampleType::kByte;
  // L*a*b* onto itself is left out on purpose of the test: it matches no later case either and
  // ends in the error below, as do conversions to CMYK from another family.
  if (source == destination && familyComponents(source) != 0 && source != kFamilyLab) {
    int32_t n = familyComponents(source);
    if (bytes) return build<IdentityConverter8>(heap, n, decodeGamma);
    switch (n) {
      case 1:
        return build<IdentityConverterF<1>>(heap, decodeGamma);
      case 3:
        return build<IdentityConverterF<3>>(heap, decodeGamma);
      default:
        return build<IdentityConverterF<4>>(heap, decodeGamma);
    }
  }
  if (destination == kFamilyRgb) {
    switch (source) {
      case kFamilyGray:
        return bytes ? build<GrayToRgbConverter8>(heap, decodeGamma)
                     : build<GrayToRgbConverterF>(heap, decodeGamma);
      case kFamilyCmyk:
        return bytes ? build<CmykToRgbConverter8>(heap, decodeGamma)
                     : build<CmykToRgbConverterF>(heap, decodeGamma);
      case kFamilyLab:
        // The heap appears twice: build allocates the converter in it, and the converter's
        // constructor takes it for the cache.
        return bytes ? build<LabConverter8>(heap, heap, 3, decodeGamma)
                     : build<LabConverterF<3>>(heap, decodeGamma, range);
      default:
        break;
    }
  } else if (destination == kFamilyGray) {
    switch (source) {
      case kFamilyRgb:
        return bytes ? build<RgbToGrayConverter8>(heap, decodeGamma)
                     : build<RgbToGrayConverterF>(heap, decodeGamma);
      case kFamilyCmyk:
        return bytes ? build<CmykToGrayConverter8>(heap, decodeGamma)
                     : build<CmykToGrayConverterF>(heap, decodeGamma);
      case kFamilyLab:
        return bytes ? build<LabConverter8>(heap, heap, 1, decodeGamma)
                     : build<LabConverterF<1>>(heap, decodeGamma, range);
      default:
        break;
    }
  }
  // Reached by the pairs without a converter, such as RGB to CMYK or any unknown family.
  raiseRuntimeError(kUnsupported);
}

}  // namespace quorrin::imaging
