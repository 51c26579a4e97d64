// GSUB lookups applied through the plan walk, on the fixture font made by
// make_layout_fixtures.py and on Debian fonts against hb-shape.

#include <gtest/gtest.h>

#include "opentype_test_support.h"

namespace mtext::cts {
namespace {

using testing::HandLookup;
using testing::OpenedFont;
using testing::TableBytes;
using testing::Window;

// Glyph ids of layout_fixture.ttf.
enum : int32_t {
  f = 1, i, l, a, b, c, x, d, f_i, f_f_i, f_f, a_sc, a_alt, lam, alef, mark, lam_alef, mark2, e, e_sc, g
};

uint32_t tag(const char* s) { return makeTag(s[0], s[1], s[2], s[3]); }

struct Applied {
  std::vector<int32_t> glyphs;
  int32_t end = 0;
  int32_t status = 0;
  TextRun* run = nullptr;
  ~Applied() { TextRun::destroy(run); }
};

// Applies the GSUB features to the glyphs over the whole run.
void applyGsub(const Font* font, const std::vector<const char*>& features, const std::vector<int32_t>& glyphs,
               Applied* out, LookupFilter* filter = nullptr, uint32_t script = makeTag('l', 'a', 't', 'n')) {
  std::vector<uint32_t> tags;
  for (const char* feature : features) tags.push_back(tag(feature));
  out->run = testing::runOfGlyphs(glyphs);
  int32_t n = int32_t(glyphs.size());
  out->end = applyLayoutFeatures(font, kTagGSUB, script, makeTag('d', 'f', 'l', 't'), tags.data(),
                                 int32_t(tags.size()), out->run, 0, n, 0, n, filter);
  out->glyphs = itemCodes(out->run);
  out->status = TextRun::errorCode(out->run);
}

class GsubFixture : public ::testing::Test {
 protected:
  OpenedFont font{testing::fixturePath("layout_fixture.ttf")};
  void SetUp() override { ASSERT_NE(font.font, nullptr) << std::hex << font.status; }
};

TEST_F(GsubFixture, LookupTypesGiveExpectedGlyphs) {
  struct Case {
    std::vector<const char*> features;
    std::vector<int32_t> input;
    std::vector<int32_t> output;
    int32_t status;
  } cases[] = {
      {{"smcp"}, {a, b, e}, {a_sc, b, e_sc}, 0},                 // single substitution
      {{"liga"}, {f, f, i, f, i, l}, {f_f_i, f_i, l}, 0},        // ligatures, stored order
      {{"liga"}, {f, l, f}, {f, l, f}, 0},                       // a ligature cut by the range end
      {{"ccmp"}, {d, x, d}, {d, a, b, c, d}, 0},                 // multiple substitution
      {{"aalt"}, {a, b, a}, {a_sc, b, a_sc}, 0},                 // alternate: the first stored (a.sc)
      {{"salt"}, {d, l, b}, {g, f_f}, 0},                        // extension: single and ligature inside
      {{"ss01"}, {a, b, c}, {a, e, c}, kOtUnsupportedSubtable},  // reverse chaining: passed over
      {{"rlig"}, {lam, mark, alef, b}, {lam_alef, mark, b}, 0},  // IgnoreMarks ligature
      {{"smcp", "liga"}, {f, i, a}, {f_i, a_sc}, 0},
      {{"liga", "smcp"}, {f, i, a}, {f_i, a_sc}, 0},
      {{"kern"}, {f, i}, {f, i}, 0},                             // no such feature
      // Chained context format 3: [a d] b' [c x] -> e (hb-shape agrees).
      {{"calt"}, {a, b, c, d, b, x, b, c}, {a, e, c, d, e, x, b, c}, 0},
      {{"calt"}, {b, c}, {b, c}, 0},
      // Rules of formats 1 and 2 (hb-shape agrees where it has the glyphs).
      {{"ss02"}, {a, b, c, d}, {a, e, g, d}, 0},  // chained 1: the first stored rule of b's set
      {{"ss02"}, {a, b, c}, {a, x, c}, 0},        // no lookahead d: the second rule
      {{"ss02"}, {d, b, c}, {d, e, c}, 0},
      {{"ss02"}, {a, mark, b, mark2, c, mark, d}, {a, mark, e, mark2, g, mark, d}, 0},  // IgnoreMarks
      {{"ss03"}, {b, c, b, b}, {e, g, b, b}, 0},                                       // context 1
      {{"ss04"}, {b, c, b, x}, {e, c, e, x}, 0},                                       // context 2
      {{"ss04"}, {l, c, a, c}, {l, g, a, c}, 0},  // class 0 (unlisted) has a rule set
      {{"ss05"}, {a, b, x, d, b, c, b, b, c}, {a, e, x, d, e, c, b, b, c}, 0},  // chained 2
  };
  for (const Case& c : cases) {
    Applied r;
    applyGsub(font.font, c.features, c.input, &r);
    EXPECT_EQ(r.glyphs, c.output) << c.features[0];
    EXPECT_EQ(r.end, int32_t(c.output.size())) << c.features[0];
    EXPECT_EQ(r.status, c.status) << c.features[0];
  }
}

// Ligatures in a range that ends before the run does: the items after the
// range keep their order behind the shortened range.
TEST_F(GsubFixture, LigaturesBeforeTheRunsEnd) {
  const std::vector<uint32_t> tags = {tag("liga"), tag("smcp")};
  TextRun* run = testing::runOfGlyphs({f, i, f, f, i, a, f, i});
  EXPECT_EQ(
      applyLayoutFeatures(font.font, kTagGSUB, tag("latn"), tag("dflt"), tags.data(), 2, run, 0, 6, 0, 6, nullptr), 3);
  EXPECT_EQ(itemCodes(run), (std::vector<int32_t>{f_i, f_f_i, a_sc, f, i}));
  TextRun::destroy(run);
}

TEST_F(GsubFixture, LigatureComponentsOfMarks) {
  // lam mark alef: the mark follows the first component (number 0); the
  // ligature (GDEF class 2) counts two components.
  Applied first;
  applyGsub(font.font, {"rlig"}, {lam, mark, alef}, &first);
  ASSERT_EQ(first.glyphs, (std::vector<int32_t>{lam_alef, mark}));
  EXPECT_EQ(TextRun::itemLigatureComponent(first.run, 1), 0);
  EXPECT_EQ(TextRun::itemComponentCount(first.run, 0), 2);
  // lam alef mark: the mark follows the last component (number 1).
  Applied last;
  applyGsub(font.font, {"rlig"}, {lam, alef, mark2, b}, &last);
  ASSERT_EQ(last.glyphs, (std::vector<int32_t>{lam_alef, mark2, b}));
  EXPECT_EQ(TextRun::itemLigatureComponent(last.run, 1), 1);
  EXPECT_EQ(TextRun::itemLigatureComponent(last.run, 2), 0);
}

struct RecordingFilter {
  LookupFilter base;
  int32_t refuseAll = 0;
  std::vector<std::string> calls;
};

int32_t recordCall(LookupFilter* filter, TextRun*, const int32_t* positions, int32_t count, const int32_t* features,
                   int32_t featureCount) {
  auto* self = reinterpret_cast<RecordingFilter*>(filter);
  std::string call;
  for (int32_t k = 0; k < count; ++k) call += std::to_string(positions[k]) + ",";
  call += "/";
  for (int32_t k = 0; k < featureCount; ++k) call += std::to_string(features[k]) + ",";
  self->calls.push_back(call);
  return self->refuseAll ? 0 : 1;
}

TEST_F(GsubFixture, FilterSeesPositionsAndEveryRequestingFeature) {
  RecordingFilter filter{{recordCall}, 0, {}};
  Applied r;
  // 'smcp' twice: lookup 1 runs once, told about both requests.
  applyGsub(font.font, {"smcp", "liga", "smcp"}, {b, f, b, i, a}, &r, &filter.base);
  EXPECT_EQ(r.glyphs, (std::vector<int32_t>{b, f, b, i, a_sc}));
  EXPECT_EQ(filter.calls, (std::vector<std::string>{"4,/0,2,"}));

  RecordingFilter refusing{{recordCall}, 1, {}};
  Applied refused;
  applyGsub(font.font, {"liga"}, {f, f, i}, &refused, &refusing.base);
  EXPECT_EQ(refused.glyphs, (std::vector<int32_t>{f, f, i}));
  // Each Ligature of the set is offered in turn; nothing is formed.
  EXPECT_EQ(refusing.calls, (std::vector<std::string>{"0,1,2,/0,", "1,2,/0,"}));
}

int32_t refuseTwoInputs(LookupFilter*, TextRun*, const int32_t*, int32_t count, const int32_t*, int32_t) {
  return count == 2 ? 0 : 1;
}

TEST_F(GsubFixture, ChainedRuleBoundsAndFilter) {
  // The lookahead d lies beyond the lookahead limit: the first rule fails
  // and the second (a b' -> x) applies.
  TextRun* run = testing::runOfGlyphs({a, b, c, d});
  uint32_t ss02 = tag("ss02");
  applyLayoutFeatures(font.font, kTagGSUB, tag("latn"), tag("dflt"), &ss02, 1, run, 0, 3, 0, 4, nullptr);
  EXPECT_EQ(itemCodes(run), (std::vector<int32_t>{a, x, c, d}));
  TextRun::destroy(run);
  // A filter that refuses the first matching rule lets the next one apply.
  LookupFilter refuse{refuseTwoInputs};
  Applied r;
  applyGsub(font.font, {"ss02"}, {a, b, c, d}, &r, &refuse);
  EXPECT_EQ(r.glyphs, (std::vector<int32_t>{a, x, c, d}));
}

TEST(GsubProcessors, ContextRuleEdgeCases) {
  TableBytes plus10;  // single substitution of glyph 3: +10
  plus10.list({1, 6, 10, 1, 1, 3});
  // Context format 1 and chained format 1, each with a rule set of two
  // rules for glyph 3: the first has no input glyphs; the second would apply
  // lookup 1.
  TableBytes context;
  context.list({1, 8, 1, 14, 1, 1, 3});
  context.list({2, 6, 10, 0, 0, 1, 1, 0, 1});
  TableBytes chained;
  chained.list({2, 8, 1, 14, 1, 1, 3});
  chained.list({2, 6, 14, 0, 0, 0, 0, 0, 1, 0, 1, 0, 1});
  chained.put16(0, 1);
  struct Case {
    uint32_t type;
    TableBytes subtable;
    int32_t status;
  } zeroInput[] = {{5, context, kOtContextInput}, {6, chained, kOtChainContextInput}};
  for (const Case& c : zeroInput) {
    testing::HandLayout layout({{c.type, {c.subtable}}, {1, {plus10}}}, {3, 3}, kTagGSUB);
    EXPECT_EQ(layout.glyphs(), (std::vector<int32_t>{3, 3})) << c.type;
    EXPECT_EQ(layout.status, c.status) << c.type;
  }

  // A rule of one input glyph and no records applies without a change: the
  // lookup's next subtable is not tried at that glyph.
  TableBytes bare;
  bare.list({1, 8, 1, 14, 1, 1, 3});
  bare.list({1, 4, 1, 0});
  testing::HandLayout noRecords({{5, {bare, plus10}}}, {3, 4}, kTagGSUB);
  EXPECT_EQ(noRecords.glyphs(), (std::vector<int32_t>{3, 4}));
  EXPECT_EQ(noRecords.status, 0);

  // Chained format 3 with backtrack coverages [{1}, {2}]: the glyph nearest
  // the input is tested against the first, unless the font lists them in
  // reverse order.
  TableBytes coverage3;
  coverage3.list({3, 2, 20, 26, 1, 32, 0, 1, 0, 1});
  coverage3.list({1, 1, 1, 1, 1, 2, 1, 1, 3});
  auto standard = [](const void*) -> int32_t { return 0; };
  auto reversed = [](const void*) -> int32_t { return 1; };
  struct Order {
    BacktrackOrderPredicate predicate;
    std::vector<int32_t> input;
    std::vector<int32_t> output;
  } orders[] = {
      {standard, {2, 1, 3}, {2, 1, 13}},
      {standard, {1, 2, 3}, {1, 2, 3}},
      {reversed, {1, 2, 3}, {1, 2, 13}},
      {reversed, {2, 1, 3}, {2, 1, 3}},
      {nullptr, {2, 1, 3}, {2, 1, 13}},
  };
  for (const Order& o : orders) {
    testing::HandLayout layout({{6, {coverage3}}, {1, {plus10}}}, o.input, kTagGSUB, o.predicate);
    EXPECT_EQ(layout.glyphs(), o.output) << o.input[0];
    EXPECT_EQ(layout.status, 0);
  }
}

TEST(GsubProcessors, SubtableEdgeCases) {
  auto run = [](TableBytes subtable, uint32_t type, std::vector<int32_t> input, int32_t* status, int32_t* end) {
    testing::HandLayout layout({{type, {subtable}}}, input, kTagGSUB);
    *status = layout.status;
    *end = layout.end;
    return layout.glyphs();
  };
  int32_t status = 0;
  int32_t end = 0;
  // Single format 1, delta 0xFFFF: 5 -> 4.
  TableBytes single;
  single.list({1, 6, 0xFFFF, 1, 1, 5});
  EXPECT_EQ(run(single, 1, {5, 6}, &status, &end), (std::vector<int32_t>{4, 6}));
  EXPECT_EQ(status, 0);
  // Multiple: Sequence of 3 at item 4 of 6 items.
  TableBytes multiple;
  multiple.list({1, 8, 1, 14});    // format, coverage, one Sequence
  multiple.list({1, 1, 7});        // 8: coverage {7}
  multiple.list({3, 20, 21, 22});  // 14: Sequence
  EXPECT_EQ(run(multiple, 2, {1, 2, 3, 4, 7, 5}, &status, &end), (std::vector<int32_t>{1, 2, 3, 4, 20, 21, 22, 5}));
  EXPECT_EQ(end, 8);
  EXPECT_EQ(status, 0);
  // An empty Sequence is refused and the glyph stays.
  TableBytes empty;
  empty.list({1, 8, 1, 14});
  empty.list({1, 1, 7});
  empty.list({0});
  EXPECT_EQ(run(empty, 2, {7}, &status, &end), (std::vector<int32_t>{7}));
  EXPECT_EQ(status, kOtEmptySequence);
  // A coverage index beyond the Sequence array selects nothing.
  TableBytes beyond;
  beyond.list({1, 8, 1, 16});
  beyond.list({1, 2, 7, 9});  // 8: coverage {7, 9}; glyph 9 has index 1, the array one entry
  beyond.list({1, 30});       // 16: Sequence
  EXPECT_EQ(run(beyond, 2, {9, 7}, &status, &end), (std::vector<int32_t>{9, 30}));
  EXPECT_EQ(status, kOtIndexOutOfRange);
  // GSUB lookup type 8 is not supported.
  TableBytes reverse;
  reverse.list({1, 6, 0, 1, 1, 5});
  EXPECT_EQ(run(reverse, 8, {5}, &status, &end), (std::vector<int32_t>{5}));
  EXPECT_EQ(status, kOtUnsupportedSubtable);
}

// The one lookup at offset 14 of a table whose lookup list is at 10,
// applied to a run of the glyphs: the end the application returns, its
// status and the glyphs it leaves.
struct AppliedLookup {
  int32_t end;
  int32_t status;
  std::vector<int32_t> glyphs;
};
AppliedLookup applyLookupAt14(const TableBytes& table, const std::vector<int32_t>& glyphs) {
  Window w(table);
  uint32_t lookup = 14;
  int32_t feature = 0;
  LookupPlan plan;
  plan.count = 1;
  plan.lookupOffsets = &lookup;
  plan.featureIndices = &feature;
  TextRun* run = testing::runOfGlyphs(glyphs);
  AppliedLookup applied{0, 0, {}};
  const int32_t n = int32_t(glyphs.size());
  applied.end = applyLookupPlan(mallocClientMemory(), &applied.status, run, kTagGSUB, w.window, nullptr, &plan, 0, n,
                                0, n, nullptr, nullptr, nullptr);
  applied.glyphs = itemCodes(run);
  TextRun::destroy(run);
  return applied;
}

// One lookup of 30000 subtables that all name the same single substitution,
// which covers no glyph: every position would try them all. A plan
// application tries a bounded number of subtables per item of the run, then
// stops and reports the limit.
TEST(GsubProcessors, SubtableTriesAreBoundedByTheRun) {
  constexpr uint32_t kSubtables = 30000;
  TableBytes t;
  t.u32(0x00010000).list({0, 0, 10});  // LookupList at 10
  t.list({1, 4});                      // 10: one lookup, at +4
  t.list({1, 0, kSubtables});          // 14: single substitution
  for (uint32_t i = 0; i < kSubtables; ++i) t.u16(6 + 2 * kSubtables);
  t.list({1, 6, 10, 1, 0});  // format 1, coverage +6, delta 10; coverage of no glyph
  const std::vector<int32_t> glyphs(16, 3);
  const AppliedLookup applied = applyLookupAt14(t, glyphs);
  EXPECT_EQ(applied.end, int32_t(glyphs.size()));
  EXPECT_EQ(applied.status, kOtNestingLimit);
  EXPECT_EQ(applied.glyphs, glyphs);
}

// A ligature lookup of 30000 subtables: the first joins 3 3 into 9, the
// rest cover no glyph. The walk forms the ligature, then spends the tries
// on the next glyph and stops: the item the ligature merged away still
// leaves the run, whose end the application returns.
TEST(GsubProcessors, StoppedLigatureWalkLeavesNoMergedItem) {
  constexpr uint32_t kSubtables = 30000;
  constexpr uint32_t kFirst = 6 + 2 * kSubtables;  // the ligature subtable, after the lookup
  TableBytes t;
  t.u32(0x00010000).list({0, 0, 10});  // LookupList at 10
  t.list({1, 4});                      // 10: one lookup, at +4
  t.list({4, 0, kSubtables});          // 14: ligature substitution
  t.u16(kFirst);
  for (uint32_t i = 1; i < kSubtables; ++i) t.u16(kFirst + 24);
  // Coverage +8 of glyph 3; one set +14 of one ligature +4: 9 from 3 3.
  t.list({1, 8, 1, 14, 1, 1, 3, 1, 4, 9, 2, 3});
  t.list({1, 6, 0, 1, 0});  // no set; coverage of no glyph
  std::vector<int32_t> glyphs(16, 5);
  glyphs[0] = glyphs[1] = 3;
  const AppliedLookup applied = applyLookupAt14(t, glyphs);
  EXPECT_EQ(applied.end, int32_t(glyphs.size()) - 1);
  EXPECT_EQ(applied.status, kOtNestingLimit);
  std::vector<int32_t> joined(15, 5);
  joined[0] = 9;
  EXPECT_EQ(applied.glyphs, joined);
}

// An extension subtable (format 1) leading to the subtable of the type.
TableBytes extensionOf(uint32_t type, const TableBytes& subtable) {
  TableBytes t;
  t.list({1, type}).u32(8);
  t.data.insert(t.data.end(), subtable.data.begin(), subtable.data.end());
  return t;
}

TableBytes ligature33() {  // ligature substitution: 9 from 3 3
  TableBytes t;
  t.list({1, 8, 1, 14, 1, 1, 3, 1, 4, 9, 2, 3});
  return t;
}

TableBytes plus10Of5() {  // single substitution of glyph 5: +10
  TableBytes t;
  t.list({1, 6, 10, 1, 1, 5});
  return t;
}

// Whether a walk merges its ligatures in place shows in the positions its
// filter is shown: in place, the second ligature of 3 3 3 3 is offered at
// 2, 3, merged at once at 1, 2. A lookup that holds a context rule merges
// at once: the rule's backtrack reads the items behind the walk's position.
TEST(GsubProcessors, LigatureWalksMergeInPlaceWithoutContextRules) {
  TableBytes behind9;  // chained format 3: backtrack {9}, input {5}, lookup 1 at the input
  behind9.list({3, 1, 18, 1, 24, 0, 1, 0, 1});
  behind9.list({1, 1, 9, 1, 1, 5});
  const TableBytes ligature = ligature33();
  const TableBytes plus10 = plus10Of5();
  struct Case {
    const char* name;
    std::vector<HandLookup> lookups;  // lookup 0 is applied
    std::vector<int32_t> input;
    std::vector<int32_t> output;
    std::vector<std::string> calls;
  } cases[] = {
      {"ligatures", {{4, {ligature}}}, {3, 3, 3, 3, 5}, {9, 9, 5}, {"0,1,/0,", "2,3,/0,"}},
      {"an extension of ligatures",
       {{7, {extensionOf(4, ligature)}}},
       {3, 3, 3, 3, 5},
       {9, 9, 5},
       {"0,1,/0,", "2,3,/0,"}},
      {"an extension of a single substitution and ligatures",
       {{7, {extensionOf(1, plus10), extensionOf(4, ligature)}}},
       {3, 3, 3, 3, 5},
       {9, 9, 15},
       {"0,1,/0,", "2,3,/0,", "4,/0,"}},
      {"an extension of ligatures and a rule whose backtrack is the ligature",
       {{7, {extensionOf(4, ligature), extensionOf(6, behind9)}}, {1, {plus10}}},
       {3, 3, 5},
       {9, 15},
       {"0,1,/0,", "1,/0,", "1,/0,"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingFilter filter{{recordCall}, 0, {}};
    testing::HandLayout layout(c.lookups, c.input, kTagGSUB, nullptr, &filter.base);
    EXPECT_EQ(layout.glyphs(), c.output);
    EXPECT_EQ(layout.end, int32_t(c.output.size()));
    EXPECT_EQ(layout.status, 0);
    EXPECT_EQ(filter.calls, c.calls);
  }
}

// A ligature shortens the range under the plan's next lookup, a chained
// rule 5' 7 -> 15: the lookahead limit moves with the range, so the rule's
// lookahead ends where the caller's limit put it.
TEST(GsubProcessors, LigatureMovesTheLookaheadLimit) {
  TableBytes ahead7;  // chained format 3: input {5}, lookahead {7}, lookup 2 at the input
  ahead7.list({3, 0, 1, 18, 1, 24, 1, 0, 2});
  ahead7.list({1, 1, 5, 1, 1, 7});
  std::vector<uint32_t> lookups;
  const TableBytes bytes = testing::lookupListTable({{4, {ligature33()}}, {6, {ahead7}}, {1, {plus10Of5()}}}, &lookups);
  Window w(bytes);
  int32_t features[] = {0, 0};
  LookupPlan plan;
  plan.count = 2;  // lookup 2 is only called by the rule
  plan.lookupOffsets = lookups.data();
  plan.featureIndices = features;
  struct Case {
    int32_t lookaheadLimit;
    std::vector<int32_t> output;
  } cases[] = {
      {3, {9, 5, 7}},   // the 7 lies at the limit: the rule fails
      {4, {9, 15, 7}},  // the 7 lies inside it
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lookaheadLimit);
    TextRun* run = testing::runOfGlyphs({3, 3, 5, 7});
    int32_t status = 0;
    EXPECT_EQ(applyLookupPlan(mallocClientMemory(), &status, run, kTagGSUB, w.window, nullptr, &plan, 0,
                              c.lookaheadLimit, 0, 3, nullptr, nullptr, nullptr),
              2);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(itemCodes(run), c.output);
    TextRun::destroy(run);
  }
}

// Real fonts: the glyphs after one named feature equal hb-shape's with only
// that feature on (runs without a script engine).
TEST(GsubOracle, DebianFontsAgreeWithHbShape) {
  struct Case {
    const char* font;
    const char* feature;
    const char* script;
    const char* text;
  } cases[] = {
      {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "liga", "latn", "office affluent fjord fluffy"},
      {"/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf", "liga", "latn", "office affluent fjord fluffy"},
      {"/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf", "smcp", "latn", "Small Capitals xyz"},
      {"/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf", "c2sc", "latn", "Small CAPITALS"},
      {"/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf", "onum", "latn", "0123456789"},
      {"/usr/share/fonts/truetype/noto/NotoSerif-Regular.ttf", "smcp", "latn", "Quick brown fox"},
      {"/usr/share/fonts/truetype/noto/NotoSerif-Regular.ttf", "liga", "latn", "ff fi fl ffi ffl"},
      {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "dlig", "latn", "Th ct st office"},
  };
  for (const Case& c : cases) {
    OpenedFont font(c.font);
    if (font.font == nullptr) {
      ADD_FAILURE() << "cannot open " << c.font;
      continue;
    }
    std::vector<int32_t> expected = testing::oracleGlyphs(c.font, c.text, std::string("+") + c.feature, c.script);
    ASSERT_FALSE(expected.empty()) << "hb-shape (libharfbuzz-bin) missing";
    Applied r;
    applyGsub(font.font, {c.feature}, testing::glyphsOf(font.font, c.text), &r);
    EXPECT_EQ(r.glyphs, expected) << c.font << " " << c.feature;
    EXPECT_EQ(r.status, 0) << c.font << " " << c.feature;
  }
}

}  // namespace
}  // namespace mtext::cts
