#include "render/image_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "decode_test_support.h"

namespace image {
namespace {

using imagetest::Bytes;

Bytes bytesOf(const std::string& text) { return Bytes(text.begin(), text.end()); }

Bytes pngSignature(size_t length) {
  Bytes bytes = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  bytes.resize(length, 0);
  return bytes;
}

// FF D8 FF, then the rest.
Bytes jpegStart(const Bytes& rest) {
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

}  // namespace
}  // namespace image
