/*
 * Checks colour conversion from single samples up to a pipeline stage. Byte converters are
 * compared with numbers printed by an external script, while row conversions are compared with the
 * same pixels converted singly, so the single-pixel path serves as the model for the row path.
 * Other tests pin clamping, rounding, Lab ranges, refused family pairs and the sharing of device
 * spaces. The last test runs a conversion between a source and a surface and then reads a
 * converted constant directly.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "raster/channel_converter.h"
#include "raster/color_space.h"
#include "raster/pixel_stages.h"
#include "raster/raster_pipeline.h"
#include "raster/surface.h"
#include "raster_test_support.h"

namespace quorrin::imaging {
namespace {

using RasterColorTest = RasterTest;

// Lines of numbers printed by the reference script for `mode`.
std::vector<std::vector<int>> oracle(const char* mode) {
  // The data directory macro must be a string literal, because it is joined to its neighbours at
  // compile time. Running this needs python3 on the path.
  std::string command = std::string("python3 " BOOKENGINE_TEST_DATA "/raster/color_oracle.py ") + mode;
  std::vector<std::vector<int>> rows;
  FILE* pipe = popen(command.c_str(), "r");
  // A failed start gives an empty list, which the caller must reject, or its loop over the rows
  // would pass without checking anything.
  if (pipe == nullptr) return rows;
  // A line and its newline must fit in 255 characters; fgets would return a longer one in pieces,
  // each becoming a row of its own.
  char line[256];
  while (std::fgets(line, sizeof line, pipe) != nullptr) {
    std::vector<int> row;
    // strtok cuts the buffer in place, so "10 20 30\n" becomes {10, 20, 30} and the text is gone
    // afterwards.
    for (char* p = std::strtok(line, " \n"); p != nullptr; p = std::strtok(nullptr, " \n")) row.push_back(std::atoi(p));
    rows.push_back(row);
  }
  pclose(pipe);
  return rows;
}

// An output row of the script holds `inputs` source samples followed by the expected results, so
// result k sits at index inputs + k.
struct OracleCase {
  const char* mode;
  int32_t source;
  int32_t destination;
  int inputs;
  int tolerance;  // bytes
};

TEST_F(RasterColorTest, ByteConvertersMatchTheReference) {
  const OracleCase cases[] = {
      {"cmyk-rgb", kFamilyCmyk, kFamilyRgb, 4, 0},
      {"cmyk-gray", kFamilyCmyk, kFamilyGray, 4, 0},
      {"rgb-gray", kFamilyRgb, kFamilyGray, 3, 1},
      {"lab-rgb", kFamilyLab, kFamilyRgb, 3, 1},
      {"lab-gray", kFamilyLab, kFamilyGray, 3, 1},
  };
  for (const OracleCase& c : cases) {
    SCOPED_TRACE(c.mode);
    ChannelConverter* converter = createChannelConverter(heap, SampleType::kByte, c.source, c.destination, false);
    std::vector<std::vector<int>> rows = oracle(c.mode);
    // Guards against a script that did not run or stopped early, since the loops below accept an
    // empty list.
    ASSERT_GT(rows.size(), 100u);
    for (int pass = 0; pass < 2; ++pass) {  // the second pass meets the Lab cache
      for (const std::vector<int>& row : rows) {
        // Four bytes fit the widest source, CMYK; three-component sources leave the last one unset
        // and unread.
        uint8_t in[4];
        for (int i = 0; i < c.inputs; ++i) in[i] = static_cast<uint8_t>(row[static_cast<size_t>(i)]);
        uint8_t out[3] = {0, 0, 0};
        converter->convertPixel(out, 1, in, 1);
        for (int k = 0; k < converter->components(); ++k) {
          int want = row[static_cast<size_t>(c.inputs + k)];
          ASSERT_NEAR(out[k], want, c.tolerance) << "input " << row[0] << " " << row[1] << " " << row[2];
        }
      }
    }
  }
}

// A row of byte pixels converted at once equals its pixels converted one
// by one, packed or spread out, with and without the gamma decode.
TEST_F(RasterColorTest, ByteRowsEqualTheirPixels) {
  struct Case {
    int32_t source;
    int32_t destination;
    bool gamma;
  };
  const Case cases[] = {{kFamilyGray, kFamilyGray, false}, {kFamilyRgb, kFamilyRgb, false},
                        {kFamilyRgb, kFamilyRgb, true},    {kFamilyCmyk, kFamilyCmyk, false},
                        {kFamilyGray, kFamilyRgb, false},  {kFamilyCmyk, kFamilyRgb, false}};
  // 37 is odd, so a row form that takes pixels in groups of 4, 8 or 16 would also have to handle a
  // remainder.
  constexpr int32_t kCount = 37;
  for (const Case& c : cases) {
    for (const int32_t spread : {0, 1}) {
      SCOPED_TRACE(testing::Message() << c.source << " to " << c.destination << " gamma " << c.gamma << " spread "
                                      << spread);
      ChannelConverter* converter = createChannelConverter(heap, SampleType::kByte, c.source, c.destination, c.gamma);
      // With spread 1 a spare byte follows the samples of a pixel on both sides; RGB to RGB then
      // steps by 4 instead of 3.
      const int32_t inStep = familyComponents(c.source) + spread;
      const int32_t outStep = converter->components() + spread;
      std::vector<uint8_t> in(size_t(kCount * inStep));
      // The product wraps modulo 256, giving 7, 60, 113, 166, 219, 16 and so on. As 53 is odd, no
      // value repeats within 256 bytes.
      for (size_t i = 0; i < in.size(); ++i) in[i] = uint8_t(i * 53 + 7);
      std::vector<uint8_t> row(size_t(kCount * outStep), 0);
      // Both buffers start at zero and are compared whole, gaps included, so a nonzero byte
      // written into a gap by just one of the paths shows up.
      std::vector<uint8_t> pixels = row;
      converter->convertPixels(row.data(), outStep, 1, in.data(), inStep, 1, kCount);
      for (int32_t i = 0; i < kCount; ++i) {
        converter->convertPixel(pixels.data() + i * outStep, 1, in.data() + i * inStep, 1);
      }
      EXPECT_EQ(row, pixels);
    }
  }
}

// convertPixel takes byte pointers and byte steps whatever the sample type, hence the casts and
// the 4 for a float. The input must hold as many samples as the source family has, and k must be a
// result the converter writes.
float convertF(ChannelConverter& converter, std::vector<float> in, int k) {
  float out[4] = {};
  converter.convertPixel(reinterpret_cast<uint8_t*>(out), 4, reinterpret_cast<const uint8_t*>(in.data()), 4);
  return out[k];
}

TEST_F(RasterColorTest, EdgeValues) {
  auto* rgbGray = createChannelConverter(heap, SampleType::kFloat, kFamilyRgb, kFamilyGray, false);
  // The weights are 0.3, 0.59 and 0.11: 0.06 + 0.236 + 0.066 = 0.362.
  EXPECT_FLOAT_EQ(convertF(*rgbGray, {0.2f, 0.4f, 0.6f}, 0), 0.362000008f);
  // With gamma, samples are raised to the power 2.2 before they are weighted, not after.
  auto* rgbGrayGamma = createChannelConverter(heap, SampleType::kFloat, kFamilyRgb, kFamilyGray, true);
  EXPECT_NEAR(convertF(*rgbGrayGamma, {0.2f, 0.4f, 0.6f}, 0),
              0.3 * std::pow(0.2, 2.2) + 0.59 * std::pow(0.4, 2.2) + 0.11 * std::pow(0.6, 2.2), 1e-5);
  auto* cmykRgb = createChannelConverter(heap, SampleType::kFloat, kFamilyCmyk, kFamilyRgb, false);
  // Black is added to each ink before the subtraction from 1. Red has 0.5 + 0.6 = 1.1, which
  // clamps to 0, and green has 1 - 0.6 = 0.4.
  EXPECT_EQ(convertF(*cmykRgb, {0.5f, 0, 0, 0.6f}, 0), 0);
  EXPECT_NEAR(convertF(*cmykRgb, {0.5f, 0, 0, 0.6f}, 1), 0.4f, 1e-6);

  auto* cmyk8 = createChannelConverter(heap, SampleType::kByte, kFamilyCmyk, kFamilyRgb, false);
  // The byte form follows the same rule: 100 + 200 passes 255, so red is 0, while green and blue
  // are 255 - 200 = 55.
  uint8_t in[4] = {100, 0, 0, 200};
  uint8_t out[3];
  cmyk8->convertPixel(out, 1, in, 1);
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(out[1], 55);
  EXPECT_EQ(out[2], 55);
  auto* cmykGray8 = createChannelConverter(heap, SampleType::kByte, kFamilyCmyk, kFamilyGray, false);
  // Pure red and pure cyan in CMYK inks. Their grays, 127 and 128, differ from what the RGB
  // weights would give, about 76.5 and 178.5, so this conversion cannot be replaced by going
  // through RGB and then to gray.
  uint8_t red[4] = {0, 255, 255, 0};
  uint8_t cyan[4] = {255, 0, 0, 0};
  cmykGray8->convertPixel(out, 1, red, 1);
  EXPECT_EQ(out[0], 127);
  cmykGray8->convertPixel(out, 1, cyan, 1);
  EXPECT_EQ(out[0], 128);

  // The float identity clamps; the byte gamma rounds half up.
  auto* identity = createChannelConverter(heap, SampleType::kFloat, kFamilyRgb, kFamilyRgb, false);
  EXPECT_EQ(convertF(*identity, {-1, 0.5f, 2}, 0), 0);
  EXPECT_EQ(convertF(*identity, {-1, 0.5f, 2}, 2), 1);
  EXPECT_EQ(gammaDecodeByte(128), static_cast<uint8_t>(std::floor(255 * std::pow(128 / 255.0, 2.2f) + 0.5)));
}

// floatToByte clamps (NaN to 0) and rounds half up.
TEST_F(RasterColorTest, FloatsBecomeBytes) {
  struct Case {
    float value;
    uint8_t want;
  };
  // 0.0019 × 255 is 0.48 and rounds to 0, 0.0020 × 255 is 0.51 and rounds to 1, and 0.5 × 255 is
  // 127.5, which goes up to 128.
  const Case cases[] = {
      {std::nanf(""), 0}, {-INFINITY, 0},       {-1, 0},         {-0.0f, 0},  {0, 0},
      {0.0019f, 0},       {0.0020f, 1},         {0.2f, 51},      {0.5f, 128}, {1, 255},
      {1.0001f, 255},     {3.4028235e38f, 255}, {INFINITY, 255},
  };
  for (const Case& c : cases) EXPECT_EQ(floatToByte(c.value), c.want) << c.value;
}

// floatsToBytes gives floatToByte's byte for every sample, at every
// position of a row and every row length: the floats on each side of each
// rounding boundary (k - 0.5) / 255, then the edge values.
TEST_F(RasterColorTest, FloatRowsBecomeTheSameBytes) {
  std::vector<float> samples;
  for (int k = 0; k <= 256; ++k) {
    // The boundary is worked out in double and then rounded to float, so it may land on either
    // side of the true value; testing both neighbours covers the switch between bytes. k = 0 and k
    // = 256 lie outside [0, 1] and exercise the clamps.
    const float boundary = float((k - 0.5) / 255);
    for (const float v : {std::nextafter(boundary, -INFINITY), boundary, std::nextafter(boundary, INFINITY)}) {
      samples.push_back(v);
    }
  }
  for (const float v : {std::nanf(""), -INFINITY, INFINITY, -0.0f, 1e-30f, -1e-30f, 3.4028235e38f, -3.4028235e38f}) {
    samples.push_back(v);
  }
  // The starts shift the input against any alignment, and the counts from 0 to 40 cover an empty
  // row, short rows and remainders after whole groups.
  for (const size_t start : {size_t{0}, size_t{1}, size_t{7}}) {
    for (size_t count = 0; count <= 40; ++count) {
      const size_t n = std::min(count, samples.size() - start);
      // The extra byte holds 77 and must survive, even when n is 0.
      std::vector<uint8_t> row(n + 1, 77);
      floatsToBytes(row.data(), samples.data() + start, n);
      for (size_t i = 0; i < n; ++i) ASSERT_EQ(row[i], floatToByte(samples[start + i])) << samples[start + i];
      EXPECT_EQ(row[n], 77);
    }
  }
  std::vector<uint8_t> all(samples.size());
  floatsToBytes(all.data(), samples.data(), samples.size());
  for (size_t i = 0; i < samples.size(); ++i) ASSERT_EQ(all[i], floatToByte(samples[i])) << samples[i];
}

// A float converter that keeps the base's row form: an RGB pixel's samples
// in reverse order.
class ReversingConverter final : public ChannelConverter {
 public:
  // Only convertPixel is overridden, so convertFloatRowToBytes runs the base class's version.
  ReversingConverter() : ChannelConverter(SampleType::kFloat, 3, false) {}
  void convertPixel(uint8_t* dst, int32_t dstStep, const uint8_t* src, int32_t srcStep) override {
    float in[3];
    // The three samples are read before the first is written, so the reversal also works in place.
    // memcpy makes no demand on the alignment of the byte pointers.
    for (int k = 0; k < 3; ++k) std::memcpy(&in[k], src + k * srcStep, sizeof(float));
    for (int k = 0; k < 3; ++k) std::memcpy(dst + k * dstStep, &in[2 - k], sizeof(float));
  }
};

// Float samples of `count` pixels of `sources` samples, `step` floats apart:
// edge values first (NaN, infinities, the ends of [0, 1], rounding
// boundaries), then a spread around [0, 1], scaled for L*a*b* sources.
std::vector<float> floatSamples(int32_t count, int32_t sources, int32_t step, bool lab) {
  const float edges[] = {std::nanf(""), -INFINITY, INFINITY, -0.0f, 0, 1, 0.5f / 255, 1.5f / 255, 0.5f, -0.25f, 1.25f};
  // Gaps between spread-out pixels hold -7, a value outside the generated range for RGB, gray and
  // CMYK samples.
  std::vector<float> samples(size_t(count * step), -7);
  uint32_t seed = 12345;
  for (int32_t i = 0; i < count; ++i) {
    for (int32_t k = 0; k < sources; ++k) {
      const size_t at = size_t(i * step + k);
      // A fixed seed and wrapping 32-bit arithmetic give the same samples on each run.
      seed = seed * 1103515245u + 12345u;
      // The top 24 bits of the seed divided by 2^24 give a fraction in [0, 1), which is stretched
      // to about -0.2 to 1.2 so that both clamps are met.
      const float unit = i * sources + k < int32_t(std::size(edges)) ? edges[i * sources + k]
                                                                     : float(seed >> 8) / float(1 << 24) * 1.4f - 0.2f;
      // For Lab, the first sample becomes L* from about -20 to 120 and the others a* and b* from
      // about -210 to 210, past the default range at both ends; 0.5 maps to 0.
      samples[at] = !lab ? unit : k == 0 ? unit * 100 : unit * 300 - 150;
    }
  }
  return samples;
}

// A row of float pixels converted to bytes at once equals its pixels
// converted one by one then quantised, packed or spread out, with and
// without the gamma decode, for every float converter and the base's form.
TEST_F(RasterColorTest, FloatRowsEqualTheirPixels) {
  struct Case {
    int32_t source;
    int32_t destination;
  };
  const Case cases[] = {{kFamilyGray, kFamilyGray}, {kFamilyRgb, kFamilyRgb},   {kFamilyCmyk, kFamilyCmyk},
                        {kFamilyGray, kFamilyRgb},  {kFamilyCmyk, kFamilyRgb},  {kFamilyLab, kFamilyRgb},
                        {kFamilyRgb, kFamilyGray},  {kFamilyCmyk, kFamilyGray}, {kFamilyLab, kFamilyGray}};
  struct Tested {
    ChannelConverter* converter;
    int32_t sources;
    bool lab;
    std::string label;
  };
  // The list below keeps a plain pointer to this object, so it must be declared first and outlive
  // the list.
  ReversingConverter reversing;
  std::vector<Tested> tested{{&reversing, 3, false, "the base's form"}};
  for (const Case& c : cases) {
    for (const bool gamma : {false, true}) {
      tested.push_back({createChannelConverter(heap, SampleType::kFloat, c.source, c.destination, gamma),
                        familyComponents(c.source), c.source == kFamilyLab,
                        std::to_string(c.source) + " to " + std::to_string(c.destination) + (gamma ? " gamma" : "")});
    }
  }
  // Enough pixels for the row forms that work in chunks to take several.
  constexpr int32_t kCount = 301;
  for (const Tested& t : tested) {
    for (const int32_t spread : {0, 2}) {
      SCOPED_TRACE(t.label + " spread " + std::to_string(spread));
      const int32_t step = t.sources + spread;
      const int32_t n = t.converter->components();
      const std::vector<float> in = floatSamples(kCount, t.sources, step, t.lab);
      // One byte beyond the row shows a write past its end.
      std::vector<uint8_t> row(size_t(kCount * n) + 1, 77);
      // Only the input takes a step. The bytes come out packed, n to a pixel, so CMYK to gray
      // reads four floats and writes one byte.
      t.converter->convertFloatRowToBytes(row.data(), in.data(), step, kCount);
      std::vector<uint8_t> pixels(row.size(), 77);
      for (int32_t i = 0; i < kCount; ++i) {
        float out[4];
        t.converter->convertPixel(reinterpret_cast<uint8_t*>(out), sizeof(float),
                                  reinterpret_cast<const uint8_t*>(&in[size_t(i * step)]), sizeof(float));
        // Quantising with floatToByte makes the comparison exact, so a row form may not differ by
        // even one byte step. A NaN result becomes 0 on this side.
        for (int32_t k = 0; k < n; ++k) pixels[size_t(i * n + k)] = floatToByte(out[k]);
      }
      EXPECT_EQ(row, pixels);
    }
  }
}

TEST_F(RasterColorTest, LabRangesAndTheCache) {
  // Default float range: a* = -128 and 127 reach the ends unchanged.
  auto* lab = createChannelConverter(heap, SampleType::kFloat, kFamilyLab, kFamilyRgb, false);
  auto* lab8 = createChannelConverter(heap, SampleType::kByte, kFamilyLab, kFamilyRgb, false);
  for (float a : {-128.0f, 127.0f}) {
    // Bytes store a* and b* with 128 added: -128 becomes 0, 127 becomes 255, and the last 128
    // means b* = 0. L* 128 stands for 128 / 255 × 100, about 50.2.
    uint8_t bytes[3] = {128, static_cast<uint8_t>(a + 128), 128};
    uint8_t want[3];
    lab8->convertPixel(want, 1, bytes, 1);
    for (int k = 0; k < 3; ++k) {
      EXPECT_NEAR(convertF(*lab, {128 / 255.0f * 100, a, 0}, k) * 255, want[k], 1.0) << a;
    }
    // Outside the range clamps to its end.
    EXPECT_EQ(convertF(*lab, {50, a * 3, 0}, 0), convertF(*lab, {50, a, 0}, 0));
  }
  // Lab (0, 0, 0) is converted, not served from the preset cache entry.
  uint8_t zero[3] = {0, 0, 0};
  // The 9s are neither 0 nor a likely result, so a converter that wrote nothing would fail the
  // check.
  uint8_t out[3] = {9, 9, 9};
  lab8->convertPixel(out, 1, zero, 1);
  EXPECT_EQ(out[0], 0);
  // A zero-width or non-finite range falls back to the default range: no NaN.
  EXPECT_EQ(validLabRange(LabRange{5, 5, -1, 1}).aMin, -128);
  EXPECT_EQ(validLabRange(LabRange{0, NAN, -1, 1}).aMax, 127);
  // A range with finite, distinct ends is kept as given.
  EXPECT_EQ(validLabRange(LabRange{-10, 10, -20, 20}).bMax, 20);
  auto* flat = createChannelConverter(heap, SampleType::kFloat, kFamilyLab, kFamilyRgb, false, LabRange{0, 0, 0, 0});
  for (int k = 0; k < 3; ++k) EXPECT_FALSE(std::isnan(convertF(*flat, {50, 0, 0}, k)));
}

TEST_F(RasterColorTest, UnsupportedPairsRaiseCode5) {
  // CMYK is no destination for RGB or gray sources, although CMYK to CMYK is accepted elsewhere in
  // these tests. Lab cannot be a destination even for itself.
  const int32_t pairs[][2] = {{kFamilyRgb, kFamilyCmyk}, {kFamilyGray, kFamilyCmyk}, {kFamilyLab, kFamilyLab},
                              {4, kFamilyRgb}, {kFamilyRgb, 3}};
  for (const auto& p : pairs) {
    EXPECT_EQ(raisedCode([&] { (void)createChannelConverter(heap, SampleType::kByte, p[0], p[1], false); }), kUnsupported)
        << p[0] << "->" << p[1];
  }
}

TEST_F(RasterColorTest, DeviceSpacesAreCachedPerContext) {
  RCPtr<ColorSpace> first = getDeviceColorSpace(context, kFamilyRgb);
  RCPtr<ColorSpace> second = getDeviceColorSpace(context, kFamilyRgb);
  EXPECT_EQ(first.get(), second.get());
  EXPECT_EQ(first->refCount(), 3u);  // the cache and two results
  EXPECT_FALSE(first->isCmyk());
  EXPECT_TRUE(getDeviceColorSpace(context, kFamilyCmyk)->isCmyk());

  RCPtr<ColorSpace> labA = getDeviceColorSpace(context, kFamilyLab);
  RCPtr<ColorSpace> labB = getDeviceColorSpace(context, kFamilyLab);
  // Lab spaces are created anew for each request, so equality must be asked through sameColorSpace
  // and not by comparing pointers.
  EXPECT_NE(labA.get(), labB.get());
  EXPECT_EQ(labA->components(), 3);
  EXPECT_TRUE(labA->sameColorSpace(*labB));
  RCPtr<ColorSpace> gray = getDeviceColorSpace(context, kFamilyGray);
  // A space built outside the cache still equals the cached one.
  DeviceColorSpace freshGray(kFamilyGray);
  EXPECT_TRUE(gray->sameColorSpace(freshGray));

  // An unknown family yields a space with no components instead of an error; the error is raised
  // once a converter is requested.
  RCPtr<ColorSpace> odd = getDeviceColorSpace(context, 4);
  EXPECT_EQ(odd->components(), 0);
  EXPECT_EQ(raisedCode([&] { (void)odd->create8BitConverter(heap, *first, false); }), kUnsupported);
}

// A space with parameters: answers its own queries and carries an extension.
class ParameterisedSpace final : public ColorSpace {
 public:
  // Both converter methods return null, so this class serves for queries only and cannot take part
  // in a conversion.
  explicit ParameterisedSpace(int32_t extension) : ColorSpace(kFamilyRgb, 3) { m_extension = extension; }
  bool sameColorSpace(const ColorSpace&) const override { return false; }
  int32_t integerQuery() const override { return 7; }
  ChannelConverter* create8BitConverter(TransientHeap&, const ColorSpace&, bool) const override { return nullptr; }
  ChannelConverter* createFloatConverter(TransientHeap&, const ColorSpace&, bool) const override { return nullptr; }
};

TEST_F(RasterColorTest, ParameterBlockAndIntegerQueries) {
  struct Case {
    int32_t family;
    int32_t components;
  };
  for (Case c : {Case{kFamilyGray, 1}, Case{kFamilyRgb, 3}, Case{kFamilyCmyk, 4}, Case{kFamilyLab, 3}, Case{4, 0}}) {
    RCPtr<ColorSpace> space = getDeviceColorSpace(context, c.family);
    EXPECT_EQ(space->components(), c.components) << c.family;
    EXPECT_EQ(space->extension(), 0) << c.family;
    // Device spaces answer 56 themselves: with extension 0 the base's rule would give 52.
    EXPECT_EQ(space->parameterBlock(), 56) << c.family;
    EXPECT_EQ(space->integerQuery(), 0) << c.family;
    EXPECT_EQ(space->secondIntegerQuery(), 0) << c.family;
  }
  // The base's own answers: the extension plus 52, queries left to the space.
  for (int32_t extension : {0, 12, -4}) {
    ParameterisedSpace space(extension);
    const ColorSpace& base = space;
    EXPECT_EQ(base.parameterBlock(), extension + 52) << extension;
    EXPECT_EQ(base.integerQuery(), 7);
    EXPECT_EQ(base.secondIntegerQuery(), 0);
  }
}

TEST_F(RasterColorTest, ConversionStageInAPipeline) {
  RCPtr<ColorSpace> gray = getDeviceColorSpace(context, kFamilyGray);
  RCPtr<ColorSpace> rgb = getDeviceColorSpace(context, kFamilyRgb);
  // A gray gradient row through a gray-to-RGB conversion into RGBA.
  std::vector<uint8_t> grayRow(6);
  for (int i = 0; i < 6; ++i) grayRow[static_cast<size_t>(i)] = static_cast<uint8_t>(40 * i);
  // The view holds a single row while the area has two, and the checks below expect the same
  // values in both.
  RasterView grayView{grayRow.data(), IntRect{0, 0, 6, 1}, PixelLayout{-1, 0, 0, 1, 0, 0}};
  RasterPlanesStage source(PlaneTriple{nullptr, nullptr, &grayView});
  const IntRect area{0, 0, 6, 2};
  PixelStage& converted = insertColorConversion(heap, source, area, *gray, *rgb);
  ASSERT_NE(&converted, &source);
  // Equal spaces need no conversion, so the source itself comes back and no stage is added.
  EXPECT_EQ(&insertColorConversion(heap, source, area, *rgb, *rgb), &source);
  std::vector<uint8_t> pixels(6 * 4 * 2, 0);
  // 24 is the bytes of a row, six pixels of four bytes; the buffer must hold two such rows.
  Surface surface(context, kFormatBGRA, pixels.data(), 24, RasterBounds{0, 0, 0, 2, 0, 6}, false, false);
  RasterPipeline::run(context, area, surface.planes(), nullptr, converted);
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 6; ++x) {
      const uint8_t* p = &pixels[static_cast<size_t>(y * 24 + x * 4)];
      // Gray gives three equal channels, so these checks do not depend on the channel order of the
      // surface.
      EXPECT_EQ(p[0], 40 * x);
      EXPECT_EQ(p[1], 40 * x);
      EXPECT_EQ(p[2], 40 * x);
      EXPECT_EQ(p[3], 255);  // absent source alpha reads as full
    }
  }
  // The stage reports the kind its source reported, here a converted constant
  // for a constant source; a source kind without colour passes through.
  const uint8_t cmyk[4] = {0, 255, 255, 0};
  // No cyan, full magenta, full yellow and no black make red: 255 - 0 = 255 for the first result
  // and 255 - 255 = 0 for the second.
  SolidColorSource red(cmyk, 4, 200);
  RCPtr<ColorSpace> cmykSpace = getDeviceColorSpace(context, kFamilyCmyk);
  PixelStage& toRgb = insertColorConversion(heap, red, area, *cmykSpace, *rgb);
  EXPECT_EQ(toRgb.run(0, 6), 6);
  const CursorTriple& out = toRgb.currentTriple();
  // The alpha cursor is the source's own, handed on without conversion; only the colour is
  // replaced.
  EXPECT_EQ(out.alpha, red.outputs[0].alpha);
  ASSERT_NE(out.colour, nullptr);
  EXPECT_EQ(out.colour->pixel(3)[0], 255);
  EXPECT_EQ(out.colour->pixel(3)[1], 0);
}

}  // namespace
}  // namespace quorrin::imaging
