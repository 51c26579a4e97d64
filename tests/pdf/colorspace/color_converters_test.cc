#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "../store/pdf_test_support.h"
#include "pdf/colorspace/color_space_parser.h"
#include "pdf/colorspace/color_to_bytes.h"
#include "pdf/functions/function.h"
#include "raster/channel_converter.h"
#include "runtime/transient_heap.h"

namespace quorrin::pdf::render {
namespace {

using store::testing::PdfBuilder;

class ColorConvertersTest : public store::testing::StoreTestBase {
 protected:
  // The colour space of `text` (object 1 of a new file).
  RCPtr<imaging::ColorSpace> space(const std::string& text) {
    PdfBuilder pdf;
    pdf.object(1, text);
    open(pdf.classic(""));
    ColorSpaceRef result;
    colorSpaceFromObject(result, context, get(1), nullptr);
    return result.space;
  }
  RCPtr<imaging::ColorSpace> device(int32_t family) {
    return imaging::getDeviceColorSpace(context, family);
  }
  // One sample through the byte converter of `from` to `to`.
  std::vector<int> bytes(const imaging::ColorSpace& from, const imaging::ColorSpace& to,
                         std::vector<uint8_t> input) {
    imaging::ChannelConverter* converter = from.create8BitConverter(heap, to, false);
    std::vector<uint8_t> out(static_cast<size_t>(converter->components()));
    converter->convertPixel(out.data(), 1, input.data(), 1);
    return {out.begin(), out.end()};
  }
  std::vector<float> floats(const imaging::ColorSpace& from, const imaging::ColorSpace& to,
                            std::vector<float> input) {
    imaging::ChannelConverter* converter = from.createFloatConverter(heap, to, false);
    std::vector<float> out(static_cast<size_t>(converter->components()));
    converter->convertPixel(reinterpret_cast<uint8_t*>(out.data()), 4,
                            reinterpret_cast<const uint8_t*>(input.data()), 4);
    return out;
  }

  TransientHeap heap{context, 4096, 1024};
};

TEST_F(ColorConvertersTest, IndexedLooksUpConvertedPalette) {
  RCPtr<imaging::ColorSpace> indexed = space("[/Indexed /DeviceRGB 1 <FF000000FF00>]");
  RCPtr<imaging::ColorSpace> rgb = device(imaging::kFamilyRgb);
  RCPtr<imaging::ColorSpace> gray = device(imaging::kFamilyGray);
  struct ByteCase {
    uint8_t index;
    std::vector<int> rgb;
  };
  for (const ByteCase& c : {ByteCase{0, {255, 0, 0}}, ByteCase{1, {0, 255, 0}}, ByteCase{200, {0, 255, 0}}}) {
    SCOPED_TRACE(int{c.index});
    EXPECT_EQ(bytes(*indexed, *rgb, {c.index}), c.rgb);
  }
  EXPECT_EQ(bytes(*indexed, *gray, {1}), bytes(*rgb, *gray, {0, 255, 0}));
  struct FloatCase {
    float index;
    float green;
  };
  const FloatCase floatCases[] = {{0.99f, 0}, {-3.0f, 0}, {7.5f, 1}, {1e10f, 1},
                                  {std::numeric_limits<float>::quiet_NaN(), 0}, {1.0f, 1}};
  for (const FloatCase& c : floatCases) {
    SCOPED_TRACE(c.index);
    EXPECT_EQ(floats(*indexed, *rgb, {c.index}), (std::vector<float>{1 - c.green, c.green, 0}));
  }
}

TEST_F(ColorConvertersTest, IndexedLabPaletteSpansTheLabRanges) {
  // L* 100 with a* and b* at the middle of their ranges is white.
  RCPtr<imaging::ColorSpace> indexed =
      space("[/Indexed [/Lab << /Range [-100 100 -100 100] >>] 0 <FF8080>]");
  std::vector<float> white = floats(*indexed, *device(imaging::kFamilyRgb), {0});
  for (float v : white) EXPECT_NEAR(v, 1.0f, 0.01f);
}

TEST_F(ColorConvertersTest, SeparationRunsTheTintTransform) {
  RCPtr<imaging::ColorSpace> rgb = device(imaging::kFamilyRgb);
  RCPtr<imaging::ColorSpace> cyan =
      space("[/Separation /Spot /DeviceCMYK << /FunctionType 2 /Domain [0 1] /N 1 /C0 [0 0 0 0] /C1 [1 0 0 0] >>]");
  EXPECT_EQ(bytes(*cyan, *rgb, {255}), (std::vector<int>{0, 255, 255}));
  EXPECT_EQ(bytes(*cyan, *rgb, {0}), (std::vector<int>{255, 255, 255}));
  EXPECT_EQ(floats(*cyan, *rgb, {1.0f}), (std::vector<float>{0, 1, 1}));

  RCPtr<imaging::ColorSpace> identity = space("[/DeviceN [/A /B /C] /DeviceRGB /Identity]");
  EXPECT_EQ(bytes(*identity, *rgb, {10, 20, 30}), (std::vector<int>{10, 20, 30}));
}

TEST_F(ColorConvertersTest, AllColorantPaintsEveryComponent) {
  RCPtr<imaging::ColorSpace> all = space("[/Separation /All /DeviceCMYK 0]");
  RCPtr<imaging::ColorSpace> rgb = device(imaging::kFamilyRgb);
  RCPtr<imaging::ColorSpace> cmyk = device(imaging::kFamilyCmyk);
  EXPECT_EQ(bytes(*all, *rgb, {255}), (std::vector<int>{0, 0, 0}));
  EXPECT_EQ(bytes(*all, *rgb, {64}), (std::vector<int>{191, 191, 191}));
  EXPECT_EQ(bytes(*all, *cmyk, {64}), (std::vector<int>{64, 64, 64, 64}));
  EXPECT_EQ(floats(*all, *rgb, {-0.5f}), (std::vector<float>{1, 1, 1}));
  EXPECT_EQ(floats(*all, *rgb, {0.25f}), (std::vector<float>{0.75f, 0.75f, 0.75f}));
  EXPECT_EQ(floats(*all, *cmyk, {3.0f}), (std::vector<float>{1, 1, 1, 1}));
}

TEST_F(ColorConvertersTest, ColorToBytesQuantisesHalfUp) {
  RCPtr<imaging::ColorSpace> gray = device(imaging::kFamilyGray);
  ColorToBytes converter(heap, *gray, *gray, nullptr);
  struct Case {
    float value;
    int byte;
  };
  const Case cases[] = {{0.5f, 128}, {0.498f, 127}, {0.998f, 254}, {1.2f, 255}, {-0.1f, 0}, {1.0f, 255}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    uint8_t out = 0;
    converter.convert(&out, 1, &c.value);
    EXPECT_EQ(int{out}, c.byte);
  }
}

TEST_F(ColorConvertersTest, RampsAreResampledFromTheRampBefore) {
  PdfBuilder pdf;
  pdf.object(1, "<< /FunctionType 2 /Domain [0 1] /N 2 >>");
  open(pdf.classic(""));
  RCPtr<Function> square = createFunction(context, get(1));
  RCPtr<imaging::ColorSpace> gray = device(imaging::kFamilyGray);
  ColorToBytes converter(heap, *gray, *gray, square.get());
  converter.buildRamp(0, 1);
  const imaging::ColorTable* first = converter.ramp();
  for (int k : {0, 64, 128, 256}) {
    SCOPED_TRACE(k);
    EXPECT_EQ(int{first->data[k]}, int{unitToByte(std::pow(k / 256.0, 2))});
  }
  // A sub-range takes its entries from the first ramp; a wider range
  // repeats the first ramp's ends beyond it.
  converter.buildRamp(0.5f, 0.75f);
  EXPECT_EQ(converter.ramp()->data[0], first->data[128]);
  EXPECT_EQ(converter.ramp()->data[256], first->data[192]);
  converter.buildRamp(-1, 2);
  EXPECT_EQ(converter.ramp()->data[0], first->data[128]);  // 0.5 in the ramp before
}

}  // namespace
}  // namespace quorrin::pdf::render
