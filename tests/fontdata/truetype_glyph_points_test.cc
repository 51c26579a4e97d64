#include "fontdata/truetype_glyph_points.h"

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

namespace fontdata::truetype {
namespace {

struct Points {
  bool decoded = false;
  size_t bytesUsed = 0;
  std::vector<uint8_t> onCurve;
  std::vector<int32_t> x, y;
};

template <class Sum>
Points decode(const std::vector<uint8_t>& bytes, uint32_t n) {
  Points out;
  out.onCurve.assign(n, 0xEE);
  out.x.assign(n, 0);
  out.y.assign(n, 0);
  const uint8_t* end = bytes.data() + bytes.size();
  const uint8_t* after = decodeGlyphPoints<Sum>(bytes.data(), end, n, out.onCurve.data(), out.x.data(), out.y.data());
  out.decoded = after != nullptr;
  if (after != nullptr) out.bytesUsed = size_t(after - bytes.data());
  return out;
}

TEST(TrueTypeGlyphPoints, FlagsAndDeltas) {
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    uint32_t n;
    std::vector<uint8_t> onCurve;
    std::vector<int32_t> x, y;
  } cases[] = {
      // Flags 0x37 (on, both short and positive) repeated once, 0x06 (short
      // and negative), 0x31 (both the same as before).
      {"short deltas and a repeat", {0x3F, 1, 0x06, 0x31, 10, 5, 3, 20, 7, 2}, 4, {1, 1, 0, 1}, {10, 15, 12, 12},
       {20, 27, 25, 25}},
      // Long deltas: x 300 then -500, y -2 then 1000.
      {"long deltas", {0x01, 0x00, 0x01, 0x2C, 0xFE, 0x0C, 0xFF, 0xFE, 0x03, 0xE8}, 2, {1, 0}, {300, -200},
       {-2, 998}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Points p = decode<int32_t>(c.bytes, c.n);
    EXPECT_TRUE(p.decoded);
    EXPECT_EQ(p.bytesUsed, c.bytes.size());
    EXPECT_EQ(p.onCurve, c.onCurve);
    EXPECT_EQ(p.x, c.x);
    EXPECT_EQ(p.y, c.y);
  }
}

TEST(TrueTypeGlyphPoints, RefusesPointsPastTheBytes) {
  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
    uint32_t n;
  } cases[] = {
      {"flags cut", {0x37}, 2},
      {"repeat count cut", {0x3F}, 2},
      {"repeat past the last point", {0x3F, 2, 1, 1, 1, 1, 1, 1}, 2},
      {"short x cut", {0x37}, 1},
      {"long y cut", {0x11, 0x00}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(decode<int32_t>(c.bytes, c.n).decoded);
    EXPECT_FALSE(decode<int16_t>(c.bytes, c.n).decoded);
  }
}

// The one difference between the engines: the font scaler's 16-bit sums
// wrap where the PDF font engine's 32-bit sums go on.
TEST(TrueTypeGlyphPoints, SumWidthIsTheEnginesChoice) {
  // Two points with x deltas 30000 and 30000 (long), y unchanged.
  const std::vector<uint8_t> bytes = {0x21, 0x21, 0x75, 0x30, 0x75, 0x30};
  EXPECT_EQ(decode<int32_t>(bytes, 2).x, (std::vector<int32_t>{30000, 60000}));
  EXPECT_EQ(decode<int16_t>(bytes, 2).x, (std::vector<int32_t>{30000, 60000 - 65536}));
}

}  // namespace
}  // namespace fontdata::truetype
