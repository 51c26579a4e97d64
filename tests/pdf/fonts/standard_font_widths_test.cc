/*
 * Checks the width tables of the standard fonts, which are looked up by font index either with a
 * glyph count or as a bare pointer. Besides the values, the tests fix which indexes share one
 * table, by comparing pointers.
 */
#include "pdf/fonts/standard_font_widths.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace quorrin::pdf::text {
namespace {

TEST(StandardFontWidthsTest, TablesHaveTheirCounts) {
  for (int index = 0; index < 12; ++index) {
    SCOPED_TRACE(index);
    StandardFontWidths table = standardFontWidthsCounted(index);
    EXPECT_EQ(table.count, 230u);
    EXPECT_EQ(table.widths, standardFontWidths(index));
  }
  EXPECT_EQ(standardFontWidthsCounted(12).count, 191u);
  EXPECT_EQ(standardFontWidthsCounted(13).count, 203u);
  // The two lookups treat a bad index differently: the counted one returns null and 0, which its
  // caller has to check, while the plain one falls back to the table of font 4.
  for (int index : {-1, 14, 99}) {
    SCOPED_TRACE(index);
    EXPECT_EQ(standardFontWidthsCounted(index).widths, nullptr);
    EXPECT_EQ(standardFontWidthsCounted(index).count, 0u);
    EXPECT_EQ(standardFontWidths(index), standardFontWidths(4));
  }
}

TEST(StandardFontWidthsTest, FixedPitchAndObliqueFacesShareTables) {
  const uint16_t* fixed = standardFontWidths(2);
  // The plain pointer carries no length; 230 is the count the test above establishes for indexes 0
  // to 11.
  EXPECT_TRUE(std::all_of(fixed, fixed + 230, [](uint16_t width) { return width == 600; }));
  for (int index = 0; index < 4; ++index) EXPECT_EQ(standardFontWidths(index), fixed);
  EXPECT_EQ(standardFontWidths(6), standardFontWidths(4));
  EXPECT_EQ(standardFontWidths(7), standardFontWidths(5));
  EXPECT_NE(standardFontWidths(4), standardFontWidths(5));
}

TEST(StandardFontWidthsTest, KnownWidths) {
  // Glyph positions in the standard Latin set: 1 space, 34 A, 66 a,
  // 137 emdash, 229 Euro; the symbol and dingbats tables start with .notdef.
  struct Case {
    int font;
    int glyph;
    uint16_t width;
  };
  constexpr Case kCases[] = {
      {4, 1, 278},   {4, 34, 667},  {5, 34, 722},   {8, 66, 444},   {9, 66, 500},
      {10, 66, 500}, {11, 34, 667}, {8, 137, 1000}, {4, 229, 556},  {8, 229, 500},
      {12, 1, 250},  {13, 1, 278},  {13, 2, 974},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << "font " << c.font << " glyph " << c.glyph);
    // The glyph indexes must stay below the table's count: 229 is the last entry of a table of
    // 230.
    EXPECT_EQ(standardFontWidthsCounted(c.font).widths[c.glyph], c.width);
  }
}

}  // namespace
}  // namespace quorrin::pdf::text
