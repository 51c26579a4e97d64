#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "../test_io.h"
#include "decode_test_support.h"
#include "foundation/reference.h"
#include "foundation/string.h"

namespace image {
namespace {

using imagetest::Bytes;
using imagetest::Decoded;

const std::string kData = std::string(BOOKENGINE_TEST_DATA) + "/render/";

// The file with the frame header's height and width replaced.
Bytes withJpegSize(Bytes file, int width, int height) {
  for (size_t i = 0; i + 8 < file.size(); ++i) {
    if (file[i] == 0xFF && file[i + 1] == 0xC0) {
      file[i + 5] = uint8_t(height >> 8), file[i + 6] = uint8_t(height);
      file[i + 7] = uint8_t(width >> 8), file[i + 8] = uint8_t(width);
      break;
    }
  }
  return file;
}

TEST(JpegDecoderTest, OneByteAtATimeAnswersFalseUntilTheEnd) {
  const Bytes file = imagetest::readFile(kData + "gray8x8.jpg");
  ASSERT_FALSE(file.empty());
  auto decoder = createDecoder(uft::String::fromCString("image/jpeg"), file.data(), file.size());
  const uft::Value output = uft::Ref::create(uft::Value(), uft::Ref::kMutableRef);
  // The end-of-stream call answers true even before any data.
  EXPECT_TRUE(createDecoder(uft::String::fromCString("image/jpeg"), nullptr, 0)->feed(output, nullptr, 0));
  size_t trueAnswers = 0, lastTrue = 0;
  for (size_t i = 0; i < file.size(); ++i) {
    if (decoder->feed(output, &file[i], 1)) ++trueAnswers, lastTrue = i;
  }
  EXPECT_EQ(trueAnswers, 1u);
  EXPECT_GE(lastTrue + 3, file.size());  // the call that finishes (at or near the end marker)
  const Decoded image = imagetest::readOutput(output);
  ASSERT_EQ(image.format, "RGB");
  ASSERT_EQ(image.pixels.size(), 8u * 8 * 3);
  for (size_t i = 0; i < image.pixels.size(); i += 3) {
    EXPECT_EQ(image.pixels[i], image.pixels[i + 1]);
    EXPECT_EQ(image.pixels[i], image.pixels[i + 2]);
  }
  EXPECT_TRUE(imagetest::decode("image/jpeg", file) == imagetest::decode("image/jpeg", file, 1));
}

TEST(JpegDecoderTest, LargerThanABitmapDecodesAtAReducedSize) {
  // 2000 x 2000 RGB is 12,000,000 bytes, more than the 10 MiB of a bitmap:
  // the DCT scaling halves it (the file holds one block of data: the rest of
  // the rows stay black). 16,384 x 16,384 takes 1/8, then every second row
  // and column of that.
  struct Case {
    int side;
    int decodedSide;
  };
  for (const Case& c : {Case{2000, 1000}, Case{16384, 1024}}) {
    SCOPED_TRACE(c.side);
    const Bytes file = withJpegSize(imagetest::readFile(kData + "gray8x8.jpg"), c.side, c.side);
    const Decoded image = imagetest::decode("image/jpeg", file);
    EXPECT_FALSE(image.errorValue);
    EXPECT_EQ(image.width, c.decodedSide);
    EXPECT_EQ(image.height, c.decodedSide);
  }
}

// The header's answer for the whole file `file`, or {-1, -1} when it tells
// nothing.
std::pair<int32_t, int32_t> headerSize(const char* mimeType, const Bytes& file) {
  const uft::Value type = mimeType ? uft::String::fromCString(mimeType) : uft::Value();
  std::unique_ptr<ImageDecoder> decoder = createDecoder(type, file.data(), file.size());
  int32_t width = -1, height = -1;
  if (decoder && decoder->sizeFromHeader(file.data(), file.size(), &width, &height)) return {width, height};
  return {-1, -1};
}

TEST(JpegDecoderTest, TheHeaderTellsTheSizeOfTheDecodeOfAWholeFileOnly) {
  const Bytes gray = imagetest::readFile(kData + "gray8x8.jpg");
  ASSERT_FALSE(gray.empty());
  // An application segment holding an end-of-image marker ahead of the frame
  // (as an embedded thumbnail does) does not make a cut file whole.
  Bytes withThumbnail(gray.begin(), gray.begin() + 2);
  for (uint8_t byte : {0xFF, 0xE1, 0x00, 0x06, 0xFF, 0xD9, 0xFF, 0xD9}) withThumbnail.push_back(byte);
  withThumbnail.insert(withThumbnail.end(), gray.begin() + 2, gray.end());
  Bytes badTable = gray;  // the first table's length runs past the file
  for (size_t i = 2; i + 3 < badTable.size(); ++i) {
    if (badTable[i] == 0xFF && (badTable[i + 1] == 0xDB || badTable[i + 1] == 0xC4)) {
      badTable[i + 2] = 0x7F;
      break;
    }
  }
  struct Case {
    const char* name;
    const char* mimeType;
    Bytes file;
    bool told;
  };
  const Case cases[] = {
      {"baseline", "image/jpeg", gray, true},
      {"by its signature", nullptr, gray, true},
      {"arithmetic-coded", "image/jpeg", imagetest::readFile(kData + "arith-64x48.jpg"), true},
      {"reduced by half", "image/jpeg", withJpegSize(gray, 2000, 2000), true},
      {"reduced by 1/16", "image/jpeg", withJpegSize(gray, 16384, 16384), true},
      {"with a thumbnail", "image/jpeg", withThumbnail, true},
      {"cut before its end", "image/jpeg", Bytes(gray.begin(), gray.end() - 2), false},
      {"with a thumbnail, cut", "image/jpeg", Bytes(withThumbnail.begin(), withThumbnail.end() - 2), false},
      {"cut in its header", "image/jpeg", Bytes(gray.begin(), gray.begin() + 24), false},
      {"a table past the file", "image/jpeg", badTable, false},
      {"without pixels", "image/jpeg", withJpegSize(gray, 0, 8), false},
      {"a PNG", "image/png", imagetest::readFile(kData + "palette-short.png"), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Decoded decoded = imagetest::decode(c.mimeType, c.file);
    const bool decodes = !decoded.pixels.empty();
    const std::pair<int32_t, int32_t> size = headerSize(c.mimeType, c.file);
    EXPECT_EQ(size.first >= 0, c.told);
    // A told size is the decode's; a JPEG it refuses does not decode either.
    if (c.told) {
      EXPECT_TRUE(decodes);
      EXPECT_EQ(size, std::make_pair(decoded.width, decoded.height));
    } else if (c.mimeType == nullptr || std::string(c.mimeType) == "image/jpeg") {
      EXPECT_FALSE(decodes);
    }
  }
}

#ifdef BOOKENGINE_RENDER_ORACLE
TEST(JpegDecoderTest, ReducedSizeMatchesTheScaledDecodeOfDjpeg) {
  // A 2400 x 1800 photo-like JPEG (13 MB as RGB) comes out as djpeg -scale
  // 1/2 gives it.
  const std::string path = testio::scratchPath("large_photo.jpg");
  const std::string make = std::string(BOOKENGINE_RENDER_ORACLE) + " makejpeg '" + path + "' 2400 1800";
  ASSERT_EQ(std::system(make.c_str()), 0);
  const Decoded image = imagetest::decode("image/jpeg", imagetest::readFile(path), -50000);
  EXPECT_TRUE(image.complete);
  imagetest::expectSameAsOracle(image, imagetest::runOracle("jpeg-half", path));
}
#endif

TEST(PngDecoderTest, PaletteIndexPastThePaletteShowsTheLastEntry) {
  const Decoded image = imagetest::decode("image/png", imagetest::readFile(kData + "palette-short.png"));
  ASSERT_TRUE(image.complete);
  EXPECT_EQ(image.format, "RGB");
  EXPECT_EQ(image.pixels, (Bytes{10, 20, 30, 40, 50, 60, 40, 50, 60, 40, 50, 60}));
}

TEST(PngDecoderTest, LargerThanABitmapKeepsEverySecondRowAndColumn) {
  const Bytes file = imagetest::readFile(kData + "palette-4000x1000.png");
  const Decoded image = imagetest::decode("image/png", file);
  EXPECT_TRUE(image.complete);
  ASSERT_EQ(image.width, 2000);
  ASSERT_EQ(image.height, 500);
  EXPECT_TRUE(imagetest::decode("image/png", file, -3000, 3) == image);
#ifdef BOOKENGINE_RENDER_ORACLE
  const imagetest::Oracle full = imagetest::runOracle("pillow", kData + "palette-4000x1000.png");
  ASSERT_TRUE(full.ok);
  imagetest::Oracle kept = full;
  kept.width = 2000, kept.height = 500;
  kept.rgba.clear();
  for (int y = 0; y < 1000; y += 2) {
    for (int x = 0; x < 4000; x += 2) {
      const auto at = full.rgba.begin() + (long(y) * 4000 + x) * 4;
      kept.rgba.insert(kept.rgba.end(), at, at + 4);
    }
  }
  imagetest::expectSameAsOracle(image, kept);
#endif
}

TEST(PngDecoderTest, EndOfStreamAnswersWhetherTheImageIsComplete) {
  const Bytes file = imagetest::readFile(kData + "palette-short.png");
  for (bool withEnd : {false, true}) {
    SCOPED_TRACE(withEnd ? "whole file" : "without IEND");
    auto decoder = createDecoder(uft::Value(), file.data(), file.size());
    ASSERT_TRUE(decoder);
    const uft::Value output = uft::Ref::create(uft::Value(), uft::Ref::kMutableRef);
    // A short file is handed to libpng at the end of the stream.
    EXPECT_FALSE(decoder->feed(output, file.data(), file.size() - (withEnd ? 0 : 12)));
    EXPECT_EQ(decoder->feed(output, nullptr, 0), withEnd);
    EXPECT_EQ(imagetest::readOutput(output).width, 4);  // the rows are there either way
  }
}

}  // namespace
}  // namespace image
