#include "text/shaping_pass.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "opentype_test_support.h"
#include "text/font_fallback_map.h"
#include "text/property_resolution.h"
#include "text/text_run.h"

namespace mtext::cts {
namespace {

using V = std::vector<int32_t>;
using F = std::vector<float>;

// Glyph ids of the shaping fixture font.
enum Glyph : int32_t { notdef, space, e, eacute, eVariant, parenLeft, parenRight, zero, period };

constexpr int32_t kLatin = 35;

// A run of the code points in one cluster each (a code after 0 joins the
// cluster before), all in `font` at em size 20.
TextRun* shapedRun(const Font* font, const V& codes, const std::vector<bool>& joins = {},
                   int32_t level = 0) {
  TextRun* run = runOfCodes(codes, level);
  for (int32_t k = 0; k < TextRun::itemCount(run); ++k) {
    TextRun::setItemFont(run, k, const_cast<Font*>(font));
    TextRun::setItemScale(run, k, 20.0f);
    TextRun::setItemScript(run, k, kLatin);
    TextRun::setItemBidiLevel(run, k, level);
    bool joined = size_t(k) < joins.size() && joins[size_t(k)];
    if (!joined) {
      TextRun::setBoundaryValue(run, k, setBoundaryBit29(TextRun::boundaryValue(run, k), 1));
    }
  }
  int32_t n = TextRun::itemCount(run);
  TextRun::setBoundaryValue(run, n, setBoundaryBit29(TextRun::boundaryValue(run, n), 1));
  return run;
}

F advancesOf(const TextRun* run) {
  F out;
  for (int32_t k = 0; k < TextRun::itemCount(run); ++k) out.push_back(TextRun::itemAdvance(run, k));
  return out;
}

V kindsOf(const TextRun* run) {
  V out;
  for (int32_t k = 0; k < TextRun::itemCount(run); ++k) out.push_back(TextRun::itemKind(run, k));
  return out;
}

class ShapingPass : public ::testing::Test {
 protected:
  testing::OpenedFont font{testing::fixturePath("shaping_fixture.ttf")};
  void SetUp() override { ASSERT_NE(font.font, nullptr) << std::hex << font.status; }
};

TEST_F(ShapingPass, ClustersBecomeGlyphs) {
  struct Case {
    const char* what;
    V codes;
    std::vector<bool> joins;
    V glyphs;
    V kinds;
    F advances;
  };
  const Case kCases[] = {
      {"letters in layout units", {'e', '0', '.'}, {}, {e, zero, period}, {1, 1, 1}, {10, 12, 4}},
      {"missing no-break space: the space glyph at its width", {0xA0}, {}, {space}, {3}, {5}},
      // U+200B is ignorable: the analysis has made it a space without advance.
      {"em, zero-width and thin spaces at em 20",
       {0x2003, 0x200B, 0x2009},
       {},
       {space, space, space},
       {3, 1, 3},
       {20, 0, 2.5f}},
      {"e and combining acute: the precomposed glyph", {'e', 0x0301}, {false, true}, {eacute}, {1}, {10}},
      {"variation selector: the variant glyph", {'e', 0xFE00}, {false, true}, {eVariant}, {1}, {10}},
      {"uncovered character: .notdef", {0xFFFD, 'e'}, {}, {notdef, e}, {1, 1}, {10, 10}},
  };
  for (const Case& c : kCases) {
    TextRun* run = shapedRun(font.font, c.codes, c.joins);
    int32_t end = shapeItems(run, 0, TextRun::itemCount(run), nullptr, 0);
    EXPECT_EQ(end, int32_t(c.glyphs.size())) << c.what;
    EXPECT_EQ(itemCodes(run), c.glyphs) << c.what;
    EXPECT_EQ(kindsOf(run), c.kinds) << c.what;
    EXPECT_EQ(advancesOf(run), c.advances) << c.what;
    EXPECT_EQ(TextRun::errorCode(run), 0) << c.what;
    TextRun::destroy(run);
  }
}

TEST_F(ShapingPass, MirroredGlyphsOnlyWhereTheFontHasThem) {
  TextRun* run = shapedRun(font.font, {'(', 'e', 0x2039});
  shapeItems(run, 0, 3, nullptr, 0);
  EXPECT_EQ(TextRun::itemMirroredGlyph(run, 0), parenRight);
  EXPECT_EQ(TextRun::itemMirroredGlyph(run, 1), -1);
  EXPECT_EQ(TextRun::itemMirroredGlyph(run, 2), -1);  // U+203A is not in the font
  TextRun::destroy(run);
}

void* resolveFont(FontResolver*, Client*, int32_t*, uintptr_t font) {
  return reinterpret_cast<void*>(font);
}

TEST_F(ShapingPass, FallbackFontsMapWhatTheItemFontLacks) {
  testing::OpenedFont other(testing::fixturePath("layout_fixture.ttf"));
  ASSERT_NE(other.font, nullptr);
  FontResolver resolver{resolveFont};
  int32_t status = 0;
  FontFallbackMap* map = FontFallbackMap::create(heapClient(), &status, &resolver);
  FontFallbackMap::addDefaultFont(map, reinterpret_cast<uintptr_t>(other.font));
  // 'f' is only in the layout fixture; 'q' in neither.
  TextRun* run = shapedRun(font.font, {'e', 'f', 'q'});
  EXPECT_EQ(shapeItems(run, 0, 3, map, 0), 3);
  EXPECT_EQ(itemCodes(run), (V{e, 1, notdef}));
  EXPECT_EQ(TextRun::itemFont(run, 1), other.font);
  EXPECT_EQ(TextRun::itemUsesFallbackFont(run, 0), 0);
  EXPECT_EQ(TextRun::itemUsesFallbackFont(run, 1), 1);
  EXPECT_EQ(TextRun::itemUsesFallbackFont(run, 2), 0);
  EXPECT_EQ(advancesOf(run), (F{10, 10, 10}));
  TextRun::destroy(run);
  FontFallbackMap::destroy(map, nullptr);
}

TEST_F(ShapingPass, NestedRunsAndObjectsAreMeasured) {
  TextRun* run = shapedRun(font.font, {'e', 'x', 'y'});
  TextRun::nestRange(run, 1, 2);  // item 1 becomes a nested run holding 'x'
  TextRun* nested = TextRun::nestedRun(run, 1);
  TextRun::setItemCode(nested, 0, 'e');
  TextRun::setItemKind(run, 2, 5);
  TextRun::setItemObject(run, 2, nullptr);
  TextRun::setItemObjectBox(run, 2, intptr_t(floatAsWord(-1.0f)), intptr_t(floatAsWord(7.0f)), 0, 0);
  EXPECT_EQ(shapeItems(run, 0, 3, nullptr, 0), 3);
  EXPECT_EQ(advancesOf(run), (F{10, 10, 8}));
  EXPECT_EQ(TextRun::itemXOffset(run, 2), 1.0f);
  TextRun::destroy(run);
}

}  // namespace
}  // namespace mtext::cts

namespace mtext::cts {
namespace {

// Glyphs, offsets and advances of Latin lines through the whole pass equal
// hb-shape's with the same features forced (the em size is the font's units
// per em, so layout units are font units).
TEST(ShapingPassOracle, LatinAgreesWithHbShape) {
  const std::string path = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  testing::OpenedFont font(path);
  if (font.font == nullptr) GTEST_SKIP() << "DejaVu Sans (fonts-dejavu-core) is not installed";
  // Not compared: e + U+0301 in a font with both glyphs, which hb-shape
  // composes to the font's precomposed glyph; the pass composes a cluster
  // only when the font lacks one of its characters.
  const char* kLines[] = {"office affluent waffles", "AVATAR To Wa. Yes, fjord!",
                          ("f\xC3\xA9te (1\xE2\x80\x93" "2)")};
  for (const char* line : kLines) {
    std::vector<testing::Placed> expected = testing::oraclePlacements(
        path, line, "+ccmp,+locl,+rlig,+liga,+clig,+kern,+mark,+mkmk", "latn", "ltr");
    if (expected.empty()) GTEST_SKIP() << "hb-shape (libharfbuzz-bin) is not installed";
    std::string text = line;
    int32_t status = 0;
    TextRun* run = TextRun::create(heapClient(), &status, 0);
    TextRun::appendText(run, text.data(), 0, int32_t(text.size()), nextUtf8, 0);
    float em = float(Font::unitsPerEm(font.font));
    resolveCharacterProperties(run, 0, TextRun::itemCount(run));
    for (int32_t k = 0; k < TextRun::itemCount(run); ++k) {
      TextRun::setItemFont(run, k, font.font);
      TextRun::setItemScale(run, k, em);
      if (k > 0) TextRun::setBoundaryBits6to7(run, k, 1);
    }
    int32_t n = shapeItems(run, 0, TextRun::itemCount(run), nullptr, 0);
    std::vector<testing::Placed> placed;
    float pen = 0.0f;
    for (int32_t k = 0; k < n; ++k) {
      placed.push_back({TextRun::itemCode(run, k), int32_t(pen + TextRun::itemXOffset(run, k)),
                        int32_t(TextRun::itemYOffset(run, k)), int32_t(TextRun::itemAdvance(run, k))});
      pen += TextRun::itemAdvance(run, k);
    }
    EXPECT_EQ(placed, expected) << line;
    EXPECT_EQ(TextRun::errorCode(run), 0) << line;
    TextRun::destroy(run);
  }
}

}  // namespace
}  // namespace mtext::cts
