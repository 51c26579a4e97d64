/*
 * Checks how colours are converted from Indexed, Lab, Separation and DeviceN spaces to device
 * spaces, as bytes and as floats, one pixel at a time and in rows. The spaces are written as PDF
 * text, opened through the store and parsed from object 1; the space then creates a converter for
 * a chosen target space. Rows are compared with single pixels, and failing tint transforms must
 * raise without disturbing later conversions. The last tests drive ColorToBytes directly,
 * including the ramps it builds one from another.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "../store/pdf_test_support.h"
#include "pdf/colorspace/color_space_parser.h"
#include "pdf/colorspace/color_to_bytes.h"
#include "pdf/functions/function_object.h"
#include "raster/channel_converter.h"
#include "runtime/transient_heap.h"

namespace quorrin::pdf::render {
namespace {

using quorrin::testing::raisedCode;
using store::testing::PdfBuilder;

class ColorConvertersTest : public store::testing::StoreTestBase {
 protected:
  // The colour space of `text` (object 1 of a new file).
  RCPtr<imaging::ColorSpace> space(const std::string& text) {
    PdfBuilder pdf;
    pdf.object(1, text);
    open(pdf.classic(""));
    ColorSpaceRef result;
    // The null argument is the resource dictionary, so the texts given here must not depend on
    // named resources.
    colorSpaceFromObject(result, context, get(1), nullptr);
    return result.space;
  }
  // The colour space of `text` (object 1), whose tint transform is object 2:
  // a calculator function of `domain`, `range` and `program`.
  RCPtr<imaging::ColorSpace> tintSpace(const std::string& text, const std::string& domain, const std::string& range,
                                       const std::string& program) {
    // Object 1 has to refer to the transform as 2 0 R. The stream length is taken from the
    // program, so programs can be changed freely.
    PdfBuilder pdf;
    pdf.object(1, text);
    pdf.object(2, "<< /FunctionType 4 /Domain [" + domain + "] /Range [" + range + "] /Length " +
                      std::to_string(program.size()) + " >>\nstream\n" + program + "\nendstream");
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
    // The buffer is sized by the converter's output: an Indexed sample is one byte, but its RGB
    // result takes three.
    std::vector<uint8_t> out(static_cast<size_t>(converter->components()));
    converter->convertPixel(out.data(), 1, input.data(), 1);
    return {out.begin(), out.end()};
  }
  std::vector<float> floats(const imaging::ColorSpace& from, const imaging::ColorSpace& to,
                            std::vector<float> input) {
    imaging::ChannelConverter* converter = from.createFloatConverter(heap, to, false);
    std::vector<float> out(static_cast<size_t>(converter->components()));
    // Samples travel as byte pointers and the strides count bytes, hence 4 from one float to the
    // next.
    converter->convertPixel(reinterpret_cast<uint8_t*>(out.data()), 4,
                            reinterpret_cast<const uint8_t*>(input.data()), 4);
    return out;
  }

  // Converters are created on this heap and used through plain pointers that no test deletes, so
  // the heap has to last for the whole test. It is built from the context, which the base class
  // must have set up before.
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
  // The palette has two entries, red and green. Index 200 is beyond the last one and is clamped to
  // 1, so it also gives green.
  for (const ByteCase& c : {ByteCase{0, {255, 0, 0}}, ByteCase{1, {0, 255, 0}}, ByteCase{200, {0, 255, 0}}}) {
    SCOPED_TRACE(int{c.index});
    EXPECT_EQ(bytes(*indexed, *rgb, {c.index}), c.rgb);
  }
  // Looking up entry 1 and converting it to gray must equal converting green directly.
  EXPECT_EQ(bytes(*indexed, *gray, {1}), bytes(*rgb, *gray, {0, 255, 0}));
  struct FloatCase {
    float index;
    float green;
  };
  // Fractions are cut off, so 0.99 is still entry 0. Negative values and NaN go to entry 0, large
  // ones to entry 1. As 1e10 does not fit a 32-bit integer, the range has to be limited before the
  // value is cast.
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
  // The tolerance is needed because no byte is the exact middle: 128 / 255 * 200 - 100 is about
  // 0.39, not 0, for a* and b*.
  std::vector<float> white = floats(*indexed, *device(imaging::kFamilyRgb), {0});
  for (float v : white) EXPECT_NEAR(v, 1.0f, 0.01f);
}

TEST_F(ColorConvertersTest, SeparationRunsTheTintTransform) {
  RCPtr<imaging::ColorSpace> rgb = device(imaging::kFamilyRgb);
  RCPtr<imaging::ColorSpace> cyan =
      space("[/Separation /Spot /DeviceCMYK << /FunctionType 2 /Domain [0 1] /N 1 /C0 [0 0 0 0] /C1 [1 0 0 0] >>]");
  // Full tint gives C1, pure cyan ink, which takes away all red; tint 0 gives C0, no ink, which is
  // white.
  EXPECT_EQ(bytes(*cyan, *rgb, {255}), (std::vector<int>{0, 255, 255}));
  EXPECT_EQ(bytes(*cyan, *rgb, {0}), (std::vector<int>{255, 255, 255}));
  EXPECT_EQ(floats(*cyan, *rgb, {1.0f}), (std::vector<float>{0, 1, 1}));

  // With /Identity the three colorants pass unchanged as the red, green and blue of the alternate
  // space.
  RCPtr<imaging::ColorSpace> identity = space("[/DeviceN [/A /B /C] /DeviceRGB /Identity]");
  EXPECT_EQ(bytes(*identity, *rgb, {10, 20, 30}), (std::vector<int>{10, 20, 30}));
}

TEST_F(ColorConvertersTest, TintTransformRowsMatchSinglePixels) {
  // Runs of repeated and alternating tints, converted as one run and pixel
  // by pixel, in a Separation space (one byte tint) and a DeviceN space.
  RCPtr<imaging::ColorSpace> rgb = device(imaging::kFamilyRgb);
  const struct {
    const char* space;
    const char* domain;
    const char* range;
    const char* program;
    int32_t tints;
  } cases[] = {
      {"[/Separation /Spot /DeviceCMYK 2 0 R]", "0 1", "0 1 0 1 0 1 0 1", "{ dup dup mul 2 copy add 0.5 }", 1},
      {"[/DeviceN [/A /B] /DeviceRGB 2 0 R]", "0 1 0 1", "0 1 0 1 0 1", "{ 2 copy add 2 div 3 1 roll exch }", 2},
  };
  // The count must divide by each case's tints per pixel: 16 pixels of one tint, or 8 of two. In
  // pairs, the second and third pixels are both 10, 200, so repeats occur in the DeviceN case too.
  const uint8_t tints[] = {10, 10, 10, 200, 10, 200, 200, 0, 255, 255, 37, 10, 90, 90, 91, 10};
  const int32_t count = static_cast<int32_t>(sizeof tints);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.space);
    RCPtr<imaging::ColorSpace> space = tintSpace(c.space, c.domain, c.range, c.program);
    const int32_t n = c.tints;
    // Bytes: the pixels' tints are taken n at a time from `tints`.
    std::vector<uint8_t> row(size_t(count) * 3);
    // Strides are in bytes: 3 between output pixels, n between input pixels, 1 between components.
    // The single pixels below go through a second converter, so neither run can lean on what the
    // other has converted.
    space->create8BitConverter(heap, *rgb, false)->convertPixels(row.data(), 3, 1, tints, n, 1, count / n);
    imaging::ChannelConverter* single = space->create8BitConverter(heap, *rgb, false);
    for (int32_t i = 0; i < count / n; ++i) {
      uint8_t pixel[3];
      single->convertPixel(pixel, 1, tints + i * n, 1);
      EXPECT_EQ(std::vector<uint8_t>(pixel, pixel + 3),
                std::vector<uint8_t>(&row[size_t(i) * 3], &row[size_t(i) * 3] + 3))
          << "byte pixel " << i;
    }
    // Floats.
    std::vector<float> floatTints(tints, tints + count);
    for (float& t : floatTints) t /= 255.0f;
    std::vector<float> floatRow(size_t(count) * 3);
    // The same layout in floats: 12 bytes per RGB pixel out, 4 * n bytes per pixel in.
    space->createFloatConverter(heap, *rgb, false)
        ->convertPixels(reinterpret_cast<uint8_t*>(floatRow.data()), 12, 4,
                        reinterpret_cast<const uint8_t*>(floatTints.data()), 4 * n, 4, count / n);
    for (int32_t i = 0; i < count / n; ++i) {
      const std::vector<float> pixel(floatTints.begin() + i * n, floatTints.begin() + (i + 1) * n);
      EXPECT_EQ(floats(*space, *rgb, pixel), std::vector<float>(&floatRow[size_t(i) * 3], &floatRow[size_t(i) * 3] + 3))
          << "float pixel " << i;
    }
    // Float rows to bytes, longer than one batch of the converter: the
    // bytes of the single pixels' floats.
    std::vector<float> longTints;
    // Nine copies of 16 tints make 144 floats, that is 144 pixels of one tint or 72 of two.
    for (int repeat = 0; repeat < 9; ++repeat) longTints.insert(longTints.end(), floatTints.begin(), floatTints.end());
    const int32_t pixels = static_cast<int32_t>(longTints.size()) / n;
    // The extra last byte is a guard: it must still be 77 after the call, which shows that the row
    // was not written past its end.
    std::vector<uint8_t> byteRow(size_t(pixels) * 3 + 1, 77);
    space->createFloatConverter(heap, *rgb, false)->convertFloatRowToBytes(byteRow.data(), longTints.data(), n, pixels);
    for (int32_t i = 0; i < pixels; ++i) {
      const std::vector<float> colour =
          floats(*space, *rgb, std::vector<float>(longTints.begin() + i * n, longTints.begin() + (i + 1) * n));
      for (size_t k = 0; k < 3; ++k) {
        EXPECT_EQ(byteRow[size_t(i) * 3 + k], imaging::floatToByte(colour[k])) << "row pixel " << i;
      }
    }
    EXPECT_EQ(byteRow.back(), 77);
  }
}

TEST_F(ColorConvertersTest, TintThatFailsFailsEveryTime) {
  // Tints above one half divide by zero; the tints converted before and
  // after keep their colours.
  RCPtr<imaging::ColorSpace> space =
      tintSpace("[/Separation /Spot /DeviceRGB 2 0 R]", "0 1", "0 1 0 1 0 1", "{ dup 0.5 gt { 1 0 div } if dup dup }");
  RCPtr<imaging::ColorSpace> rgb = device(imaging::kFamilyRgb);
  for (imaging::ChannelConverter* converter :
       {space->create8BitConverter(heap, *rgb, false), space->createFloatConverter(heap, *rgb, false)}) {
    const bool byteSamples = converter->sampleType() == imaging::SampleType::kByte;
    SCOPED_TRACE(byteSamples ? "bytes" : "floats");
    auto convert = [&](uint8_t tint) {
      // Twelve bytes hold either result, three byte samples or three floats.
      uint8_t out[12];
      const float value = tint / 255.0f;
      return raisedCode([&] {
        if (byteSamples) {
          converter->convertPixel(out, 1, &tint, 1);
        } else {
          converter->convertPixel(out, 4, reinterpret_cast<const uint8_t*>(&value), 4);
        }
      });
    };
    // 100 / 255 is about 0.39 and passes the test in the program; 200 / 255 is about 0.78 and
    // reaches the division by zero, which raises code 1.
    EXPECT_EQ(convert(100), -1);  // nothing raised
    EXPECT_EQ(convert(200), 1);
    // The repeat matters: a converter that remembers its last tint must not treat a failed one as
    // done and return a stale colour.
    EXPECT_EQ(convert(200), 1);
    EXPECT_EQ(convert(100), -1);  // nothing raised
    EXPECT_EQ(convert(200), 1);
  }
  // Float rows longer than a batch of the converter, through a transform
  // that runs rows and one that runs point by point: a row holding a tint
  // that raises raises, and rows before and after keep their colours.
  for (const char* program :
       {"{ 0.75 sub 1 exch div 0 mul 0.5 add dup dup }", "{ dup 0.5 gt { 1 0 div } if dup dup }"}) {
    SCOPED_TRACE(program);
    RCPtr<imaging::ColorSpace> space = tintSpace("[/Separation /Spot /DeviceRGB 2 0 R]", "0 1", "0 1 0 1 0 1", program);
    imaging::ChannelConverter* converter = space->createFloatConverter(heap, *rgb, false);
    std::vector<float> clean(70, 0.25f);
    std::vector<float> raising = clean;
    // The failing tint lies inside the row, with good tints on both sides. 0.75 makes the divisor
    // zero in the first program and is above one half in the second.
    raising[40] = 0.75f;
    // Taken before anything has raised, so it is the reference for the clean rows that follow a
    // failure.
    const std::vector<uint8_t> expected = [&] {
      std::vector<uint8_t> row(3 * clean.size());
      converter->convertFloatRowToBytes(row.data(), clean.data(), 1, int32_t(clean.size()));
      return row;
    }();
    // Clean and raising rows alternate on one converter, so state left by a failure would show in
    // the next clean row.
    for (const std::vector<float>* tints : {&clean, &raising, &clean, &raising}) {
      std::vector<uint8_t> row(3 * tints->size());
      const int code =
          raisedCode([&] { converter->convertFloatRowToBytes(row.data(), tints->data(), 1, int32_t(tints->size())); });
      EXPECT_EQ(code, tints == &raising ? 1 : -1);
      // Only clean rows are compared; after a raise the content of the row is left open.
      if (tints == &clean) EXPECT_EQ(row, expected);
    }
    // For tint 0.25 the first program gives 1 / -0.5 * 0 + 0.5 = 0.5, byte 128; the second passes
    // 0.25 through, and 63.75 rounds to 64.
    EXPECT_EQ(expected[0], std::string(program).find("0.5 add") != std::string::npos ? 128 : 64);
  }
}

TEST_F(ColorConvertersTest, AllColorantPaintsEveryComponent) {
  // The 0 stands where a tint transform would be; /All works without one.
  RCPtr<imaging::ColorSpace> all = space("[/Separation /All /DeviceCMYK 0]");
  RCPtr<imaging::ColorSpace> rgb = device(imaging::kFamilyRgb);
  RCPtr<imaging::ColorSpace> cmyk = device(imaging::kFamilyCmyk);
  EXPECT_EQ(bytes(*all, *rgb, {255}), (std::vector<int>{0, 0, 0}));
  // In RGB the tint darkens each component alike, 255 - 64 = 191, while in CMYK it is the amount
  // of each ink.
  EXPECT_EQ(bytes(*all, *rgb, {64}), (std::vector<int>{191, 191, 191}));
  EXPECT_EQ(bytes(*all, *cmyk, {64}), (std::vector<int>{64, 64, 64, 64}));
  // Tints are limited to 0 to 1 first: -0.5 counts as no ink and 3.0 below as full ink.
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
  // 0.5 * 255 = 127.5 goes up to 128, while 0.998 * 255 = 254.49 stays 254. Values outside 0 to 1
  // end at 0 or 255.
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
  // Without C0 and C1 the function runs from 0 to 1, so with N 2 it is x squared.
  pdf.object(1, "<< /FunctionType 2 /Domain [0 1] /N 2 >>");
  open(pdf.classic(""));
  RCPtr<Function> square = createFunction(context, get(1));
  RCPtr<imaging::ColorSpace> gray = device(imaging::kFamilyGray);
  ColorToBytes converter(heap, *gray, *gray, square.get());
  converter.buildRamp(0, 1);
  // This pointer is read again after later buildRamp calls, so building a new ramp must leave the
  // first table intact.
  const imaging::ColorTable* first = converter.ramp();
  for (int k : {0, 64, 128, 256}) {
    SCOPED_TRACE(k);
    // A ramp has 257 entries, and entry k stands for k / 256 of the range: entry 128 is the square
    // of 0.5, 0.25.
    EXPECT_EQ(int{first->data[k]}, int{unitToByte(std::pow(k / 256.0, 2))});
  }
  // A sub-range takes its entries from the first ramp; a wider range
  // repeats the first ramp's ends beyond it.
  converter.buildRamp(0.5f, 0.75f);
  // Position 0.5 is entry 0.5 * 256 = 128 of the first ramp, and 0.75 is entry 192.
  EXPECT_EQ(converter.ramp()->data[0], first->data[128]);
  EXPECT_EQ(converter.ramp()->data[256], first->data[192]);
  // The source is now the ramp from 0.5 to 0.75, so -1 takes that ramp's lower end. Running the
  // function again would give 0 instead, which makes the order of buildRamp calls part of the
  // result.
  converter.buildRamp(-1, 2);
  EXPECT_EQ(converter.ramp()->data[0], first->data[128]);  // 0.5 in the ramp before
}

}  // namespace
}  // namespace quorrin::pdf::render
