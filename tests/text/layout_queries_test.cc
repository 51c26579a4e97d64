// Ligature carets, the 'size' feature, baseline offsets and the baseline
// shift of placed items.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <vector>

#include "opentype_test_support.h"
#include "text/positioning_pass.h"

namespace mtext::cts {
namespace {

using testing::OpenedFont;
using testing::TableBytes;
using testing::Window;

constexpr int32_t kFixtureFfi = 10;
constexpr int32_t kFixtureFi = 9;

TEST(LigatureCarets, FixtureAndHandBuiltTables) {
  OpenedFont font(testing::fixturePath("layout_fixture.ttf"));
  ASSERT_NE(font.font, nullptr);
  TableWindow* gdef = font.font->tableWindow(kTableGDEF);
  int32_t status = 0;
  int32_t carets[2] = {-1, -1};
  // Too small an array: the count, the array untouched.
  EXPECT_EQ(ligatureCaretPositions(&status, gdef, kFixtureFfi, carets, 1), 2);
  EXPECT_EQ(carets[0], -1);
  EXPECT_EQ(ligatureCaretPositions(&status, gdef, kFixtureFfi, carets, 2), 2);
  EXPECT_EQ(carets[0], 300);
  EXPECT_EQ(carets[1], 600);
  EXPECT_EQ(ligatureCaretPositions(&status, gdef, kFixtureFi, carets, 2), 1);
  EXPECT_EQ(carets[0], 250);
  EXPECT_EQ(ligatureCaretPositions(&status, gdef, 1, carets, 2), 0);
  EXPECT_EQ(status, 0);
  // Through the font; no font answers 0.
  EXPECT_EQ(ligatureCaretPositions(&status, font.font, kFixtureFi, carets, 2), 1);
  EXPECT_EQ(carets[0], 250);
  EXPECT_EQ(ligatureCaretPositions(&status, static_cast<const Font*>(nullptr), kFixtureFi, carets, 2), 0);

  // Glyph 5: a format 1 caret at 300 and a format 3 caret at -20; glyph 6:
  // a contour-point caret (format 2), given as 0 and recorded.
  TableBytes t;
  t.list({1, 0, 0, 0, 12, 0});
  t.list({8, 2, 16, 32});          // 12: LigCaretList
  t.list({1, 2, 5, 6});            // 20: coverage
  t.list({2, 6, 10});              // 28: LigGlyph of 5
  t.list({1, 300});                // 34
  t.list({3, 0xFFEC, 0});          // 38
  t.list({1, 4});                  // 44: LigGlyph of 6
  t.list({2, 7});                  // 48
  Window w(t);
  EXPECT_EQ(ligatureCaretPositions(&status, w.window, 5, carets, 2), 2);
  EXPECT_EQ(carets[0], 300);
  EXPECT_EQ(carets[1], -20);
  EXPECT_EQ(status, 0);
  carets[0] = 9;
  EXPECT_EQ(ligatureCaretPositions(&status, w.window, 6, carets, 2), -1);
  EXPECT_EQ(carets[0], 0);
  EXPECT_EQ(status, kOtCaretFormat);
  // A status word already set answers 0.
  EXPECT_EQ(ligatureCaretPositions(&status, w.window, 5, carets, 2), 0);
}

// Real fonts: every ligature's carets equal what fontTools reads from the
// same GDEF (format 1 and 3 coordinates).
TEST(LigatureCarets, NotoFontsAgreeWithFontTools) {
  for (const char* path : {"/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf",
                           "/usr/share/fonts/truetype/noto/NotoSerif-Regular.ttf"}) {
    std::string script =
        "import sys\n"
        "from fontTools.ttLib import TTFont\n"
        "f = TTFont(sys.argv[1])\n"
        "l = f['GDEF'].table.LigCaretList\n"
        "for name, lig in zip(l.Coverage.glyphs, l.LigGlyph):\n"
        "    print(f.getGlyphID(name), *[c.Coordinate for c in lig.CaretValue])\n";
    std::string out = testing::commandOutput("/usr/bin/python3 -c \"" + script + "\" '" + path + "'");
    ASSERT_FALSE(out.empty()) << "python3-fonttools missing";
    OpenedFont font(path);
    ASSERT_NE(font.font, nullptr);
    size_t lines = 0;
    for (size_t at = 0; at < out.size(); ++lines) {
      size_t end = out.find('\n', at);
      std::vector<int32_t> values;
      for (const char* p = out.c_str() + at; p < out.c_str() + end;) {
        char* next = nullptr;
        values.push_back(int32_t(std::strtol(p, &next, 10)));
        p = next;
      }
      at = end + 1;
      int32_t carets[16] = {};
      int32_t status = 0;
      int32_t count = ligatureCaretPositions(&status, font.font, uint32_t(values[0]), carets, 16);
      EXPECT_EQ(std::vector<int32_t>(carets, carets + (count > 0 ? count : 0)),
                std::vector<int32_t>(values.begin() + 1, values.end()))
          << path << " glyph " << values[0];
      EXPECT_EQ(status, 0);
    }
    EXPECT_GT(lines, 0u);
  }
}

TEST(SizeFeature, FirstAndSecondReadings) {
  OpenedFont font(testing::fixturePath("layout_fixture.ttf"));
  ASSERT_NE(font.font, nullptr);
  int32_t status = 0;
  int32_t v[5] = {};
  ASSERT_EQ(sizeFeatureParams(&status, font.font->tableWindow(kTableGPOS), font.font->tableWindow(kTableName), &v[0],
                              &v[1], &v[2], &v[3], &v[4]),
            1);
  EXPECT_EQ((std::vector<int32_t>(v, v + 5)), (std::vector<int32_t>{100, 3, 256, 80, 139}));
  EXPECT_EQ(status, 0);

  // A GPOS with only a FeatureList holding 'size', its Feature at 26 with
  // featureParams 20: read at 46 (relative to the Feature) first, at 30
  // (relative to the FeatureList) second.
  auto table = [](std::initializer_list<uint32_t> atFeatureList, std::initializer_list<uint32_t> atFeature) {
    TableBytes t;
    t.u32(0x00010000).list({0, 10, 0});
    t.u16(1).u32(makeTag('s', 'i', 'z', 'e')).u16(16);  // 10: FeatureList
    t.data.resize(26, 0);
    t.list({20, 0});        // 26: Feature
    t.list(atFeatureList);  // 30
    t.data.resize(46, 0);
    t.list(atFeature);  // 46
    t.data.resize(56, 0);
    return t;
  };
  struct Case {
    const char* name;
    TableBytes bytes;
    int32_t result;
    std::vector<int32_t> values;
  } cases[] = {
      {"design size only", table({}, {100, 0, 0, 0, 0}), 1, {100, 0, 0, 0, 0}},
      {"relative to the FeatureList", table({120, 2, 300, 100, 140}, {90, 1, 300, 100, 140}), 1,
       {120, 2, 300, 100, 140}},
      // Neither reading holds together: no answer rather than garbage.
      {"both implausible", table({0, 5, 5, 5, 5}, {90, 1, 300, 100, 140}), 0, {-1, -1, -1, -1, -1}},
      {"no parameters", table({}, {}), 0, {-1, -1, -1, -1, -1}},
  };
  cases[3].bytes.put16(26, 0);
  for (Case& c : cases) {
    Window w(c.bytes);
    int32_t out[5] = {-1, -1, -1, -1, -1};
    status = 0;
    EXPECT_EQ(sizeFeatureParams(&status, w.window, nullptr, &out[0], &out[1], &out[2], &out[3], &out[4]), c.result)
        << c.name;
    EXPECT_EQ((std::vector<int32_t>(out, out + 5)), c.values) << c.name;
  }
  // A font without a 'size' feature.
  OpenedFont dejavu("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
  ASSERT_NE(dejavu.font, nullptr);
  EXPECT_EQ(sizeFeatureParams(&status, dejavu.font->tableWindow(kTableGPOS), nullptr, &v[0], &v[1], &v[2], &v[3],
                              &v[4]),
            0);
}

TEST(BaselineOffsets, FontWithoutBaseTable) {
  OpenedFont font(testing::fixturePath("layout_fixture.ttf"));
  ASSERT_NE(font.font, nullptr);
  int32_t ascender = 0;
  int32_t descender = 0;
  int32_t gap = 0;
  font.font->verticalMetrics(&ascender, &descender, &gap);
  ASSERT_GT(ascender, 0);
  ASSERT_LT(descender, 0);
  auto scaled = [](int32_t units) { return float(units) * 12.0f / 1000.0f; };
  struct Case {
    int32_t dominant;
    int32_t vertical;
    std::vector<int32_t> units;  // the six baselines in font units, before the shift
  } cases[] = {
      {3, 0, {ascender, (ascender + descender) / 2, descender, 0, ascender, descender}},
      {1, 0, {ascender, (ascender + descender) / 2, descender, 0, ascender, descender}},
      {1, 1, {ascender - descender, (ascender - descender) / 2, 0, -descender, ascender - descender, 0}},
  };
  for (const Case& c : cases) {
    float out[kLineBaselineCount];
    int32_t status = 0;
    computeBaselineOffsets(&status, font.font, 12.0f, c.dominant, c.vertical, out);
    EXPECT_EQ(status, 0);
    for (int32_t k = 0; k < kLineBaselineCount; ++k) {
      EXPECT_FLOAT_EQ(out[k], scaled(c.units[size_t(k)]) - scaled(c.units[size_t(c.dominant)]))
          << c.dominant << " " << c.vertical << " " << k;
    }
    EXPECT_EQ(out[c.dominant], 0.0f);
  }
  // A dominant index beyond the six is not read: offsets from the origin.
  float out[kLineBaselineCount];
  int32_t status = 0;
  computeBaselineOffsets(&status, font.font, 12.0f, 6, 0, out);
  EXPECT_FLOAT_EQ(out[0], scaled(ascender));
  EXPECT_FLOAT_EQ(out[3], 0.0f);
}

uint32_t floatWord(float value) {
  uint32_t word = 0;
  std::memcpy(&word, &value, sizeof word);
  return word;
}

TEST(PositionItems, ShiftByKind) {
  OpenedFont font(testing::fixturePath("layout_fixture.ttf"));
  ASSERT_NE(font.font, nullptr);
  const float baselines[6] = {9.0f, 4.0f, -1.0f, 0.5f, 8.0f, -2.0f};
  // Items: a glyph on the roman line aligned by its roman baseline (0 in
  // this font); a glyph set upright in a vertical line aligned at its
  // centre; an object of height 0; a nested run (made from item 3) whose
  // record has a centre offset of 3.
  TextRun* run = testing::runOfGlyphs({4, 4, 1, 4, 5});
  for (int32_t k = 0; k < 5; ++k) TextRun::setItemLevel(run, k, 0);
  for (int32_t k = 0; k < 2; ++k) {
    TextRun::setItemKind(run, k, 1);
    TextRun::setItemFont(run, k, font.font);
    TextRun::setItemScale(run, k, 10.0f);
  }
  TextRun::setItemStyleValues(run, 0, 2.0f, uint16_t(3 | 3 << 8));
  TextRun::setItemStyleValues(run, 1, 0.0f, uint16_t(3 | 1 << 8));
  TextRun::setItemLevel(run, 1, 1);
  TextRun::setItemKind(run, 2, 5);
  TextRun::setItemStyleValues(run, 2, 1.5f, uint16_t(4 | 1 << 8));
  TextRun::setItemObjectBox(run, 2, 0, intptr_t(floatWord(7.0f)), 0, 0);
  TextRun::nestRange(run, 3, 5);
  ASSERT_EQ(TextRun::itemKind(run, 3), 4);
  const uint32_t record[8] = {0, floatWord(3.0f), 0, 0, 0, 0, 0, 0};
  TextRun::setItemRecord32(run, 3, record);
  positionItems(run, 0, 4, baselines);
  EXPECT_EQ(TextRun::errorCode(run), 0);
  EXPECT_FLOAT_EQ(TextRun::itemBaselineShift(run, 0), 0.5f + 2.0f);
  EXPECT_FLOAT_EQ(TextRun::itemBaselineShift(run, 1), 0.5f - 2.5f);  // half of 500 units at 10 per 1000
  EXPECT_FLOAT_EQ(TextRun::itemBaselineShift(run, 2), 8.0f + 1.5f);
  EXPECT_FLOAT_EQ(TextRun::itemBaselineShift(run, 3), 4.0f - 3.0f);
  // A line baseline index beyond the six reads the first, not past the array.
  TextRun::setItemStyleValues(run, 0, 2.0f, uint16_t(9 | 3 << 8));
  positionItems(run, 0, 1, baselines);
  EXPECT_FLOAT_EQ(TextRun::itemBaselineShift(run, 0), 9.0f + 2.0f);
  TextRun::destroy(run);
}

// Sets the big-endian 16-bit value at `offset` in the named table of a font
// file; false when the font has no such table.
bool setTableS16(std::vector<uint8_t>* font, const char tag[4], size_t offset, int16_t value) {
  std::vector<uint8_t>& b = *font;
  auto u16 = [&](size_t at) { return size_t(b[at] << 8 | b[at + 1]); };
  auto u32 = [&](size_t at) { return u16(at) << 16 | u16(at + 2); };
  for (size_t k = 0, n = u16(4); k < n; ++k) {
    size_t record = 12 + 16 * k;
    if (std::equal(tag, tag + 4, b.begin() + ptrdiff_t(record))) {
      size_t at = u32(record + 8) + offset;
      b[at] = uint8_t(uint16_t(value) >> 8);
      b[at + 1] = uint8_t(value);
      return true;
    }
  }
  return false;
}

// Glyphs in a row that change font, alignment or size each take their
// font's baseline for their own: none reuses the one of the glyph before.
TEST(PositionItems, EachGlyphAlignsByItsOwnBaselineAndSize) {
  OpenedFont font(testing::fixturePath("layout_fixture.ttf"));
  // The same font with a higher ascender, so another ideographic top.
  std::vector<uint8_t> taller = font.bytes;
  ASSERT_TRUE(setTableS16(&taller, "hhea", 4, 900));
  setTableS16(&taller, "OS/2", 68, 900);
  OpenedFont other(std::move(taller));
  ASSERT_NE(font.font, nullptr);
  ASSERT_NE(other.font, nullptr);
  const float baselines[6] = {9.0f, 4.0f, -1.0f, 0.5f, 8.0f, -2.0f};
  struct Glyph {
    int32_t alignment;
    float size;
    Font* font;
  };
  Font* a = font.font;
  Font* b = other.font;
  const Glyph kGlyphs[] = {{0, 10.0f, a}, {0, 10.0f, a}, {2, 10.0f, a}, {2, 20.0f, a}, {0, 20.0f, a},
                           {5, 20.0f, a}, {0, 10.0f, a}, {0, 10.0f, a}, {0, 10.0f, b}, {0, 10.0f, a}};
  const int32_t n = int32_t(std::size(kGlyphs));
  TextRun* run = testing::runOfGlyphs(std::vector<int32_t>(size_t(n), 4));
  for (int32_t k = 0; k < n; ++k) {
    TextRun::setItemKind(run, k, 1);
    TextRun::setItemLevel(run, k, 0);
    TextRun::setItemFont(run, k, kGlyphs[k].font);
    TextRun::setItemScale(run, k, kGlyphs[k].size);
    TextRun::setItemStyleValues(run, k, 0.0f, uint16_t(3 | kGlyphs[k].alignment << 8));
  }
  positionItems(run, 0, n, baselines);
  EXPECT_EQ(TextRun::errorCode(run), 0);
  bool someBaselineMoves = false;
  std::vector<float> expected;
  for (int32_t k = 0; k < n; ++k) {
    SCOPED_TRACE(k);
    int32_t status = 0;
    float own[6];
    computeBaselineOffsets(&status, kGlyphs[k].font, kGlyphs[k].size, -1, 0, own);
    someBaselineMoves = someBaselineMoves || own[kGlyphs[k].alignment] != 0.0f;
    expected.push_back(0.5f - own[kGlyphs[k].alignment]);
    EXPECT_EQ(TextRun::itemBaselineShift(run, k), expected.back());
  }
  EXPECT_TRUE(someBaselineMoves);  // else the fixture shows nothing
  // The fonts' baselines differ where they meet, else the font change shows nothing.
  EXPECT_NE(expected[8], expected[7]);
  TextRun::destroy(run);
}

// A child run placed at a boundary sits with its own baseline on the line
// baseline it names, moved by its shift; an unplaced one is left alone.
TEST(PositionItems, PlacesAttachedChildRuns) {
  const float baselines[6] = {9.0f, 4.0f, -1.0f, 0.5f, 8.0f, -2.0f};
  TextRun* run = testing::runOfGlyphs({4, 4, 4});
  ChildRunNode* placed = TextRun::addChildRun(run, 0);
  ChildRunNode* waiting = TextRun::addChildRun(run, 0);
  ASSERT_NE(placed, nullptr);
  ASSERT_NE(waiting, nullptr);
  const float own[6] = {7.0f, 3.0f, -2.0f, 0.0f, 6.0f, -1.5f};
  std::copy(own, own + 6, placed->baselines);
  placed->shift = 0.25f;
  placed->lineBaseline = 0;  // the line's ideographic top
  placed->ownBaseline = 2;   // the child's ideographic bottom
  waiting->offset = 42.0f;
  TextRun::setBoundaryAttachment(run, 1, 0, placed->run, 0);
  TextRun::setAttachmentResult(run, 1, 1, 0.0f);
  TextRun::setBoundaryAttachment(run, 2, 0, waiting->run, 0);  // not placed
  positionItems(run, 0, 3, baselines);
  EXPECT_FLOAT_EQ(placed->offset, 9.0f - (-2.0f) + 0.25f);
  EXPECT_FLOAT_EQ(waiting->offset, 42.0f);
  // Index bytes beyond the six read the first offsets.
  placed->lineBaseline = 9;
  placed->ownBaseline = 200;
  positionItems(run, 1, 2, baselines);
  EXPECT_FLOAT_EQ(placed->offset, 9.0f - 7.0f + 0.25f);
  EXPECT_EQ(TextRun::errorCode(run), 0);
  TextRun::destroy(run);
}

}  // namespace
}  // namespace mtext::cts
