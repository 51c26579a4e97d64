/*
 * Pins down 8-bit halftoning by exact bytes: which cells turn white, how the pattern repeats and
 * where a value moves to the next level. The screening tests mostly go through screened(), whose
 * flat field leaves cell position as the only cause of differences between output bytes. Level
 * tables are built and probed directly, on both sides of each rounding boundary tested.
 */
#include "raster/halftone.h"

#include <gtest/gtest.h>

#include <vector>

namespace quorrin::imaging {
namespace {

// A width × height field of one value, screened at device origin (x, y).
std::vector<uint8_t> screened(uint8_t value, int32_t x, int32_t y, int32_t width, int32_t height,
                              int32_t type, const uint8_t* tone = nullptr) {
  std::vector<uint8_t> rows(static_cast<size_t>(width * height), value);
  // The stride equals the width, so rows are packed and row r starts at r * width.
  halftoneRows(rows.data(), x, y, width, height, width, tone, type);
  return rows;
}

TEST(RasterHalftoneTest, TwoLevels) {
  std::vector<uint8_t> half = screened(128, 0, 0, 6, 6, kScreenTwoLevels);
  int white = 0;
  for (uint8_t v : half) {
    EXPECT_TRUE(v == 0 || v == 255);
    white += v == 255;
  }
  EXPECT_EQ(white, 18);  // the cells whose threshold is at least 127
  EXPECT_EQ(half[0], 0);   // 71 + 128 < 255
  EXPECT_EQ(half[1], 255);  // 184 + 128 >= 255
  for (uint8_t v : screened(255, 0, 0, 6, 6, kScreenTwoLevels)) EXPECT_EQ(v, 255);
  for (uint8_t v : screened(0, 0, 0, 6, 6, kScreenTwoLevels)) EXPECT_EQ(v, 0);
  // (6, 6) uses the cell of (0, 0).
  EXPECT_EQ(screened(128, 6, 6, 6, 6, kScreenTwoLevels), half);
}

TEST(RasterHalftoneTest, FourAndEightLevels) {
  // 128 lies about half way between the levels 85 and 170 (43 of 85), so 8 of the 16 cells take
  // the upper one.
  std::vector<uint8_t> four = screened(128, 0, 0, 4, 4, kScreenFourLevels);
  int high = 0;
  for (uint8_t v : four) {
    EXPECT_TRUE(v == 85 || v == 170) << int(v);
    high += v == 170;
  }
  EXPECT_EQ(high, 8);
  EXPECT_EQ(screened(128, 4, 4, 4, 4, kScreenFourLevels), four);
  for (uint8_t v : screened(0, 1, 2, 5, 5, kScreenEightLevels)) EXPECT_EQ(v, 0);
  for (uint8_t v : screened(255, 1, 2, 5, 5, kScreenEightLevels)) EXPECT_EQ(v, 255);
  // Rows narrower than a period still advance the row phase.
  std::vector<uint8_t> narrow = screened(128, 0, 0, 1, 4, kScreenFourLevels);
  for (int r = 0; r < 4; ++r) EXPECT_EQ(narrow[static_cast<size_t>(r)], four[static_cast<size_t>(r * 4)]);
}

TEST(RasterHalftoneTest, ToneTablesAndNoScreen) {
  uint8_t invert[256];
  for (int i = 0; i < 256; ++i) invert[i] = static_cast<uint8_t>(255 - i);
  EXPECT_EQ(screened(10, 0, 0, 3, 2, kScreenNone), std::vector<uint8_t>(6, 10));
  EXPECT_EQ(screened(10, 0, 0, 3, 2, 4), std::vector<uint8_t>(6, 10));
  EXPECT_EQ(screened(10, 0, 0, 3, 2, kScreenNone, invert), std::vector<uint8_t>(6, 245));
  EXPECT_EQ(screened(0, 0, 0, 6, 6, kScreenTwoLevels, invert), std::vector<uint8_t>(36, 255));
  // Nothing is written for a zero width or stride.
  uint8_t byte = 7;
  // A stray write would show, since invert turns 7 into 248.
  halftoneRows(&byte, 0, 0, 0, 1, 1, invert, kScreenNone);
  halftoneRows(&byte, 0, 0, 1, 1, 0, invert, kScreenNone);
  EXPECT_EQ(byte, 7);
}

TEST(RasterHalftoneTest, LevelTables) {
  struct Case {
    int32_t type;
    int v;
    uint8_t level;
  };
  // Each pair straddles a midpoint between neighbours among 2^type evenly spaced levels. For type
  // 3 the step is 255 / 7, about 36.4, so the first midpoint is near 18.2: 18 gives 0 and 19 gives
  // 36.
  const Case cases[] = {{1, 127, 0},   {1, 128, 255}, {2, 42, 0},    {2, 43, 85},   {2, 127, 85},
                        {2, 128, 170}, {2, 212, 170}, {2, 213, 255}, {3, 18, 0},    {3, 19, 36},
                        {3, 54, 36},   {3, 55, 73},   {3, 127, 109}, {3, 128, 146}, {3, 236, 219},
                        {3, 237, 255}};
  for (const Case& c : cases) {
    uint8_t table[256];
    buildLevelTable(table, c.type);
    EXPECT_EQ(table[c.v], c.level) << c.type << " " << c.v;
  }
  // Entry 200 keeps its initial 0 for type 0, where an identity table would hold 200.
  uint8_t untouched[256] = {};
  buildLevelTable(untouched, 0);
  EXPECT_EQ(untouched[200], 0);
}

}  // namespace
}  // namespace quorrin::imaging
