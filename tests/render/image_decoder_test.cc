/*
 * Checks the choices made around decoding a picture: which format its first bytes announce, which
 * decoder a type yields, and by what step a large picture is reduced. The signature functions and
 * reduceToFit are pure calls fed from tables, while the decoder factory is reached through
 * imagetest::decode and judged by how the decoder it made behaves.
 */
#include "render/image_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "decode_test_support.h"
#include "render/image_decoder_internal.h"

namespace image {
namespace {

using imagetest::Bytes;

Bytes bytesOf(const std::string& text) { return Bytes(text.begin(), text.end()); }

// Past the 8 signature bytes the padding is zero, so the 20-byte and 21-byte cases differ in
// length alone and pin the shortest PNG start accepted.
Bytes pngSignature(size_t length) {
  Bytes bytes = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  bytes.resize(length, 0);
  return bytes;
}

// FF D8 FF, then the rest.
Bytes jpegStart(const Bytes& rest) {
  // The three bytes put in front count towards the length: the 8 bytes of the "JFIF in 11 bytes"
  // row become 11, the 10 of the accepted JFIF row become 13.
  Bytes bytes = {0xFF, 0xD8, 0xFF};
  bytes.insert(bytes.end(), rest.begin(), rest.end());
  return bytes;
}

TEST(ImageDecoderTest, SignatureTable) {
  struct Case {
    const char* name;
    Bytes bytes;
    bool gif, jpeg, png, bmp;
  };
  // Each row goes through all four checks, so it also shows that no other format claims the bytes.
  // In the DB rows FF 00 does not count as a marker: DB, C4 and DA make the three that suffice, DB
  // and C4 alone do not.
  const Case cases[] = {
      {"GIF in 3 bytes", bytesOf("GIF"), false, false, false, false},
      {"GIF with a 4th byte", bytesOf("GIF8"), true, false, false, false},
      {"PNG in 20 bytes", pngSignature(20), false, false, false, false},
      {"PNG in 21 bytes", pngSignature(21), false, false, true, false},
      {"BM in 2 bytes", bytesOf("BM"), false, false, false, true},
      {"B alone", bytesOf("B"), false, false, false, false},
      {"JFIF", jpegStart({0xE0, 0, 16, 'J', 'F', 'I', 'F', 0, 1, 1}), false, true, false, false},
      {"APP0 not JFIF, no scan", jpegStart({0xE0, 0, 16, 'J', 'F', 'X', 'X', 0, 0xFF, 0xC0, 0xFF, 0xC4, 0xFF, 0xDA}),
       false, false, false, false},
      {"JFIF in 11 bytes", jpegStart({0xE0, 0, 16, 'J', 'F', 'I', 'F', 0}), false, false, false, false},
      {"DB and three markers", jpegStart({0xDB, 1, 2, 0xFF, 0x00, 3, 0xFF, 0xC4, 4, 0xFF, 0xDA, 5}), false, true, false, false},
      {"DB and two markers", jpegStart({0xDB, 1, 2, 0xFF, 0x00, 3, 0xFF, 0xC4, 4, 5, 6, 7}), false, false, false, false},
      {"a 0xFF followed by 0x12", jpegStart({0xDB, 0xFF, 0x12, 0xFF, 0xC0, 0xFF, 0xC4, 0xFF, 0xDA, 1, 2}), false, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(hasGifSignature(c.bytes.data(), c.bytes.size()), c.gif);
    EXPECT_EQ(hasJpegSignature(c.bytes.data(), c.bytes.size()), c.jpeg);
    EXPECT_EQ(hasPngSignature(c.bytes.data(), c.bytes.size()), c.png);
    EXPECT_EQ(hasBmpSignature(c.bytes.data(), c.bytes.size()), c.bmp);
  }
}

// Which decoder the factory made, told by what it does with a tiny GIF.
TEST(ImageDecoderTest, TypeDecidesAloneAndAnEmptyTypeSniffs) {
  const Bytes gif = bytesOf("GIF89a\x01\x00\x01\x00\x00\x00\x00");
  struct Case {
    const char* type;  // null: no type
    bool made;
    bool gifBehaviour;  // answers true with an empty bitmap (header read)
  };
  // The bytes stay the same in each row. "image/GIF" and "text/html" yield no decoder although the
  // bytes begin like a GIF: types are matched by case, and sniffing does not step in for an
  // unknown one.
  const Case cases[] = {
      {nullptr, true, true},       {"", true, true},           {"image/gif", true, true},
      {"image/png", true, false},  {"text/html", false, false}, {"image/GIF", false, false},
      {"image/webp", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type ? c.type : "(null)");
    const imagetest::Decoded result = imagetest::decode(c.type, gif);
    EXPECT_EQ(result.made, c.made);
    if (c.made) {
      EXPECT_EQ(result.anyTrue && !result.errorValue, c.gifBehaviour);
    }
  }
}

TEST(ImageDecoderTest, ReducedSizeFitsTheBitmapLimit) {
  // The smallest step whose bitmap fits 10 MiB; sides past 65535 (and empty
  // images) are refused with step 0.
  struct Case {
    int64_t width, height;
    int bytesPerPixel;
    Reduction want;
  };
  // Reduced sides round up: 16384 / 11 is 1489.5, so 1490, and 1490 x 1490 x 4 is 8.9 million
  // bytes. Step 10 would give 1639 x 1639 x 4 = 10,745,284, just over the limit of 10,485,760.
  const Case cases[] = {
      {1, 1, 3, {1, 1, 1}},
      {1024, 1024, 4, {1, 1024, 1024}},     // 4 MiB
      {2048, 2048, 3, {2, 1024, 1024}},     // 12 MiB
      {4000, 3000, 3, {2, 2000, 1500}},     // a 12-megapixel photo
      {16384, 16384, 4, {11, 1490, 1490}},  // 1 GiB
      {65535, 65535, 4, {41, 1599, 1599}},
      {65535, 1, 4, {1, 65535, 1}},
      {65536, 1, 3, {0, 0, 0}},
      {0, 5, 3, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
    const Reduction r = reduceToFit(c.width, c.height, c.bytesPerPixel);
    EXPECT_EQ(r.step, c.want.step);
    EXPECT_EQ(r.width, c.want.width);
    EXPECT_EQ(r.height, c.want.height);
  }
}

}  // namespace
}  // namespace image
