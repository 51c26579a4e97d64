// The glyphs a lookup can start at and the font's cache of plans: the sets
// hold what the Coverages hold or are left out where a try could record an
// error, and shaping through the cache places every glyph where the plain
// plan walk does.

#include "text/lookup_start_glyphs.h"

#include <gtest/gtest.h>

#include "opentype_test_support.h"
#include "text/font_layout_cache.h"

namespace mtext::cts {
namespace {

using testing::HandLookup;
using testing::OpenedFont;
using testing::TableBytes;
using testing::Window;

uint32_t tag(const char* s) { return makeTag(s[0], s[1], s[2], s[3]); }

// A single substitution (format 2, one substitute per glyph) over the
// Coverage that follows it.
TableBytes singleOver(const TableBytes& coverage) {
  TableBytes t;
  t.list({2, 6, 0});  // format 2, Coverage at 6, no substitutes read here
  t.data.insert(t.data.end(), coverage.data.begin(), coverage.data.end());
  return t;
}

TableBytes coverageFormat1(std::initializer_list<uint32_t> glyphs) {
  TableBytes t;
  t.list({1, uint32_t(glyphs.size())}).list(glyphs);
  return t;
}

TableBytes coverageFormat2(uint32_t first, uint32_t last) {
  TableBytes t;
  t.list({2, 1, first, last, 0});
  return t;
}

// A chained context of format 3: one backtrack Coverage (format `backtrack`
// over glyph 4) and the input Coverages given, no lookahead, no records.
TableBytes chainedCoverages(uint32_t backtrackFormat, std::vector<std::initializer_list<uint32_t>> inputs) {
  TableBytes t;
  const uint32_t header = 2 + 2 + 2 + 2 + 2 * uint32_t(inputs.size()) + 2 + 2;
  t.list({3, 1, header});
  t.u16(uint32_t(inputs.size()));
  uint32_t at = header + 6;
  for (const auto& input : inputs) {
    t.u16(at);
    at += 4 + 2 * uint32_t(input.size());
  }
  t.list({0, 0});  // no lookahead, no lookup records
  t.list({backtrackFormat, 1, 4});
  for (const auto& input : inputs) t.list({1, uint32_t(input.size())}).list(input);
  return t;
}

// An extension (GSUB type 7) of the subtable, which follows it.
TableBytes extensionOf(uint32_t type, const TableBytes& subtable) {
  TableBytes t;
  t.list({1, type}).u32(8);
  t.data.insert(t.data.end(), subtable.data.begin(), subtable.data.end());
  return t;
}

// A GDEF whose GlyphClassDef (at 14) is the given bytes.
TableBytes gdefWithClasses(std::initializer_list<uint32_t> classDef) {
  TableBytes t;
  t.u32(0x00010000).list({14, 0, 0, 0, 0});
  t.list(classDef);
  return t;
}

TEST(LookupStartGlyphs, HoldWhatTheCoveragesHoldOrAreLeftOut) {
  const TableBytes soundGdef = gdefWithClasses({1, 5, 1, 3});  // glyph 5 a mark
  const TableBytes brokenGdef = gdefWithClasses({3, 0});       // ClassDef format 3
  TableBytes format3Coverage = singleOver(coverageFormat1({5}));
  format3Coverage.put16(6, 3);
  struct Case {
    const char* name;
    HandLookup lookup;
    const TableBytes* gdef;
    bool built;
    std::vector<uint32_t> inside;
    std::vector<uint32_t> outside;
  } cases[] = {
      {"two subtables, both formats",
       {1, {singleOver(coverageFormat1({5, 9})), singleOver(coverageFormat2(20, 22))}},
       nullptr,
       true,
       {5, 9, 20, 21, 22},
       {0, 4, 6, 19, 23, 0xFFFF}},
      {"an extension holds its subtable's glyphs",
       {7, {extensionOf(1, singleOver(coverageFormat1({300})))}},
       nullptr,
       true,
       {300},
       {299, 301}},
      {"a format 3 context starts at its first input only",
       {6, {chainedCoverages(1, {{7}, {8}})}},
       nullptr,
       true,
       {7},
       {4, 8}},
      {"a flagged lookup over a sound GDEF",
       {1, {singleOver(coverageFormat1({5, 9}))}, 8},
       &soundGdef,
       true,
       {5, 9},
       {6}},
      // Each of these would record an error at a glyph it does not cover.
      {"an unsupported lookup type", {8, {singleOver(coverageFormat1({5}))}}, nullptr, false, {}, {}},
      {"a Coverage of format 3", {1, {format3Coverage}}, nullptr, false, {}, {}},
      {"a backtrack Coverage of format 3", {6, {chainedCoverages(3, {{7}})}}, nullptr, false, {}, {}},
      {"a format 3 context without input", {6, {chainedCoverages(1, {})}}, nullptr, false, {}, {}},
      {"a Coverage running past the table", {1, {singleOver(TableBytes().list({1, 40, 5}))}}, nullptr, false, {}, {}},
      {"a flagged lookup over a broken GDEF", {1, {singleOver(coverageFormat1({5}))}, 8}, &brokenGdef, false, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint32_t> offsets;
    const TableBytes bytes = testing::lookupListTable({c.lookup}, &offsets);
    Window w(bytes);
    std::unique_ptr<Window> gdef = c.gdef != nullptr ? std::make_unique<Window>(*c.gdef) : nullptr;
    LayoutTable table(w.window);
    auto set = LookupStartGlyphs::build(&table, kTagGSUB, gdef != nullptr ? gdef->window : nullptr, offsets[0]);
    ASSERT_EQ(set != nullptr, c.built);
    for (uint32_t glyph : c.inside) EXPECT_TRUE(set->contains(glyph)) << glyph;
    for (uint32_t glyph : c.outside) EXPECT_FALSE(set->contains(glyph)) << glyph;
  }
}

// The code points of a UTF-8 string.
std::vector<uint32_t> codePoints(const std::string& text) {
  std::vector<uint32_t> out;
  for (size_t i = 0; i < text.size();) {
    const auto c = uint8_t(text[i]);
    const int length = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    uint32_t cp = length == 1 ? c : c & (0x7F >> length);
    for (int k = 1; k < length; ++k) cp = cp << 6 | (uint8_t(text[i + k]) & 0x3F);
    out.push_back(cp);
    i += length;
  }
  return out;
}

// The features the script engines ask for, enough to reach every kind of
// lookup in these fonts.
const std::vector<uint32_t> kGsubFeatures = {
    tag("ccmp"), tag("locl"), tag("rlig"), tag("liga"), tag("clig"), tag("calt"), tag("dlig"), tag("smcp"), tag("onum"),
    tag("init"), tag("medi"), tag("fina"), tag("isol"), tag("frac"), tag("vert"), tag("vrt2"), tag("hwid")};
const std::vector<uint32_t> kGposFeatures = {tag("kern"), tag("mark"), tag("mkmk"), tag("curs"),
                                             tag("dist"), tag("palt"), tag("vpal")};

struct Shaped {
  std::vector<testing::Placed> placed;
  int32_t end = 0;
  int32_t status = 0;
};

// GSUB then GPOS over the glyphs of the text: through the font's cached
// plans, or through plans built here and walked without start glyphs.
Shaped shape(const Font* font, const std::string& text, uint32_t script, bool cached) {
  std::vector<int32_t> glyphs;
  int32_t status = 0;
  for (uint32_t cp : codePoints(text)) glyphs.push_back(int32_t(font->glyphForChar(&status, cp)));
  TextRun* run = testing::runOfGlyphs(glyphs);
  int32_t end = int32_t(glyphs.size());
  const uint32_t language = tag("dflt");
  for (uint32_t table : {kTagGSUB, kTagGPOS}) {
    const std::vector<uint32_t>& tags = table == kTagGSUB ? kGsubFeatures : kGposFeatures;
    if (table == kTagGPOS) testing::setFontAdvances(font, run);
    if (cached) {
      end = applyLayoutFeatures(font, table, script, language, tags.data(), int32_t(tags.size()), run, 0, end, 0, end,
                                nullptr);
      continue;
    }
    TableWindow* window = font->tableWindow(table == kTagGSUB ? kTableGSUB : kTableGPOS);
    if (window == nullptr) continue;
    int32_t planStatus = 0;
    FeatureSet* set = FeatureSet::create(mallocClientMemory(), &planStatus, window, script, language, 0);
    LookupPlan* plan =
        LookupPlan::create(mallocClientMemory(), &planStatus, window, set, tags.data(), int32_t(tags.size()));
    end = applyLookupPlan(mallocClientMemory(), &planStatus, run, table, window, font->tableWindow(kTableGDEF), plan, 0,
                          end, 0, end, nullptr, nullptr, nullptr);
    LookupPlan::destroy(plan);
    FeatureSet::destroy(set);
    TextRun::setError(run, planStatus);
  }
  Shaped out{testing::placements(run), end, TextRun::errorCode(run)};
  TextRun::destroy(run);
  return out;
}

TEST(FontLayoutCache, ShapingThroughTheCachePlacesGlyphsAsThePlainWalk) {
  struct Case {
    std::string font;
    const char* script;
    const char* text;
  } cases[] = {
      {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "latn",
       "office AVAWAY Ta. Vo, ﬁ 1/2 e\xCC\x81\xCC\x83 i\xCC\x88j"},
      {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "arab", "\xD8\xB3\xD9\x84\xD8\xA7\xD9\x85 \xD9\x84\xD8\xA7"},
      {"/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf", "latn", "Small Caps office 0123 A\xCC\x8A To"},
      {"/usr/share/fonts/truetype/noto/NotoNaskhArabic-Regular.ttf", "arab",
       "\xD8\xA8\xD9\x90\xD8\xB3\xD9\x92\xD9\x85\xD9\x90 \xD9\x84\xD9\x84\xD9\x87"},
      {"/usr/share/fonts/truetype/noto/NotoSerif-Regular.ttf", "latn", "Th office AVA fi fl"},
      {"/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc", "kana",
       "\xE3\x80\x8C\xE3\x81\x82\xE3\x83\xBC\xE6\xBC\xA2\xEF\xBC\x88\xE3\x80\x82\xE3\x80\x8D"},
      {"/usr/share/fonts/truetype/noto/NotoSansDevanagari-Regular.ttf", "deva",
       "\xE0\xA4\x95\xE0\xA5\x8D\xE0\xA4\xB7 \xE0\xA4\xB9\xE0\xA4\xBF\xE0\xA4\x82"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.font + " " + c.script);
    OpenedFont font(c.font);
    ASSERT_NE(font.font, nullptr);
    const Shaped plain = shape(font.font, c.text, tag(c.script), false);
    for (int pass = 0; pass < 2; ++pass) {  // building the plans, then using them
      const Shaped cached = shape(font.font, c.text, tag(c.script), true);
      EXPECT_EQ(cached.placed, plain.placed);
      EXPECT_EQ(cached.end, plain.end);
      EXPECT_EQ(cached.status, plain.status);
    }
  }
}

TEST(FontLayoutCache, KeepsCleanPlansOnly) {
  OpenedFont font(testing::fixturePath("layout_fixture.ttf"));
  ASSERT_NE(font.font, nullptr);
  TableWindow* gsub = font.font->tableWindow(kTableGSUB);
  const uint32_t liga = tag("liga");
  const LayoutRequest request{kTagGSUB, tag("latn"), tag("dflt"), 0, &liga, 1};
  int32_t status = 0;
  const LookupPlan* first = FontLayoutCache::plan(font.font, gsub, request, &status).get();
  EXPECT_EQ(FontLayoutCache::plan(font.font, gsub, request, &status).get(), first);
  EXPECT_EQ(status, 0);

  // A 'liga' feature naming lookup 3 of a LookupList of none: the build
  // records the bad index, and so does every later use.
  TableBytes t;
  t.u32(0x00010000).list({10, 30, 44});    // ScriptList, FeatureList, LookupList
  t.list({1}).u32(tag("lark")).list({8});  // 10: one script, at 18
  t.list({4, 0});                          // 18: its default LangSys at 22
  t.list({0, 0xFFFF, 1, 0});               // 22: feature 0
  t.list({1}).u32(liga).list({8});         // 30: one feature, at 38
  t.list({0, 1, 3});                       // 38: lookup 3
  t.list({0});                             // 44: no lookups
  Window broken(t);
  const LayoutRequest bad{kTagGSUB, tag("lark"), tag("dflt"), 0, &liga, 1};
  for (int use = 0; use < 2; ++use) {
    status = 0;
    const RequestPlan plan = FontLayoutCache::plan(font.font, broken.window, bad, &status);
    ASSERT_NE(plan.get(), nullptr);
    EXPECT_EQ(status, kOtIndexOutOfRange) << use;
  }
}

}  // namespace
}  // namespace mtext::cts
