/*
 * Builds small BMP files in memory, decodes them as image/bmp and compares the pixels with fixed
 * expected values. A test fills a BmpSpec, makeBmp turns it into bytes without checking that its
 * fields agree, and argbAt and rowOf read the decoded pixels back. Because the builder checks
 * nothing, the same path also makes the malformed headers that must be refused. Pixel bytes in the
 * specs are mostly in blue, green, red order, while expectations are 0xAARRGGBB words, so the
 * bytes 1, 2, 3 appear as 0xFF030201.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <vector>

#include "decode_test_support.h"

namespace image {
namespace {

using imagetest::Bytes;
using imagetest::Decoded;

// Both writers put the low byte first, as BMP stores its numbers. This one drops everything above
// 16 bits, so the 12-byte header can only hold sides below 65536.
void put16(Bytes* b, uint32_t v) { b->insert(b->end(), {uint8_t(v), uint8_t(v >> 8)}); }
void put32(Bytes* b, uint32_t v) { b->insert(b->end(), {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)}); }

// A BMP file: file header, an information header of `headerSize` bytes
// (12: the OS/2 form), then `extra` (masks), the colour table (0xAARRGGBB
// words, written blue, green, red and, unless OS/2, a fourth byte) and the
// pixel data.
struct BmpSpec {
  uint32_t headerSize = 40;
  // Signed, because a negative height marks rows stored from the top down.
  int32_t width = 1;
  int32_t height = 1;
  uint16_t bits = 24;
  uint32_t compression = 0;
  // Written as given and not derived from the table, so a spec can claim more colours than it
  // stores. The 12-byte header has no field for it or for the compression.
  uint32_t colorsUsed = 0;
  std::vector<uint32_t> table;
  Bytes extra;
  Bytes pixels;
};

Bytes makeBmp(const BmpSpec& s) {
  const uint32_t entry = s.headerSize == 12 ? 3 : 4;
  // Where the pixel data begins, counted from the start of the file. With a 40-byte header and
  // four colours it is 14 + 40 + 4 * 4 = 70.
  const uint32_t offset = 14 + s.headerSize + uint32_t(s.extra.size()) + entry * uint32_t(s.table.size());
  Bytes b = {'B', 'M'};
  put32(&b, offset + uint32_t(s.pixels.size()));
  put32(&b, 0);
  put32(&b, offset);
  put32(&b, s.headerSize);
  if (s.headerSize == 12) {
    put16(&b, uint32_t(s.width));
    put16(&b, uint32_t(s.height));
    put16(&b, 1);
    put16(&b, s.bits);
  } else {
    // The cast keeps the two's complement bits, so a height of -2 is written as 0xFFFFFFFE.
    put32(&b, uint32_t(s.width));
    put32(&b, uint32_t(s.height));
    put16(&b, 1);
    put16(&b, s.bits);
    put32(&b, s.compression);
    put32(&b, 0);
    put32(&b, 2835);
    put32(&b, 2835);
    put32(&b, s.colorsUsed);
    put32(&b, 0);
    // The fields above fill 40 bytes. A longer header is padded with zeros, and a shorter one,
    // such as 13, is cut off, so that what follows still starts where the offset computed above
    // expects it.
    b.resize(14 + s.headerSize, 0);
  }
  b.insert(b.end(), s.extra.begin(), s.extra.end());
  for (uint32_t c : s.table) {
    b.insert(b.end(), {uint8_t(c), uint8_t(c >> 8), uint8_t(c >> 16)});
    if (entry == 4) b.push_back(uint8_t(c >> 24));
  }
  b.insert(b.end(), s.pixels.begin(), s.pixels.end());
  return b;
}

// The pixel at (x, y) as 0xAARRGGBB.
uint32_t argbAt(const Decoded& d, int x, int y) {
  // Rows follow each other without padding, four bytes a pixel in the order alpha, red, green,
  // blue. Widening y first makes the index arithmetic run in size_t.
  const uint8_t* p = &d.pixels[(size_t(y) * d.width + x) * 4];
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

std::vector<uint32_t> rowOf(const Decoded& d, int y) {
  std::vector<uint32_t> row;
  for (int x = 0; x < d.width; ++x) row.push_back(argbAt(d, x, y));
  return row;
}

// Decodes whole and byte by byte; both must agree.
Decoded decodeBmp(const Bytes& file) {
  const Decoded whole = imagetest::decode("image/bmp", file);
  // A difference is recorded but does not end the test, and the caller goes on with the result of
  // the whole file. Refused files pass through here too, so both ways must refuse alike.
  EXPECT_TRUE(imagetest::decode("image/bmp", file, 1) == whole);
  return whole;
}

const std::vector<uint32_t> kFourColors = {0xFF000000, 0xFFFF0000, 0xFF00FF00, 0xFF0000FF};

TEST(BmpDecoderTest, UncompressedRows) {
  {
    SCOPED_TRACE("24-bit 3x2 bottom-up, stride 12: the last file row is the top");
    BmpSpec s;
    s.width = 3, s.height = 2;
    // Three pixels take 9 bytes, and three zeros pad each row to a multiple of 4.
    s.pixels = {1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 0, 0, 10, 11, 12, 13, 14, 15, 16, 17, 18, 0, 0, 0};
    const Decoded d = decodeBmp(makeBmp(s));
    // Ends the test before pixels of an incomplete picture are indexed.
    ASSERT_TRUE(d.complete);
    EXPECT_EQ(d.format, "ARGB");
    EXPECT_EQ(rowOf(d, 0), (std::vector<uint32_t>{0xFF0C0B0A, 0xFF0F0E0D, 0xFF121110}));
    EXPECT_EQ(rowOf(d, 1), (std::vector<uint32_t>{0xFF030201, 0xFF060504, 0xFF090807}));
  }
  {
    SCOPED_TRACE("top-down (negative height): the first file row is the top");
    BmpSpec s;
    s.width = 1, s.height = -2;
    s.pixels = {1, 2, 3, 0, 4, 5, 6, 0};
    const Decoded d = decodeBmp(makeBmp(s));
    ASSERT_TRUE(d.complete);
    EXPECT_EQ(argbAt(d, 0, 0), 0xFF030201u);
    EXPECT_EQ(argbAt(d, 0, 1), 0xFF060504u);
  }
  {
    SCOPED_TRACE("1-bit, 10 wide: two pixel bytes in a stride of 4");
    BmpSpec s;
    s.width = 10, s.height = 2, s.bits = 1;
    s.table = {0xFF000000, 0xFFFFFFFF};
    // The highest bit is the leftmost pixel. 0xA0 is 1010 0000, so the bottom row is white at 0
    // and 2; 0x40 is 0100 0000, which covers columns 8 and up and makes column 9 white.
    s.pixels = {0xA0, 0x40, 0, 0, 0x80, 0xC0, 0, 0};
    const Decoded d = decodeBmp(makeBmp(s));
    ASSERT_TRUE(d.complete);
    EXPECT_EQ(argbAt(d, 0, 1), 0xFFFFFFFFu);
    EXPECT_EQ(argbAt(d, 1, 1), 0xFF000000u);
    EXPECT_EQ(argbAt(d, 2, 1), 0xFFFFFFFFu);
    EXPECT_EQ(argbAt(d, 9, 1), 0xFFFFFFFFu);
    EXPECT_EQ(argbAt(d, 0, 0), 0xFFFFFFFFu);
    EXPECT_EQ(argbAt(d, 8, 0), 0xFFFFFFFFu);
    EXPECT_EQ(argbAt(d, 9, 0), 0xFFFFFFFFu);
  }
  {
    SCOPED_TRACE("4-bit, 3 wide: high nibble first");
    BmpSpec s;
    // With a count of 4 the pixels follow four table entries instead of the 16 that the depth
    // allows.
    s.width = 3, s.height = 1, s.bits = 4, s.colorsUsed = 4;
    s.table = kFourColors;
    s.pixels = {0x12, 0x30, 0, 0};
    const Decoded d = decodeBmp(makeBmp(s));
    EXPECT_EQ(rowOf(d, 0), (std::vector<uint32_t>{0xFFFF0000, 0xFF00FF00, 0xFF0000FF}));
  }
  {
    SCOPED_TRACE("16-bit, default 5-5-5 masks: 31 scales to 255, alpha 255");
    BmpSpec s;
    s.width = 2, s.height = 1, s.bits = 16;
    s.pixels = {0x1F, 0x7C, 0x63, 0x00};  // 0x7C1F: red 31, blue 31; 0x0063: green 3, blue 3
    const Decoded d = decodeBmp(makeBmp(s));
    EXPECT_EQ(argbAt(d, 0, 0), 0xFFFF00FFu);
    EXPECT_EQ(argbAt(d, 1, 0), 0xFF001919u);  // (3 * 255 + 15) / 31 = 25
  }
}

TEST(BmpDecoderTest, BitFieldsAndAlpha) {
  {
    SCOPED_TRACE("32-bit bit fields after a 40-byte header: three masks, no alpha");
    BmpSpec s;
    s.width = 1, s.height = 1, s.bits = 32, s.compression = 3;
    // The masks come in the order red, green, blue. Red is the low byte here, so the pixel bytes
    // 0x11, 0x22, 0x33 are red, green, blue, the reverse of the usual order.
    put32(&s.extra, 0x000000FF), put32(&s.extra, 0x0000FF00), put32(&s.extra, 0x00FF0000);
    s.pixels = {0x11, 0x22, 0x33, 0x00};
    EXPECT_EQ(argbAt(decodeBmp(makeBmp(s)), 0, 0), 0xFF112233u);
  }
  {
    SCOPED_TRACE("a version-4 header with an alpha mask");
    BmpSpec s;
    s.headerSize = 108, s.width = 1, s.height = 1, s.bits = 32, s.compression = 3;
    const Bytes masks = {0, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0, 0, 0, 0, 0xFF};
    s.pixels = {0x11, 0x22, 0x33, 0x80};
    Bytes file = makeBmp(s);
    // Byte 54 is where the 40 common header bytes end. Overwriting the zero padding there, rather
    // than using extra, keeps the file's length and pixel offset unchanged.
    std::copy(masks.begin(), masks.end(), file.begin() + 14 + 40);  // the masks inside the header
    EXPECT_EQ(argbAt(decodeBmp(file), 0, 0), 0x80332211u);
  }
  {
    SCOPED_TRACE("32-bit without masks ignores the fourth byte");
    BmpSpec s;
    s.width = 1, s.height = 1, s.bits = 32;
    // Taking the last byte for alpha would make this pixel fully transparent.
    s.pixels = {0x11, 0x22, 0x33, 0x00};
    EXPECT_EQ(argbAt(decodeBmp(makeBmp(s)), 0, 0), 0xFF332211u);
  }
}

TEST(BmpDecoderTest, ColourTables) {
  {
    SCOPED_TRACE("2 colours used: entries 2 to 255 white unless entry 1 is black");
    BmpSpec s;
    s.width = 2, s.height = 1, s.bits = 4, s.colorsUsed = 2;
    s.table = {0xFF000000, 0xFF102030};
    // The nibbles are index 1, which is stored, and index 7, which lies past the two stored
    // entries and takes the filler colour.
    s.pixels = {0x17, 0, 0, 0};
    EXPECT_EQ(rowOf(decodeBmp(makeBmp(s)), 0), (std::vector<uint32_t>{0xFF102030, 0xFFFFFFFF}));
    s.table = {0xFF102030, 0xFF000000};
    EXPECT_EQ(rowOf(decodeBmp(makeBmp(s)), 0), (std::vector<uint32_t>{0xFF000000, 0xFF000000}));
  }
  {
    SCOPED_TRACE("OS/2 header: 3-byte entries");
    BmpSpec s;
    s.headerSize = 12, s.width = 1, s.height = 1, s.bits = 8, s.colorsUsed = 0;
    s.table.assign(256, 0);
    s.table[7] = 0x00ABCDEF;
    s.pixels = {7, 0, 0, 0};
    EXPECT_EQ(argbAt(decodeBmp(makeBmp(s)), 0, 0), 0xFFABCDEFu);
  }
  {
    SCOPED_TRACE("version-5 header: the table follows the 124 header bytes");
    BmpSpec s;
    // A table looked for right after the first 40 header bytes would be read from the zero padding
    // and give black instead of blue.
    s.headerSize = 124, s.width = 1, s.height = 1, s.bits = 8, s.colorsUsed = 4;
    s.table = kFourColors;
    s.pixels = {3, 0, 0, 0};
    EXPECT_EQ(argbAt(decodeBmp(makeBmp(s)), 0, 0), 0xFF0000FFu);
  }
}

TEST(BmpDecoderTest, ShortTableOfAnOs2Header) {
  // An OS/2 1.x header has no colour count: a table shorter than the depth
  // allows ends where the pixels begin.
  BmpSpec s;
  s.headerSize = 12, s.width = 2, s.height = 1, s.bits = 8;
  // Two entries of 3 bytes put the pixels at 14 + 12 + 6 = 32 in a file of 36 bytes, far too short
  // for 256 entries.
  s.table = {0x00102030, 0x00405060};
  s.pixels = {1, 0, 0, 0};
  EXPECT_EQ(rowOf(decodeBmp(makeBmp(s)), 0), (std::vector<uint32_t>{0xFF405060, 0xFF102030}));
}

TEST(BmpDecoderTest, LargerThanABitmapKeepsEverySecondRowAndColumn) {
  // 3000 x 2000 ARGB is 24 MB: every second row and column of the file.
  BmpSpec s;
  s.width = 3000, s.height = 2000, s.bits = 8;
  for (uint32_t i = 0; i < 256; ++i) s.table.push_back(i * 0x010101);
  // Rows are stored bottom up.
  for (int fileRow = 0; fileRow < s.height; ++fileRow) {
    const int y = s.height - 1 - fileRow;
    // A row of 3000 one-byte pixels is already a multiple of 4, so it needs no padding. The value
    // wraps at 256.
    for (int x = 0; x < s.width; ++x) s.pixels.push_back(uint8_t(x + 3 * y));
  }
  const Decoded d = imagetest::decode("image/bmp", makeBmp(s), -100000);
  EXPECT_TRUE(d.complete);
  ASSERT_EQ(d.width, 1500);
  ASSERT_EQ(d.height, 1000);
  for (int y = 0; y < d.height; y += 97) {
    for (int x = 0; x < d.width; x += 89) {
      // The output pixel (x, y) is the file's (2x, 2y), whose value is 2x + 3 * 2y. At (89, 97)
      // that is 178 + 582 = 760, which wraps to 248, or 0xF8.
      const uint32_t grey = uint8_t(2 * x + 6 * y);
      EXPECT_EQ(argbAt(d, x, y), 0xFF000000 | grey * 0x010101) << x << "," << y;
    }
  }
}

TEST(BmpDecoderTest, RunLengthEncoding) {
  BmpSpec s;
  s.bits = 8, s.compression = 1, s.width = 6, s.height = 3;
  s.table.assign(256, 0xFF000000);
  s.table[5] = 0xFF050505, s.table[6] = 0xFF060606, s.table[9] = 0xFF090909;
  {
    SCOPED_TRACE("(3, 5), end of line; delta (4, 1); end of bitmap");
    // Bottom row: 5 5 5 then the rest of the line (0s). Delta right 4 and
    // down 1 emits the line once (the middle row); the end of the bitmap
    // fills the top row with the current line, which then has a 6 at column 4.
    s.pixels = {3, 5, 0, 0, 0, 2, 4, 1, 1, 6, 0, 1};
    const Decoded d = decodeBmp(makeBmp(s));
    ASSERT_TRUE(d.complete);
    const uint32_t k0 = 0xFF000000, k5 = 0xFF050505, k6 = 0xFF060606;
    EXPECT_EQ(rowOf(d, 2), (std::vector<uint32_t>{k5, k5, k5, k0, k0, k0}));
    // This row has no pixels of its own in the data: the current line is not cleared when a row
    // ends, so the 5s carry over.
    EXPECT_EQ(rowOf(d, 1), (std::vector<uint32_t>{k5, k5, k5, k0, k0, k0}));
    EXPECT_EQ(rowOf(d, 0), (std::vector<uint32_t>{k5, k5, k5, k0, k6, k0}));
  }
  {
    SCOPED_TRACE("runs, absolute runs and deltas stop at the row's end");
    // A run of 200, a delta of 255 to the right and an absolute run of 9 in
    // a row of 6: nothing is written past the row.
    s.height = 2;
    // After the delta the column is at the row's end, so the nine 6s are dropped and the top row
    // keeps the 9s left in the line. Their odd count is followed by a pad byte, which must still
    // be skipped for the closing 0, 1 to be read as the end of the bitmap.
    s.pixels = {200, 9, 0, 0, 0, 2, 255, 0, 0, 9, 6, 6, 6, 6, 6, 6, 6, 6, 6, 0, 0, 1};
    const Decoded d = decodeBmp(makeBmp(s));
    ASSERT_TRUE(d.complete);
    EXPECT_EQ(rowOf(d, 1), std::vector<uint32_t>(6, 0xFF090909));
    EXPECT_EQ(rowOf(d, 0), std::vector<uint32_t>(6, 0xFF090909));
  }
  {
    SCOPED_TRACE("RLE4: absolute runs of 3 (2 bytes, no pad) and 5 (3 bytes and a pad)");
    BmpSpec r;
    r.bits = 4, r.compression = 2, r.width = 8, r.height = 1, r.colorsUsed = 4;
    r.table = kFourColors;
    // The pad is 0xEE rather than 0, so it stands out from the pixel data; reading on from it
    // would put the end marker out of step.
    r.pixels = {0, 3, 0x12, 0x30, 0, 5, 0x31, 0x23, 0x10, 0xEE, 0, 1};
    const uint32_t k1 = 0xFFFF0000, k2 = 0xFF00FF00, k3 = 0xFF0000FF;
    EXPECT_EQ(rowOf(decodeBmp(makeBmp(r)), 0), (std::vector<uint32_t>{k1, k2, k3, k3, k1, k2, k3, k1}));
  }
}

TEST(BmpDecoderTest, HeadersAndRefusals) {
  BmpSpec s;
  s.width = 1, s.height = 1;
  s.pixels = {1, 2, 3, 0};
  const Bytes good = makeBmp(s);
  {
    SCOPED_TRACE("only the file header: true with an empty bitmap");
    const Decoded d = imagetest::decode("image/bmp", Bytes(good.begin(), good.begin() + 14));
    EXPECT_TRUE(d.anyTrue);
    EXPECT_FALSE(d.complete);
    EXPECT_EQ(d.width, 0);
  }
  struct Case {
    const char* name;
    BmpSpec spec;
    bool errorValue;  // refused as too large (the integer 0) instead of failing
  };
  // Changes a copy of the 1 x 1 base, so no case sees the change of another.
  auto with = [&](auto change) {
    BmpSpec c = s;
    change(c);
    return c;
  };
  // INT32_MIN has no positive counterpart in 32 bits, so it cannot be turned into a row count by
  // negating it. 65536 x 65536 is 2^32, which is 0 in 32 bits, and the last case comes to nearly
  // 2^64 bytes at four a pixel, beyond a signed 64-bit number.
  const Case cases[] = {
      {"header size 13", with([](BmpSpec& c) { c.headerSize = 13; }), false},
      {"header size 200", with([](BmpSpec& c) { c.headerSize = 200; }), false},
      {"width 0", with([](BmpSpec& c) { c.width = 0; }), false},
      {"negative width", with([](BmpSpec& c) { c.width = -4; }), false},
      {"height 0", with([](BmpSpec& c) { c.height = 0; }), false},
      {"height INT32_MIN", with([](BmpSpec& c) { c.height = INT32_MIN; }), false},
      {"bit count 7", with([](BmpSpec& c) { c.bits = 7; }), false},
      {"RLE8 at 4 bits", with([](BmpSpec& c) { c.bits = 4, c.compression = 1; }), false},
      {"compression 4", with([](BmpSpec& c) { c.compression = 4; }), false},
      {"a billion colours", with([](BmpSpec& c) { c.bits = 8, c.colorsUsed = 1000000000; }), false},
      {"65536 x 1 (a side past 65535)", with([](BmpSpec& c) { c.width = 65536; }), true},
      {"65536 x 65536 (overflows 32 bits)", with([](BmpSpec& c) { c.width = 65536, c.height = -65536; }), true},
      {"INT32_MAX x -(INT32_MAX) (times 4 overflows 64 bits)",
       with([](BmpSpec& c) { c.width = INT32_MAX, c.height = -INT32_MAX; }), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Decoded d = decodeBmp(makeBmp(c.spec));
    EXPECT_FALSE(d.complete);
    // A file that is cut short is not complete either, so this value is what tells a refusal for
    // size from a plain failure.
    EXPECT_EQ(d.errorValue, c.errorValue);
    EXPECT_TRUE(d.pixels.empty());
  }
}

}  // namespace
}  // namespace image
