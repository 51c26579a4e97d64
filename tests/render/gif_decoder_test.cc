#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "decode_test_support.h"

namespace image {
namespace {

using imagetest::Bytes;
using imagetest::Decoded;

// A GIF built piece by piece. Image data is coded without compression: a
// clear code before every pixel keeps the codes at minimum size + 1 bits.
// (Code growth, full tables and the repeated-string code are covered by the
// real files of the oracle test.)
struct GifBuilder {
  Bytes bytes;
  int left = 0;
  int top = 0;

  explicit GifBuilder(const char* signature = "GIF89a") { bytes.assign(signature, signature + 6); }
  GifBuilder& screen(int width, int height, const std::vector<uint32_t>& table = {}) {
    add16(width), add16(height);
    bytes.push_back(table.empty() ? 0 : uint8_t(0x80 | tableBits(table.size())));
    bytes.push_back(0), bytes.push_back(0);
    addTable(table);
    return *this;
  }
  GifBuilder& control(bool transparent, uint8_t index) {
    bytes.insert(bytes.end(), {0x21, 0xF9, 4, uint8_t(transparent ? 1 : 0), 0, 0, index, 0});
    return *this;
  }
  GifBuilder& comment(const std::string& text) {
    bytes.insert(bytes.end(), {0x21, 0xFE});
    if (!text.empty()) bytes.push_back(uint8_t(text.size())), bytes.insert(bytes.end(), text.begin(), text.end());
    bytes.push_back(0);
    return *this;
  }
  GifBuilder& image(int width, int height, const std::vector<uint8_t>& pixels, bool interlaced = false,
                    const std::vector<uint32_t>& local = {}) {
    bytes.push_back(0x2C);
    add16(left), add16(top), add16(width), add16(height);
    bytes.push_back(uint8_t((interlaced ? 0x40 : 0) | (local.empty() ? 0 : 0x80 | tableBits(local.size()))));
    addTable(local);
    const int minimum = 2, size = minimum + 1, clear = 1 << minimum;
    bytes.push_back(minimum);
    Bytes data;
    uint32_t bits = 0;
    int count = 0;
    auto code = [&](int value) {
      bits |= uint32_t(value) << count;
      count += size;
      while (count >= 8) data.push_back(uint8_t(bits)), bits >>= 8, count -= 8;
    };
    for (uint8_t p : pixels) code(clear), code(p);
    code(clear + 1);
    if (count > 0) data.push_back(uint8_t(bits));
    for (size_t at = 0; at < data.size(); at += 255) {
      const size_t n = std::min<size_t>(255, data.size() - at);
      bytes.push_back(uint8_t(n));
      bytes.insert(bytes.end(), data.begin() + long(at), data.begin() + long(at + n));
    }
    bytes.push_back(0);
    return *this;
  }
  // The next image's offset on the screen.
  GifBuilder& at(int x, int y) {
    left = x, top = y;
    return *this;
  }
  GifBuilder& trailer() {
    bytes.push_back(0x3B);
    return *this;
  }

  void add16(int v) { bytes.push_back(uint8_t(v)), bytes.push_back(uint8_t(v >> 8)); }
  static int tableBits(size_t entries) {
    int bits = 0;
    while ((2u << bits) < entries) ++bits;
    return bits;
  }
  void addTable(const std::vector<uint32_t>& table) {
    if (table.empty()) return;
    const size_t size = size_t(2) << tableBits(table.size());
    for (size_t i = 0; i < size; ++i) {
      const uint32_t c = i < table.size() ? table[i] : 0;
      bytes.insert(bytes.end(), {uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c)});
    }
  }
};

const std::vector<uint32_t> kTable = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF};

// Pixels as 0xRRGGBB (RGB) or 0xAARRGGBB (ARGB), row after row.
std::vector<uint32_t> pixelsOf(const Decoded& d) {
  std::vector<uint32_t> out;
  const size_t bpp = d.format == "ARGB" ? 4 : 3;
  for (size_t i = 0; i + bpp <= d.pixels.size(); i += bpp) {
    uint32_t v = 0;
    for (size_t k = 0; k < bpp; ++k) v = v << 8 | d.pixels[i + k];
    out.push_back(v);
  }
  return out;
}

Decoded decodeGif(const GifBuilder& gif) {
  const Decoded whole = imagetest::decode("image/gif", gif.bytes);
  EXPECT_TRUE(imagetest::decode("image/gif", gif.bytes, 1) == whole);
  return whole;
}

TEST(GifDecoderTest, SignaturesAndTables) {
  for (const char* signature : {"GIF87a", "GIF89a"}) {
    SCOPED_TRACE(signature);
    const Decoded d = decodeGif(GifBuilder(signature).screen(2, 1, kTable).image(2, 1, {1, 2}).trailer());
    ASSERT_TRUE(d.complete);
    EXPECT_EQ(d.format, "RGB");
    EXPECT_EQ(pixelsOf(d), (std::vector<uint32_t>{0xFF0000, 0x00FF00}));
  }
  const Decoded bad = decodeGif(GifBuilder("GIF90a").screen(2, 1, kTable).image(2, 1, {1, 2}).trailer());
  EXPECT_FALSE(bad.complete);
  EXPECT_FALSE(bad.anyTrue && bad.width > 0);

  // A local table replaces the global one.
  const Decoded local = decodeGif(
      GifBuilder().screen(1, 1, kTable).image(1, 1, {1}, false, {0x111111, 0x222222}).trailer());
  EXPECT_EQ(pixelsOf(local), std::vector<uint32_t>{0x222222});

  // No table at all, and indices past a short table: black, never a read
  // past the table.
  const Decoded none = decodeGif(GifBuilder().screen(2, 1).image(2, 1, {1, 3}).trailer());
  EXPECT_EQ(pixelsOf(none), (std::vector<uint32_t>{0, 0}));
  const Decoded shortTable = decodeGif(GifBuilder().screen(2, 1, {0x101010, 0x202020}).image(2, 1, {1, 3}).trailer());
  EXPECT_EQ(pixelsOf(shortTable), (std::vector<uint32_t>{0x202020, 0}));
}

TEST(GifDecoderTest, Transparency) {
  const Decoded before = decodeGif(GifBuilder().screen(2, 1, kTable).control(true, 3).image(2, 1, {3, 1}).trailer());
  EXPECT_EQ(before.format, "ARGB");
  EXPECT_EQ(pixelsOf(before), (std::vector<uint32_t>{0x00FFFFFF, 0xFFFF0000}));
  // After the image the control block has no effect.
  const Decoded after = decodeGif(GifBuilder().screen(2, 1, kTable).image(2, 1, {3, 1}).control(true, 3).trailer());
  EXPECT_EQ(after.format, "RGB");
}

TEST(GifDecoderTest, TheFirstImageOnTheLogicalScreen) {
  // The page is the screen, grown to hold the first image; what the image
  // does not cover is transparent (0).
  struct Case {
    const char* name;
    int screenWidth, screenHeight, left, top, width, height;
    const char* format;
    std::vector<uint32_t> pixels;
  };
  const Case cases[] = {
      {"1 x 1 image at (1, 1) of a 2 x 2 screen", 2, 2, 1, 1, 1, 1, "ARGB", {0, 0, 0, 0xFFFF0000}},
      {"an image that covers the screen", 2, 1, 0, 0, 2, 1, "RGB", {0xFF0000, 0xFF0000}},
      {"an image wider than the screen grows it", 1, 1, 0, 0, 2, 1, "RGB", {0xFF0000, 0xFF0000}},
      {"a 0 x 0 screen takes the image's extent", 0, 0, 1, 0, 1, 1, "ARGB", {0, 0xFFFF0000}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<uint8_t> indices(size_t(c.width) * size_t(c.height), 1);
    const Decoded d = decodeGif(GifBuilder()
                                    .screen(c.screenWidth, c.screenHeight, kTable)
                                    .at(c.left, c.top)
                                    .image(c.width, c.height, indices)
                                    .trailer());
    EXPECT_TRUE(d.complete);
    EXPECT_EQ(d.format, c.format);
    EXPECT_EQ(d.width * d.height, int(c.pixels.size()));
    std::vector<uint32_t> pixels = pixelsOf(d);
    // Transparent pixels count as 0 whatever their colour bytes.
    for (uint32_t& p : pixels) {
      if (c.format == std::string("ARGB") && (p >> 24) == 0) p = 0;
    }
    EXPECT_EQ(pixels, c.pixels);
  }
}

TEST(GifDecoderTest, FramesExtensionsAndInterlacing) {
  // Only the first frame; the stream is complete once its data has ended.
  GifBuilder animated;
  animated.screen(1, 1, kTable).comment("").comment("hello").image(1, 1, {2}).image(1, 1, {1});
  const Decoded first = decodeGif(animated);
  EXPECT_TRUE(first.complete);
  EXPECT_EQ(pixelsOf(first), std::vector<uint32_t>{0x00FF00});

  struct Case {
    int height;
    std::vector<int> fileRows;  // the bitmap row of each row in file order
  };
  const Case cases[] = {{3, {0, 2, 1}}, {10, {0, 8, 4, 2, 6, 1, 3, 5, 7, 9}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.height);
    std::vector<uint8_t> pixels;
    for (int i = 0; i < c.height; ++i) pixels.push_back(uint8_t(i % 4));
    const Decoded d = decodeGif(GifBuilder().screen(1, c.height, kTable).image(1, c.height, pixels, true).trailer());
    ASSERT_TRUE(d.complete);
    const std::vector<uint32_t> rows = pixelsOf(d);
    for (int i = 0; i < c.height; ++i) EXPECT_EQ(rows[size_t(c.fileRows[size_t(i)])], kTable[size_t(i % 4)]) << i;
  }
}

TEST(GifDecoderTest, TruncationAndRefusals) {
  const GifBuilder gif = GifBuilder().screen(4, 2, kTable).image(4, 2, {1, 2, 3, 0, 3, 2, 1, 0}).trailer();
  // Cut inside the image data: the rows emitted stay, the end answers false.
  const Bytes cut(gif.bytes.begin(), gif.bytes.end() - 8);
  const Decoded partial = imagetest::decode("image/gif", cut);
  EXPECT_FALSE(partial.complete);
  EXPECT_EQ(partial.width, 4);
  EXPECT_TRUE(imagetest::decode("image/gif", cut, 1) == partial);
  // Cut before the image: only an empty bitmap was published.
  const Bytes early(gif.bytes.begin(), gif.bytes.begin() + 20);
  const Decoded header = imagetest::decode("image/gif", early);
  EXPECT_FALSE(header.complete);
  EXPECT_EQ(header.width, 0);

  const Decoded zero = decodeGif(GifBuilder().screen(1, 1, kTable).image(0, 5, {}).trailer());
  EXPECT_FALSE(zero.complete);
  // A minimum code size of 12 would make 13-bit codes, past the 4096-entry
  // tables: refused.
  GifBuilder wide = GifBuilder().screen(4, 2, kTable).image(4, 2, {1, 2, 3, 0, 3, 2, 1, 0}).trailer();
  const size_t descriptor = 13 + kTable.size() * 3;
  ASSERT_EQ(wide.bytes[descriptor], 0x2C);
  wide.bytes[descriptor + 10] = 12;
  const size_t blockLength = wide.bytes[descriptor + 11];
  std::fill_n(wide.bytes.begin() + long(descriptor + 12), blockLength, uint8_t{0xFF});
  EXPECT_FALSE(decodeGif(wide).complete);
  // Sub-blocks of one byte whose first code is the end code: the bits after
  // each end code are dropped, not piled up past the 32-bit bit buffer.
  GifBuilder ends = GifBuilder().screen(4, 2, kTable);
  ends.bytes.insert(ends.bytes.end(), {0x2C, 0, 0, 0, 0, 4, 0, 2, 0, 0, 2});
  ends.bytes.insert(ends.bytes.end(), {4, 0x0C, 0xC5, 0x11, 0x05});  // clear 1 clear 2 clear 3 clear 0 end
  for (int i = 0; i < 12; ++i) ends.bytes.insert(ends.bytes.end(), {1, 0x05});
  ends.bytes.insert(ends.bytes.end(), {0, 0x3B});
  const Decoded firstRow = decodeGif(ends);
  ASSERT_EQ(firstRow.width, 4);
  const std::vector<uint32_t> row = pixelsOf(firstRow);
  EXPECT_EQ(std::vector<uint32_t>(row.begin(), row.begin() + 4),
            (std::vector<uint32_t>{kTable[1], kTable[2], kTable[3], kTable[0]}));
  // A first image past a 1 x 1 screen grows the screen; 4000 x 3000 RGB is
  // more than 10 MiB: every second row and column is kept.
  const Decoded large = decodeGif(GifBuilder().screen(1, 1, kTable).image(4000, 3000, {1}).trailer());
  EXPECT_FALSE(large.errorValue);
  EXPECT_EQ(large.width, 2000);
  EXPECT_EQ(large.height, 1500);
}

}  // namespace
}  // namespace image
