// The font's OpenType layout operations on real fonts: the same answers as
// the text shaping area's layout services they stand on, and hb-shape's
// glyphs and positions for the runs they shape.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../text/opentype_test_support.h"
#include "fontscaler/font.h"

namespace mtext::cts {
namespace {

using testing::OpenedFont;
using testing::Placed;

// These paths must exist on the machine: each test asserts that its font opens, so a missing font
// fails the test instead of skipping it.
const std::string kNoto = "/usr/share/fonts/truetype/noto/";
const std::string kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Reads exactly four characters, so shorter names need their padding spaces written out, as in
// "TRK ".
uint32_t tag(const char* s) { return makeTag(s[0], s[1], s[2], s[3]); }

std::vector<uint32_t> tags(const std::vector<const char*>& names) {
  std::vector<uint32_t> out;
  for (const char* name : names) out.push_back(tag(name));
  return out;
}

TEST(FontLayout, HasLayoutFeaturesAnswersAsTheLayoutServices) {
  // The rows fix three rules. One feature found is enough, so zzzz with liga gives 1. A feature
  // that is absent gives 0 with no error. A table other than GSUB or GPOS, or an empty feature
  // list, gives 0 with an error status.
  struct Case {
    std::string font;
    const char* table;
    const char* script;
    const char* language;
    std::vector<const char*> features;
    int32_t want, wantStatus;
  } const cases[] = {
      {kDejaVuSans, "GSUB", "latn", "dflt", {"liga"}, 1, 0},
      {kDejaVuSans, "GPOS", "latn", "dflt", {"kern"}, 1, 0},
      {kDejaVuSans, "GPOS", "latn", "dflt", {"liga"}, 0, 0},
      {kDejaVuSans, "GPOS", "zzzz", "dflt", {"kern"}, 1, 0},  // the DFLT script, which has only kerning
      {kDejaVuSans, "GPOS", "zzzz", "dflt", {"mark"}, 0, 0},
      {kDejaVuSans, "GSUB", "latn", "dflt", {"zzzz", "liga"}, 1, 0},
      {kNoto + "NotoSans-Regular.ttf", "GPOS", "latn", "TRK ", {"mkmk"}, 1, 0},
      {kNoto + "NotoSans-Regular.ttf", "GSUB", "cyrl", "dflt", {"abvs"}, 0, 0},
      {kNoto + "NotoSansDevanagari-Regular.ttf", "GSUB", "dev2", "dflt", {"akhn"}, 1, 0},
      {kNoto + "NotoSansDevanagari-Regular.ttf", "GPOS", "dev2", "dflt", {"abvm", "blwm"}, 1, 0},
      {kDejaVuSans, "kern", "latn", "dflt", {"kern"}, 0, 0x03550603},
      {kDejaVuSans, "GSUB", "latn", "dflt", {}, 0, 0x03550603},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.font + " " + c.table + " " + c.script);
    OpenedFont font(c.font);
    ASSERT_NE(font.font, nullptr) << "cannot open " << c.font;
    const std::vector<uint32_t> features = tags(c.features);
    // Each call gets its own status, so an error from the first cannot pass for one from the
    // second.
    int32_t status = 0, serviceStatus = 0;
    const int32_t got = font.font->hasLayoutFeatures(&status, tag(c.table), tag(c.script), tag(c.language),
                                                     features.data(), int32_t(features.size()));
    const int32_t service = hasLayoutFeatures(font.font, &serviceStatus, tag(c.table), tag(c.script),
                                              tag(c.language), features.data(), int32_t(features.size()));
    EXPECT_EQ(got, c.want);
    EXPECT_EQ(status, c.wantStatus);
    EXPECT_EQ(got, service);
    EXPECT_EQ(status, serviceStatus);
  }
}

// The UTF-8 text's glyphs through the font's character map.
std::vector<int32_t> glyphsOfText(const Font* font, const std::string& text) {
  std::vector<int32_t> glyphs;
  int32_t status = 0;
  for (size_t k = 0; k < text.size();) {
    const auto byte = uint8_t(text[k]);
    // The lead byte gives the sequence length. Three bytes is the longest form decoded, which
    // covers codes up to U+FFFF, so the test texts must stay within that range.
    const int32_t length = byte < 0x80 ? 1 : byte < 0xE0 ? 2 : 3;
    uint32_t code = length == 1 ? byte : length == 2 ? byte & 0x1F : byte & 0x0F;
    // Each continuation byte adds six bits. For CC 81 the lead leaves 0x0C, and 0x0C << 6 | 0x01
    // is U+0301; E0 A4 B0 gives U+0930 the same way.
    for (int32_t m = 1; m < length; ++m) code = code << 6 | (uint8_t(text[k + size_t(m)]) & 0x3F);
    glyphs.push_back(int32_t(font->glyphForChar(&status, code)));
    k += size_t(length);
  }
  return glyphs;
}

// GSUB then GPOS features over a run of the text's glyphs, through the
// font's operation (or the layout service); the placed glyphs.
std::vector<Placed> shape(const Font* font, const std::string& text, const std::vector<const char*>& gsub,
                          const std::vector<const char*>& gpos, const char* script, uint32_t gposTag,
                          bool throughFont) {
  // The run belongs to this function, which must destroy it once the placements have been read
  // out.
  TextRun* run = testing::runOfGlyphs(glyphsOfText(font, text));
  for (int32_t pass = 0; pass < 2; ++pass) {
    const std::vector<uint32_t> features = tags(pass == 0 ? gsub : gpos);
    // Advances are set between the passes: they must belong to the glyphs that substitution
    // leaves, and positioning then adjusts them. This comes before the empty-list check, so a run
    // without GPOS features still gets its advances.
    if (pass == 1) testing::setFontAdvances(font, run);
    if (features.empty()) continue;
    // gposTag replaces the table tag of the second pass only; substitution asks for GSUB whichever
    // tag the caller gives.
    const uint32_t table = pass == 0 ? kTagGSUB : gposTag;
    // The item count is read again in each pass, because a ligature formed by GSUB can leave fewer
    // glyphs than the text had.
    const int32_t n = TextRun::itemCount(run), count = int32_t(features.size());
    if (throughFont) {
      font->applyLayout(table, tag(script), tag("dflt"), features.data(), count, run, 0, n, 0, n, nullptr);
    } else {
      applyLayoutFeatures(font, table, tag(script), tag("dflt"), features.data(), count, run, 0, n, 0, n, nullptr);
    }
  }
  // A fatal assertion cannot be used in a function that returns a value, and leaving early would
  // also skip the destroy below.
  EXPECT_EQ(TextRun::errorCode(run), 0);
  std::vector<Placed> placed = testing::placements(run);
  TextRun::destroy(run);
  return placed;
}

TEST(FontLayout, ApplyLayoutShapesAsTheLayoutServicesAndHbShape) {
  // script is the OpenType tag given to the font, and hbScript is the script given to hb-shape.
  // They differ for Devanagari, where the font is asked for dev2 and hb-shape for deva.
  struct Case {
    std::string font;
    std::vector<const char*> gsub, gpos;
    const char* script;
    const char* hbScript;
    const char* text;
  } const cases[] = {
      {kDejaVuSans, {"liga"}, {"kern"}, "latn", "latn", "affluent Toffee AVAT Wa"},
      {kDejaVuSans, {}, {"mark", "mkmk"}, "latn", "latn", "x\xcc\x81 q\xcc\xa3\xcc\x81 b\xcc\x82\xcc\x83"},
      {kNoto + "NotoSans-Regular.ttf", {}, {"kern", "mark", "mkmk"}, "latn", "latn", "To LT Yo x\xcc\x81\xcc\x82"},
      {kNoto + "NotoSansDevanagari-Regular.ttf", {"blws"}, {"blwm"}, "dev2", "deva",
       "\xe0\xa4\xb0\xe0\xa5\x81 \xe0\xa4\xb9\xe0\xa5\x83 \xe0\xa4\x95\xe0\xa5\xa2"},
  };
  // Features for hb-shape to switch off, in its own minus syntax, since it applies script features
  // without being asked while the font applies only those listed. The leading comma lets the
  // string follow another list.
  const std::string scriptOff = ",-nukt,-akhn,-rphf,-rkrf,-pref,-blwf,-abvf,-half,-pstf,-vatu,-cjct,-pres,-abvs,-blws,-psts,-haln";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.font + " " + c.text);
    OpenedFont font(c.font);
    ASSERT_NE(font.font, nullptr) << "cannot open " << c.font;
    std::string features;
    // Joins both lists in hb-shape's syntax: liga and kern become "+liga,+kern". Only the first
    // entry goes without a comma.
    for (const auto* list : {&c.gsub, &c.gpos}) {
      for (const char* feature : *list) features += std::string(features.empty() ? "+" : ",+") + feature;
    }
    const std::vector<Placed> expected = testing::oraclePlacements(c.font, c.text, features, c.hbScript, "ltr", scriptOff);
    ASSERT_FALSE(expected.empty()) << "hb-shape (libharfbuzz-bin) missing";
    // The result through the font is compared twice, with hb-shape and with the layout service, so
    // a mismatch shows which of the two it departs from.
    const std::vector<Placed> got = shape(font.font, c.text, c.gsub, c.gpos, c.script, kTagGPOS, true);
    EXPECT_EQ(got, expected);
    EXPECT_EQ(got, shape(font.font, c.text, c.gsub, c.gpos, c.script, kTagGPOS, false));
    // Any table tag other than "GSUB" asks for GPOS (the service itself
    // applies nothing for such a tag).
    EXPECT_EQ(shape(font.font, c.text, c.gsub, c.gpos, c.script, tag("kern"), true), got);
  }
}

TEST(FontLayout, LigatureCaretsOfEveryGlyphAsTheLayoutServices) {
  for (const std::string& path : {kNoto + "NotoSans-Regular.ttf", kNoto + "NotoSerif-Regular.ttf", kDejaVuSans}) {
    SCOPED_TRACE(path);
    OpenedFont font(path);
    ASSERT_NE(font.font, nullptr) << "cannot open " << path;
    int32_t status = 0;
    // The glyph count is the 16-bit field at offset 4 of maxp, after the 4-byte version.
    const uint32_t glyphCount = uint32_t(font.font->tableWindow(kTableMaxp)->readU16(&status, 4));
    int32_t ligatures = 0;
    for (uint32_t glyph = 0; glyph < glyphCount; ++glyph) {
      int32_t carets[8] = {}, serviceCarets[8] = {};
      int32_t statusA = 0, statusB = 0;
      const int32_t count = font.font->ligatureCarets(&statusA, glyph, carets, 8);
      // A fatal check, so the loop stops at the first glyph that differs instead of reporting
      // thousands.
      ASSERT_EQ(count, ligatureCaretPositions(&statusB, font.font, glyph, serviceCarets, 8)) << glyph;
      ASSERT_EQ(statusA, statusB);
      // The count is limited to 8 here because that is all the arrays hold.
      for (int32_t k = 0; k < count && k < 8; ++k) EXPECT_EQ(carets[k], serviceCarets[k]) << glyph;
      // Adds one for each glyph that has carets, however many it has. Without this total, two
      // sides that both found nothing would pass.
      ligatures += count > 0;
    }
    // Noto's f ligatures have carets; DejaVu Sans has no caret list.
    EXPECT_EQ(ligatures > 0, path != kDejaVuSans);
  }
}

TEST(FontLayout, OpticalSizeAsTheLayoutServices) {
  OpenedFont fixture(testing::fixturePath("layout_fixture.ttf"));
  OpenedFont dejavu(kDejaVuSans);
  ASSERT_NE(fixture.font, nullptr);
  ASSERT_NE(dejavu.font, nullptr);
  int32_t status = 0;
  // Both arrays start at -1, so an output that neither call writes would still compare equal. The
  // literal 256 checked below guards against that for one of them.
  int32_t got[5] = {-1, -1, -1, -1, -1}, want[5] = {-1, -1, -1, -1, -1};
  ASSERT_EQ(fixture.font->opticalSize(&status, &got[0], &got[1], &got[2], &got[3], &got[4]), 1);
  // The service is handed the GPOS and name windows, while the font's method finds its tables
  // itself.
  ASSERT_EQ(sizeFeatureParams(&status, fixture.font->tableWindow(kTableGPOS), fixture.font->tableWindow(kTableName),
                              &want[0], &want[1], &want[2], &want[3], &want[4]),
            1);
  for (int32_t k = 0; k < 5; ++k) EXPECT_EQ(got[k], want[k]) << k;
  EXPECT_EQ(got[2], 256);  // the subfamily name the fixture gives
  int32_t untouched[5] = {-1, -1, -1, -1, -1};
  // A font without optical size data gives 0 and no error, and leaves the caller's values alone.
  EXPECT_EQ(dejavu.font->opticalSize(&status, &untouched[0], &untouched[1], &untouched[2], &untouched[3],
                                     &untouched[4]),
            0);
  EXPECT_EQ(untouched[0], -1);
  EXPECT_EQ(status, 0);
}

}  // namespace
}  // namespace mtext::cts
