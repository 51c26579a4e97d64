// Coverage, ClassDef, the lookup-flag glyph filter, and script, language and
// feature selection.

#include <gtest/gtest.h>

#include "opentype_test_support.h"

namespace mtext::cts {
namespace {

using testing::TableBytes;
using testing::Window;

TEST(OpenTypeTables, CoverageAndClassDefFormats) {
  TableBytes t;
  t.list({0});                             // 0: an offset of 0 means absent
  t.list({2, 1, 0x40, 0x50, 10});          // 2: coverage format 2
  t.list({1, 3, 4, 9, 30});                // 12: coverage format 1
  t.list({1, 0});                          // 22: empty coverage
  t.list({3, 0});                          // 26: coverage format 3
  t.list({1, 20, 3, 7, 8, 9});             // 30: ClassDef format 1, glyphs 20..22
  t.list({2, 2, 5, 6, 1, 40, 50, 4});      // 42: ClassDef format 2
  t.list({3, 0});                          // 58: ClassDef format 3
  Window w(t);
  int32_t status = 0;
  struct Case {
    uint32_t table;
    uint32_t glyph;
    uint32_t index;
  } coverage[] = {{2, 0x41, 11}, {2, 0x40, 10}, {2, 0x50, 26}, {2, 0x51, kNotCovered}, {2, 0x3F, kNotCovered},
                  {12, 4, 0},    {12, 9, 1},    {12, 30, 2},    {12, 5, kNotCovered},    {22, 0, kNotCovered},
                  {0, 0x41, kNotCovered}};
  for (const Case& c : coverage) {
    EXPECT_EQ(coverageIndex(w.window, &status, c.table, c.glyph), c.index) << c.table << " " << c.glyph;
  }
  EXPECT_EQ(status, 0);
  EXPECT_EQ(coverageIndex(w.window, &status, 26, 1), kNotCovered);
  EXPECT_EQ(status, kOtCoverageFormat);

  status = 0;
  EXPECT_EQ(classValue(w.window, &status, 30, 19), 0);
  EXPECT_EQ(classValue(w.window, &status, 30, 20), 7);
  EXPECT_EQ(classValue(w.window, &status, 30, 22), 9);
  EXPECT_EQ(classValue(w.window, &status, 30, 23), 0);
  EXPECT_EQ(classValue(w.window, &status, 42, 5), 1);
  EXPECT_EQ(classValue(w.window, &status, 42, 45), 4);
  EXPECT_EQ(classValue(w.window, &status, 42, 7), 0);
  EXPECT_EQ(classValue(w.window, &status, 0, 7), 0);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(classValue(w.window, &status, 58, 1), 0);
  EXPECT_EQ(status, kOtClassDefFormat);
}

// GDEF: glyph 1 base, 2 ligature, 3/4/5 marks (attachment classes 3, 2,
// none), 6 component; mark glyph set 0 = {3}. `withSets` chooses whether the
// MarkGlyphSetsDef is present.
TableBytes gdefTable(bool withSets) {
  TableBytes t;
  t.list({1, 2, 18, 0, 0, 36, 0});  // version 1.2, GlyphClassDef 18, MarkAttachClassDef 36, sets at 12
  t.list({0, 0});                   // 14: padding
  t.list({1, 1, 6, 1, 2, 3, 3, 3, 4});  // 18: ClassDef format 1, glyphs 1..6
  t.list({1, 3, 2, 3, 2});              // 36: ClassDef format 1, glyphs 3..4
  if (withSets) {
    t.put16(12, 46);
    t.list({1, 1}).u32(8);  // 46: format 1, one set, coverage at +8
    t.list({1, 1, 3});      // 54: coverage {3}
  }
  return t;
}

TEST(OpenTypeTables, GlyphFilter) {
  TableBytes plain = gdefTable(false);
  TableBytes sets = gdefTable(true);
  Window noSets(plain);
  Window withSets(sets);
  TextRun* run = testing::runOfGlyphs({1, 2, 3, 4, 5, 6});
  int32_t status = 0;
  LookupContext context;
  context.run = run;
  context.status = &status;
  auto skipped = [&](TableWindow* gdef, int32_t flags, int32_t set) {
    context.gdef = gdef;
    context.lookupFlags = flags;
    context.markFilteringSet = set;
    std::string out;
    for (int32_t i = 0; i < 6; ++i) out += context.isSkipped(i) ? 'S' : '.';
    return out;
  };
  EXPECT_EQ(skipped(noSets.window, kFlagIgnoreMarks, 0xFFFF), "..SSS.");
  EXPECT_EQ(skipped(nullptr, kFlagIgnoreMarks, 0xFFFF), "......");
  EXPECT_EQ(skipped(noSets.window, kFlagIgnoreBaseGlyphs | kFlagIgnoreLigatures, 0xFFFF), "SS....");
  EXPECT_EQ(skipped(noSets.window, 0x0300, 0xFFFF), "...SS.");
  EXPECT_EQ(skipped(noSets.window, kFlagUseMarkFilteringSet, 0), "..SSS.");
  EXPECT_EQ(status, 0);
  EXPECT_EQ(skipped(withSets.window, kFlagUseMarkFilteringSet, 0), "...SS.");
  EXPECT_EQ(skipped(withSets.window, kFlagUseMarkFilteringSet | 0x0200, 0), "..SSS.");
  EXPECT_EQ(status, 0);
  EXPECT_EQ(skipped(withSets.window, kFlagUseMarkFilteringSet, 1), "..SSS.");
  EXPECT_EQ(status, kOtMarkFilteringSet);
  TextRun::destroy(run);
}

// A GSUB/GPOS header with ScriptList, FeatureList and LookupList for the
// selection cases: scripts DFLT (default LangSys: features 0, 1, 2; 'TRK '
// LangSys: feature 1, required feature 3), 'latn' with a null offset, 'cyrl'
// (default LangSys: feature 0); features 'liga' {5, 2, 9}, 'kern' {4},
// 'vert' {6}, 'ccmp' {1}, 'vert' {7}; ten lookups.
TableBytes selectionTable() {
  TableBytes t;
  t.u32(0x00010000).list({10, 0, 0});  // version, ScriptList 10, FeatureList, LookupList
  // 10: ScriptList
  t.list({3});
  t.u32(makeTag('D', 'F', 'L', 'T')).u16(20);
  t.u32(makeTag('l', 'a', 't', 'n')).u16(0);
  t.u32(makeTag('c', 'y', 'r', 'l')).u16(50);
  // 30: DFLT Script: default LangSys at +10, one LangSysRecord
  t.list({10, 1});
  t.u32(makeTag('T', 'R', 'K', ' ')).u16(22);
  // 40: default LangSys (Script + 10)
  t.list({0, 0xFFFF, 3, 0, 1, 2});  // lookupOrder, required, count 3, indices 0, 1, 2
  // 52: TRK LangSys (Script + 22)
  t.list({0, 3, 1, 1});
  // 60: cyrl Script (ScriptList + 50): default LangSys at +4
  t.list({4, 0});
  t.list({0, 0xFFFF, 1, 0});  // 64
  uint32_t featureList = t.size();
  t.put16(6, featureList);
  t.list({5});
  const char* tags[] = {"liga", "kern", "vert", "ccmp", "vert"};
  for (const char* tag : tags) t.u32(makeTag(tag[0], tag[1], tag[2], tag[3])).u16(0);
  std::vector<std::vector<uint32_t>> lookups = {{5, 2, 9}, {4}, {6}, {1}, {7}};
  for (size_t i = 0; i < lookups.size(); ++i) {
    t.put16(featureList + 2 + 6 * uint32_t(i) + 4, t.size() - featureList);
    t.list({0, uint32_t(lookups[i].size())});
    for (uint32_t l : lookups[i]) t.u16(l);
  }
  uint32_t lookupList = t.size();
  t.put16(8, lookupList);
  t.list({10});
  for (uint32_t i = 0; i < 10; ++i) t.u16(22 + 6 * i);
  for (uint32_t i = 0; i < 10; ++i) t.list({1, 0, 0});
  return t;
}

std::string describe(const FeatureSet* set) {
  std::string out;
  for (uint32_t i = 0; i < set->entryCount; ++i) {
    const FeatureEntry& e = set->entries[i];
    for (int s = 24; s >= 0; s -= 8) out += e.tag == 0 ? '0' : char(e.tag >> s);
    out += ':';
    for (uint32_t k = 0; k < e.lookupCount; ++k) out += std::to_string(e.lookupIndices[k]) + (k + 1 < e.lookupCount ? "," : "");
    out += ' ';
  }
  return out;
}

TEST(OpenTypeSelection, ScriptLanguageAndFeatures) {
  TableBytes t = selectionTable();
  Window w(t);
  ClientMemory* memory = mallocClientMemory();
  struct Case {
    uint32_t script;
    uint32_t language;
    int32_t addVertical;
    const char* expected;
  } cases[] = {
      // Not listed: the DFLT script; stored lookups 5, 2, 9 come out sorted.
      {makeTag('a', 'r', 'a', 'b'), makeTag('d', 'f', 'l', 't'), 0, "liga:2,5,9 kern:4 vert:6 "},
      // Listed language; its required feature ('ccmp') is not in the set.
      {makeTag('a', 'r', 'a', 'b'), makeTag('T', 'R', 'K', ' '), 0, "kern:4 "},
      {makeTag('D', 'F', 'L', 'T'), makeTag('D', 'E', 'U', ' '), 0, "liga:2,5,9 kern:4 vert:6 "},
      // 'latn' is listed with a null offset: no language system, DFLT unused.
      {makeTag('l', 'a', 't', 'n'), makeTag('d', 'f', 'l', 't'), 0, ""},
      {makeTag('l', 'a', 't', 'n'), makeTag('d', 'f', 'l', 't'), 1, "vert:6 "},
      {makeTag('c', 'y', 'r', 'l'), makeTag('d', 'f', 'l', 't'), 1, "liga:2,5,9 vert:6 "},
      {makeTag('a', 'r', 'a', 'b'), makeTag('d', 'f', 'l', 't'), 1, "liga:2,5,9 kern:4 vert:6 "},
  };
  for (const Case& c : cases) {
    int32_t status = 0;
    FeatureSet* set = FeatureSet::create(memory, &status, w.window, c.script, c.language, c.addVertical);
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(describe(set), c.expected);
    EXPECT_EQ(status, 0);
    FeatureSet::destroy(set);
  }
  int32_t status = 0;
  EXPECT_TRUE(hasScript(&status, w.window, makeTag('c', 'y', 'r', 'l')));
  EXPECT_FALSE(hasScript(&status, w.window, makeTag('l', 'a', 't', 'n')));
  EXPECT_FALSE(hasScript(&status, w.window, makeTag('a', 'r', 'a', 'b')));
  EXPECT_EQ(FeatureSet::create(nullptr, &status, w.window, 0, 0, 0), nullptr);
  EXPECT_EQ(status, kOtSetArguments);
}

TEST(OpenTypeSelection, LookupPlanOrder) {
  TableBytes t = selectionTable();
  Window w(t);
  ClientMemory* memory = mallocClientMemory();
  int32_t status = 0;
  FeatureSet* set = FeatureSet::create(memory, &status, w.window, makeTag('D', 'F', 'L', 'T'),
                                       makeTag('d', 'f', 'l', 't'), 0);
  uint32_t lookupList = resolveOffset16(w.window, &status, 0, 8);
  auto plan = [&](std::vector<uint32_t> tags) {
    LookupPlan* p = LookupPlan::create(memory, &status, w.window, set, tags.data(), int32_t(tags.size()));
    std::string out;
    for (int32_t i = 0; p != nullptr && i < p->count; ++i) {
      out += std::to_string((p->lookupOffsets[i] - lookupList - 22) / 6) + "/" + std::to_string(p->featureIndices[i]) + " ";
    }
    if (p != nullptr) {
      EXPECT_EQ(LookupPlan::hasLookups(memory, &status, p), p->count != 0);
    }
    LookupPlan::destroy(p);
    return out;
  };
  uint32_t liga = makeTag('l', 'i', 'g', 'a');
  uint32_t kern = makeTag('k', 'e', 'r', 'n');
  EXPECT_EQ(plan({liga, kern}), "2/0 4/1 5/0 9/0 ");
  EXPECT_EQ(plan({kern, 0, liga}), "2/2 4/0 5/2 9/2 ");
  EXPECT_EQ(plan({liga, liga}), "2/0 2/1 5/0 5/1 9/0 9/1 ");
  EXPECT_EQ(plan({}), "");
  EXPECT_EQ(plan({makeTag('s', 'm', 'c', 'p')}), "");
  EXPECT_EQ(status, 0);
  EXPECT_EQ(LookupPlan::create(memory, &status, w.window, nullptr, nullptr, 0), nullptr);
  EXPECT_EQ(status, kOtPlanArguments);
  FeatureSet::destroy(set);
}

// A feature listed again in one language system keeps its tag but copies its
// lookups once: the plan takes the first entry of a tag.
TEST(OpenTypeSelection, RepeatedFeatureCopiesLookupsOnce) {
  TableBytes t = selectionTable();
  t.put16(50, 0);  // the default LangSys lists features 0, 1, 0
  Window w(t);
  ClientMemory* memory = mallocClientMemory();
  int32_t status = 0;
  FeatureSet* set = FeatureSet::create(memory, &status, w.window, makeTag('D', 'F', 'L', 'T'),
                                       makeTag('d', 'f', 'l', 't'), 0);
  ASSERT_NE(set, nullptr);
  EXPECT_EQ(describe(set), "liga:2,5,9 kern:4 liga: ");
  const uint32_t tags[] = {makeTag('l', 'i', 'g', 'a'), makeTag('k', 'e', 'r', 'n')};
  LookupPlan* p = LookupPlan::create(memory, &status, w.window, set, tags, 2);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->count, 4);
  EXPECT_EQ(status, 0);
  LookupPlan::destroy(p);
  FeatureSet::destroy(set);
}

// A feature naming a lookup beyond the LookupList leaves that step out and
// reports the broken table.
TEST(OpenTypeSelection, LookupIndexBeyondListIsLeftOut) {
  TableBytes t = selectionTable();
  uint32_t lookupList = uint32_t(t.data[8] << 8 | t.data[9]);
  t.put16(lookupList, 5);  // lookups 5, 6, 9 are now out of range
  Window w(t);
  ClientMemory* memory = mallocClientMemory();
  int32_t status = 0;
  FeatureSet* set = FeatureSet::create(memory, &status, w.window, makeTag('D', 'F', 'L', 'T'),
                                       makeTag('d', 'f', 'l', 't'), 0);
  uint32_t liga = makeTag('l', 'i', 'g', 'a');
  LookupPlan* p = LookupPlan::create(memory, &status, w.window, set, &liga, 1);
  ASSERT_NE(p, nullptr);
  ASSERT_EQ(p->count, 1);
  EXPECT_EQ(p->lookupOffsets[0], lookupList + 22 + 6 * 2);
  EXPECT_EQ(status, kOtIndexOutOfRange);
  LookupPlan::destroy(p);
  FeatureSet::destroy(set);
}

}  // namespace
}  // namespace mtext::cts
