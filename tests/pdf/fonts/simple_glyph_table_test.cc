/*
 * Checks how the 256-entry table of a simple font is filled: advances from the font dictionary's
 * /Widths, and glyphs by matching the encoding's names against the names in the font program. The
 * second takes two steps, since encodingGlyphNames first settles a name for each code and
 * selectGlyphsByName then searches the program for it. The tests keep the scratch array and the
 * parsed encoding object in scope across both steps. A separate test covers the lookup of standard
 * fonts by name.
 */
#include "pdf/fonts/simple_glyph_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../store/pdf_test_support.h"
#include "pdf/fonts/simple_encoding.h"

namespace quorrin::pdf::text {
namespace {

using store::testing::raisedCode;

// Index 14 is the answer for a name that is not accepted; the fonts themselves are 0 to 13.
// Matching is exact: "Arial,Bold" is font 5, but "Arial-Bold", the lower-case "helvetica" and the
// prefixed "ABCDEF+Helvetica" all give 14.
TEST(StandardFontIndex, AcceptsWholeNamesAndAliases) {
  struct Case {
    const char* name;
    int32_t index;
  };
  const Case cases[] = {
      {"Courier", 0},          {"Courier New,BoldItalic", 3}, {"Arial", 4},
      {"Arial,Bold", 5},       {"Arial-Bold", 14},            {"ABCDEF+Helvetica", 14},
      {"TimesNewRomanPSMT", 8}, {"TimesNewRomanPSMT,Bold", 14}, {"Times New Roman,Italic", 10},
      {"Symbol", 12},          {"ZapfDingbats", 13},          {"helvetica", 14},
      {"", 14},
  };
  for (const Case& c : cases) EXPECT_EQ(standardFontIndex(c.name), c.index) << c.name;
}

class SimpleGlyphTableTest : public store::testing::PdfTest {};

TEST_F(SimpleGlyphTableTest, LoadsWidths) {
  struct Case {
    const char* font;
    float missing;
    float scale;
    std::vector<std::pair<int, float>> advances;
  };
  // Widths are multiplied by the scale, the missing width is not: 278.9 becomes 0.2789 while 0.25
  // stays as it is. The first array has three entries for the codes 32 to 126, so 35 and up get
  // the missing width. In the last case the third width would belong to code 256 and is ignored.
  const Case cases[] = {
      {"<< /Widths [278.9 500 600] /FirstChar 32 /LastChar 126 >>", 0.25f, 0.001f,
       {{31, 0.25f}, {32, 0.2789f}, {33, 0.5f}, {34, 0.6f}, {35, 0.25f}, {126, 0.25f}}},
      {"<< /Widths [278.9] /FirstChar 0 /LastChar 0 >>", 0, 0.01f, {{0, 2.789f}, {1, 0}}},
      {"<< /Widths [100 200 300] /FirstChar 254 /LastChar 255 >>", 0, 0.001f,
       {{254, 0.1f}, {255, 0.2f}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.font);
    SimpleGlyphTable table;
    table.loadWidths(store::Dictionary(parse(c.font)), c.missing, c.scale);
    for (const auto& [code, advance] : c.advances) EXPECT_FLOAT_EQ(table.advances[code], advance) << code;
  }
  // An array shorter than the code range is accepted above, but an empty one is not. The range
  // must lie within 0 to 255 and not run backwards, both ends must be given, and an entry that is
  // not a number is refused.
  for (const char* bad : {"<< /Widths [] /FirstChar 0 /LastChar 10 >>",
                          "<< /Widths [1 2] /FirstChar 300 /LastChar 301 >>",
                          "<< /Widths [1 2] /FirstChar -1 /LastChar 1 >>",
                          "<< /Widths [1 2] /FirstChar 5 /LastChar 4 >>",
                          "<< /Widths [1 2] /FirstChar 0 >>", "<< /FirstChar 0 /LastChar 1 >>",
                          "<< /Widths [1 /x] /FirstChar 0 /LastChar 1 >>"}) {
    SCOPED_TRACE(bad);
    SimpleGlyphTable table;
    EXPECT_EQ(raisedCode([&] { table.loadWidths(store::Dictionary(parse(bad)), 0, 0.001f); }),
              kMalformedData);
  }
}

TEST_F(SimpleGlyphTableTest, SelectsGlyphsThroughTheEncoding) {
  // A font program's glyph names; ".notdef" twice: the later one wins.
  const char* glyphNames[] = {".notdef", "A", nullptr, "B", ".notdef", "g42", "C"};
  // The program's own encoding names one code, 65, and calls it "C", which is glyph 6. A 6 at code
  // 65 therefore shows that this table was used, and a 1 that "A" came from a PDF encoding.
  const char* builtin[256] = {};
  builtin[65] = "C";
  struct Case {
    const char* encoding;
    bool hasProgram;
    bool symbolic;
    std::vector<std::pair<int, uint32_t>> glyphs;  // code, glyph
  };
  // Glyph 4, the later ".notdef", is what a code gets if it has no name or a name the program
  // lacks. With a program, null and /StandardEncoding both fall back to the builtin names. Without
  // a program the symbolic flag decides about Differences that have no base: code 65 stays unnamed
  // (4) if it is set and is "A" (1) if not.
  const Case cases[] = {
      {"/WinAnsiEncoding", true, false, {{65, 1}, {66, 3}, {67, 6}, {68, 4}}},
      {"/PDFDocEncoding", true, false, {{65, 1}, {66, 3}}},
      {"null", true, false, {{65, 6}, {66, 4}}},
      {"/StandardEncoding", true, true, {{65, 6}}},
      {"null", false, false, {{65, 1}, {66, 3}}},
      {"<< /Differences [65 /B /g42 300 /A] >>", true, false, {{65, 3}, {66, 5}, {67, 4}}},
      {"<< /BaseEncoding /MacRomanEncoding /Differences [66 /A] >>", true, true,
       {{65, 1}, {66, 1}, {67, 6}}},
      {"<< /Differences [66 /A] >>", false, true, {{65, 4}, {66, 1}}},
      {"<< /Differences [66 /A] >>", false, false, {{65, 1}, {66, 1}}},
      {"<< /Differences [-1 /A /B] >>", false, true, {{0, 3}, {255, 4}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.encoding);
    const char* scratch[256];
    store::Object encoding = parse(c.encoding);
    SimpleGlyphTable table;
    // The builtin names are passed only together with a program; without one the argument is null.
    table.selectGlyphsByName(glyphNames, 7,
                             encodingGlyphNames(encoding, c.hasProgram ? builtin : nullptr,
                                                c.hasProgram, c.symbolic, scratch));
    for (const auto& [code, glyph] : c.glyphs) EXPECT_EQ(table.glyphs[code], glyph) << code;
  }
  {
    // Two codes of one name both get the later of two glyphs of that name;
    // a program without ".notdef" leaves the other codes glyph 0.
    const char* names[] = {"B", "x", "A", "A"};
    const char* scratch[256];
    store::Object encoding = parse("<< /Differences [65 /A /A /x] >>");
    SimpleGlyphTable table;
    table.selectGlyphsByName(names, 4, encodingGlyphNames(encoding, nullptr, true, true, scratch));
    EXPECT_EQ(table.glyphs[65], 3u);
    EXPECT_EQ(table.glyphs[66], 3u);
    EXPECT_EQ(table.glyphs[67], 1u);
    EXPECT_EQ(table.glyphs[68], 0u);
  }
  // /StandardEncoding is accepted as the encoding itself in the cases above, but not as a
  // BaseEncoding.
  for (const char* bad : {"5", "(WinAnsiEncoding)", "<< /BaseEncoding /StandardEncoding >>",
                          "<< /BaseEncoding (x) >>", "<< /Differences 5 >>",
                          "<< /Differences [65 (x)] >>"}) {
    SCOPED_TRACE(bad);
    const char* scratch[256];
    store::Object encoding = parse(bad);
    EXPECT_EQ(raisedCode([&] { (void)encodingGlyphNames(encoding, nullptr, true, false, scratch); }),
              kMalformedData);
  }
  // A symbolic font with neither an encoding nor a program has no source of names at all, so this
  // raises. The same call for a font that is not symbolic succeeds above.
  const char* scratch[256];
  EXPECT_EQ(raisedCode([&] { (void)encodingGlyphNames(parse("null"), nullptr, false, true, scratch); }),
            kMalformedData);
}

}  // namespace
}  // namespace quorrin::pdf::text
