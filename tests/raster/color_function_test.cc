#include "raster/color_function.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "raster/channel_converter.h"
#include "raster/color_space.h"
#include "raster_test_support.h"

namespace quorrin::imaging {
namespace {

using ColorEvaluatorTest = RasterTest;

// Two inputs to an RGB colour: (x, y, x·y).
class ProductFunction final : public ColorFunction {
 public:
  void evaluate(float* out, const float* in) const override {
    out[0] = in[0];
    out[1] = in[1];
    out[2] = in[0] * in[1];
  }
};

// One input t to an RGB colour: (t / 2, 1 - t / 2, 0.5).
class RampFunction final : public ColorFunction {
 public:
  void evaluate(float* out, const float* in) const override {
    out[0] = in[0] / 2;
    out[1] = 1 - in[0] / 2;
    out[2] = 0.5f;
  }
};

// A gray space whose float converter gives RGB: more results than the
// destination has components.
class MismatchedSpace final : public ColorSpace {
 public:
  MismatchedSpace() : ColorSpace(kFamilyGray, 1) {}
  bool sameColorSpace(const ColorSpace&) const override { return false; }
  ChannelConverter* create8BitConverter(TransientHeap&, const ColorSpace&, bool) const override { return nullptr; }
  ChannelConverter* createFloatConverter(TransientHeap& heap, const ColorSpace&, bool) const override {
    return createChannelConverter(heap, SampleType::kFloat, kFamilyGray, kFamilyRgb, false);
  }
};

// `count` pixels of `step` floats, spread over [-0.2, 1.2] with a NaN.
std::vector<float> inputs(int32_t count, int32_t step) {
  std::vector<float> values(size_t(count * step));
  for (size_t i = 0; i < values.size(); ++i) values[i] = float((i * 37) % 101) / 100 * 1.4f - 0.2f;
  values[4] = std::nanf("");
  return values;
}

// A row converted at once equals its pixels converted one by one: with a
// function over more pixels than one chunk of its results, and without one,
// packed or spread out.
TEST_F(ColorEvaluatorTest, RowsEqualTheirPixels) {
  RCPtr<ColorSpace> gray = getDeviceColorSpace(context, kFamilyGray);
  RCPtr<ColorSpace> rgb = getDeviceColorSpace(context, kFamilyRgb);
  RCPtr<ColorSpace> cmyk = getDeviceColorSpace(context, kFamilyCmyk);
  const ProductFunction product;
  struct Case {
    const char* label;
    const ColorFunction* function;
    const ColorSpace* functionSpace;
    const ColorSpace* destination;
    int32_t step;  // floats a pixel's inputs take
    int32_t count;
  };
  const Case cases[] = {
      {"function to RGB", &product, rgb.get(), rgb.get(), 2, 300},
      {"function to gray", &product, rgb.get(), gray.get(), 3, 300},
      {"RGB packed", nullptr, rgb.get(), rgb.get(), 3, 50},
      {"RGB spread", nullptr, rgb.get(), rgb.get(), 5, 50},
      {"CMYK to RGB", nullptr, cmyk.get(), rgb.get(), 4, 50},
      {"gray to RGB", nullptr, gray.get(), rgb.get(), 1, 50},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ColorEvaluator evaluator(heap, c.function, *c.functionSpace, *c.destination);
    const int32_t n = evaluator.outputCount();
    const std::vector<float> in = inputs(c.count, c.step);
    // One byte beyond the row shows a write past its end.
    std::vector<uint8_t> row(size_t(c.count * n) + 1, 77);
    evaluator.convertRowToBytes(row.data(), in.data(), c.step, c.count);
    std::vector<uint8_t> pixels(row.size(), 77);
    for (int32_t i = 0; i < c.count; ++i) evaluator.convertToBytes(&pixels[size_t(i * n)], 1, &in[size_t(i * c.step)]);
    EXPECT_EQ(row, pixels);
  }
  // The chain itself: the function's results through the identity, as
  // bytes one every `stride`.
  ColorEvaluator evaluator(heap, &product, *rgb, *rgb);
  const float point[2] = {0.2f, 0.5f};
  uint8_t spread[5] = {9, 9, 9, 9, 9};
  evaluator.convertToBytes(spread, 2, point);
  EXPECT_EQ(std::vector<uint8_t>(spread, spread + 5), (std::vector<uint8_t>{51, 9, 128, 9, 26}));
}

// Parameters looked up as a row equal their single lookups, inside and
// outside the table's domain.
TEST_F(ColorEvaluatorTest, LookupRowsEqualTheirLookups) {
  RCPtr<ColorSpace> rgb = getDeviceColorSpace(context, kFamilyRgb);
  const RampFunction ramp;
  ColorEvaluator evaluator(heap, &ramp, *rgb, *rgb);
  evaluator.buildTable(0, 2);
  const float t[] = {-1, 0, 0.3f, 1, 1.7f, 2, 5, std::nanf("")};
  constexpr int32_t kCount = int32_t(std::size(t));
  std::vector<uint8_t> row(kCount * 3);
  evaluator.lookupRow(row.data(), t, 1, kCount);
  std::vector<uint8_t> single(row.size());
  for (int32_t i = 0; i < kCount; ++i) evaluator.lookup(&single[size_t(i * 3)], 1, t[i]);
  EXPECT_EQ(row, single);
}

// A table entry is the position in the domain rounded half up and clamped
// to the table; a domain too wide for a float's difference reads the first
// entry. Entries here hold their own index in two bytes.
TEST_F(ColorEvaluatorTest, TableLookupsRoundHalfUpAndClamp) {
  std::vector<uint8_t> data(257 * 2);
  for (int32_t i = 0; i < 257; ++i) {
    data[size_t(2 * i)] = uint8_t(i & 255);
    data[size_t(2 * i + 1)] = uint8_t(i >> 8);
  }
  const auto indexAt = [&](float t0, float t1, float t) {
    const ColorTable table{t0, t1, std::max(t0, t1), std::min(t0, t1), 2, data.data()};
    uint8_t entry[2];
    table.lookup(entry, 1, t);
    return entry[0] + 256 * entry[1];
  };
  const struct {
    float t;
    int want;
  } cases[] = {{-1, 0},        {0, 0},        {0.49f, 0}, {0.5f, 1},  {1.5f, 2},
               {255.49f, 255}, {255.5f, 256}, {256, 256}, {300, 256}, {std::nanf(""), 0}};
  for (const auto& c : cases) EXPECT_EQ(indexAt(0, 256, c.t), c.want) << c.t;
  // A reversed domain counts from t0.
  EXPECT_EQ(indexAt(256, 0, 255.6f), 0);
  EXPECT_EQ(indexAt(256, 0, 255.5f), 1);
  EXPECT_EQ(indexAt(256, 0, 0), 256);
  EXPECT_EQ(indexAt(-3e38f, 3e38f, 0), 0);
  EXPECT_EQ(indexAt(-3e38f, 3e38f, 3e38f), 0);
}

// Without a function a single parameter is the first component, the others
// 0; a converter giving another count of results than the destination's
// components is refused.
TEST_F(ColorEvaluatorTest, ParametersWithoutAFunctionAndMismatchedConverters) {
  RCPtr<ColorSpace> rgb = getDeviceColorSpace(context, kFamilyRgb);
  RCPtr<ColorSpace> gray = getDeviceColorSpace(context, kFamilyGray);
  ColorEvaluator plain(heap, nullptr, *rgb, *rgb);
  uint8_t out[3] = {9, 9, 9};
  plain.evaluateToBytes(out, 1, 0.5f);
  EXPECT_EQ(std::vector<uint8_t>(out, out + 3), (std::vector<uint8_t>{128, 0, 0}));
  const MismatchedSpace mismatched;
  EXPECT_EQ(raisedCode([&] { ColorEvaluator(heap, nullptr, mismatched, *gray); }), kMalformedData);
}

}  // namespace
}  // namespace quorrin::imaging
