// GPOS lookups applied through the plan walk (adjustments, attachments,
// chained positioning), the attach operation of the run, and Debian fonts
// against hb-shape.

#include <gtest/gtest.h>

#include "opentype_test_support.h"
#include "text/pair_class_memo.h"
#include "text/pair_set_order.h"

namespace mtext::cts {
namespace {

using testing::HandLayout;
using testing::OpenedFont;
using testing::Placed;
using testing::TableBytes;

// Glyph ids of layout_fixture.ttf (made by make_layout_fixtures.py); marks
// have no advance, every other glyph 500.
enum : int32_t {
  f = 1, i, l, a, b, c, x, d, f_i, f_f_i, f_f, a_sc, a_alt, lam, alef, mark, lam_alef, mark2, e, e_sc, g,
  A, V, T, o, c1, c2, c3, top, bot, top2
};

uint32_t tag(const char* s) { return makeTag(s[0], s[1], s[2], s[3]); }

// Applies the features of one table to the run's items (whole run).
int32_t applyFeatures(const Font* font, uint32_t table, const std::vector<const char*>& features, TextRun* run,
                      uint32_t script = tag("latn")) {
  std::vector<uint32_t> tags;
  for (const char* feature : features) tags.push_back(tag(feature));
  int32_t n = TextRun::itemCount(run);
  return applyLayoutFeatures(font, table, script, tag("dflt"), tags.data(), int32_t(tags.size()), run, 0, n, 0, n,
                             nullptr);
}

class GposFixture : public ::testing::Test {
 protected:
  OpenedFont font{testing::fixturePath("layout_fixture.ttf")};
  void SetUp() override { ASSERT_NE(font.font, nullptr) << std::hex << font.status; }

  // The glyphs with the font's advances, `components` as their ligature
  // component numbers, after the GPOS features.
  std::vector<Placed> position(const std::vector<const char*>& features, const std::vector<int32_t>& glyphs,
                               const std::vector<int32_t>& components = {}, int32_t* error = nullptr) {
    TextRun* run = testing::runOfGlyphs(glyphs);
    testing::setFontAdvances(font.font, run);
    for (size_t k = 0; k < components.size(); ++k) TextRun::setItemLigatureComponent(run, int32_t(k), components[k]);
    applyFeatures(font.font, kTagGPOS, features, run);
    std::vector<Placed> out = testing::placements(run);
    if (error != nullptr) *error = TextRun::errorCode(run);
    TextRun::destroy(run);
    return out;
  }
};

TEST_F(GposFixture, LookupTypesGiveExpectedPositions) {
  // Expected positions as hb-shape gives them for the same glyphs where it
  // can be given them (marks in canonical order).
  struct Case {
    std::vector<const char*> features;
    std::vector<int32_t> glyphs;
    std::vector<Placed> placed;
  } cases[] = {
      // Single format 1 (one record <5 10 -50 0>) and format 2 (a record per glyph).
      {{"ss06"}, {A, V, o}, {{A, 5, 10, 450}, {V, 455, 10, 450}, {o, 900, 0, 500}}},
      {{"ss07"}, {A, V, o}, {{A, 0, -3, 450}, {V, 450, 0, 500}, {o, 950, -7, 520}}},
      // Pair format 1: A V and T o adjust the first glyph only, so the
      // second can start the next pair; V A adjusts both and the walk goes
      // on after A (A V is then not kerned).
      {{"kern"},
       {A, V, A, V, T, o},
       {{A, 0, 0, 420}, {V, 420, 0, 480}, {A, 905, 0, 500}, {V, 1400, 0, 500}, {T, 1900, 0, 460}, {o, 2360, 0, 500}}},
      // Pair format 2: [A V] x [o T] -30; A A falls in class 0 (a zero record).
      {{"ss08"},
       {A, o, V, T, A, A},
       {{A, 0, 0, 470}, {o, 470, 0, 500}, {V, 970, 0, 470}, {T, 1440, 0, 500}, {A, 1940, 0, 500}, {A, 2440, 0, 500}}},
      // IgnoreMarks pairs A with V across the mark, which stays unchanged.
      {{"ss09"}, {A, top, V}, {{A, 0, 0, 420}, {top, 420, 0, 0}, {V, 420, 0, 500}}},
      // Cursive chain: each entry meets the previous exit.
      {{"curs"}, {c1, c2, c3}, {{c1, 0, 0, 500}, {c2, 500, 100, 450}, {c3, 940, 30, 490}}},
      // Mark to base: the second mark passes over the first (a GDEF mark).
      {{"mark"},
       {A, bot, top, a, top},
       {{A, 0, 0, 500}, {bot, 150, -10, 0}, {top, 150, 200, 0}, {a, 500, 0, 500}, {top, 650, 200, 0}}},
      // Mark to mark on top of mark to base, and alone.
      {{"mark", "mkmk"}, {A, top, top2}, {{A, 0, 0, 500}, {top, 150, 200, 0}, {top2, 200, 1000, 0}}},
      {{"mkmk"}, {A, top, top2}, {{A, 0, 0, 500}, {top, 500, 0, 0}, {top2, 550, 800, 0}}},
      // Chained positioning: V after A and before o moves back by 100.
      {{"ss10"},
       {A, V, o, A, V, A},
       {{A, 0, 0, 500}, {V, 500, 0, 400}, {o, 900, 0, 500}, {A, 1400, 0, 500}, {V, 1900, 0, 500}, {A, 2400, 0, 500}}},
      // Pair adjustment inside an extension lookup (GPOS 9).
      {{"ss12"}, {A, T, A, T}, {{A, 0, 0, 485}, {T, 485, 0, 500}, {A, 985, 0, 485}, {T, 1470, 0, 500}}},
      // Context positioning (GPOS 7): V after A moves back by 100.
      {{"ss11"},
       {A, V, V, A, V, o},
       {{A, 0, 0, 500}, {V, 500, 0, 400}, {V, 900, 0, 500}, {A, 1400, 0, 500}, {V, 1900, 0, 400}, {o, 2300, 0, 500}}},
  };
  for (const Case& c : cases) {
    int32_t error = -1;
    EXPECT_EQ(position(c.features, c.glyphs, {}, &error), c.placed) << c.features[0];
    EXPECT_EQ(error, 0) << c.features[0];
  }
}

TEST_F(GposFixture, MarkToLigatureChoosesTheComponent) {
  // Anchors of f_f_i for the top class: (100 700), (300 700), (500 700);
  // the mark's anchor is (100 500).
  struct Case {
    int32_t component;
    Placed mark;
  } cases[] = {{0, {top, 0, 200, 0}}, {1, {top, 200, 200, 0}}, {2, {top, 400, 200, 0}}};
  for (const Case& c : cases) {
    std::vector<Placed> placed = position({"mark"}, {f_f_i, top}, {0, c.component});
    ASSERT_EQ(placed.size(), 2u);
    EXPECT_EQ(placed[1], c.mark) << c.component;
  }
  // A component number beyond the ligature's components attaches nothing.
  int32_t error = 0;
  std::vector<Placed> beyond = position({"mark"}, {f_f_i, top}, {0, 3}, &error);
  EXPECT_EQ(beyond[1], (Placed{top, 500, 0, 0}));
  EXPECT_EQ(error, kOtIndexOutOfRange);
  // Marks on different components do not attach to each other.
  EXPECT_EQ(position({"mkmk"}, {A, top, top2}, {0, 0, 1})[2], (Placed{top2, 500, 0, 0}));
}

TEST_F(GposFixture, LamMarkAlefTakesItsComponentFromTheLigature) {
  // rlig forms lam_alef over the mark (IgnoreMarks); the mark then sits on
  // the component it followed: (120 600) for lam, (380 600) for alef.
  struct Case {
    std::vector<int32_t> glyphs;
    std::vector<Placed> placed;
  } cases[] = {
      {{lam, top, alef}, {{lam_alef, 0, 0, 500}, {top, 20, 100, 0}}},
      {{lam, alef, top}, {{lam_alef, 0, 0, 500}, {top, 280, 100, 0}}},
  };
  for (const Case& c : cases) {
    TextRun* run = testing::runOfGlyphs(c.glyphs);
    applyFeatures(font.font, kTagGSUB, {"rlig"}, run);
    testing::setFontAdvances(font.font, run);
    applyFeatures(font.font, kTagGPOS, {"mark"}, run);
    EXPECT_EQ(testing::placements(run), c.placed) << c.glyphs[1];
    EXPECT_EQ(TextRun::errorCode(run), 0);
    TextRun::destroy(run);
  }
}

TEST_F(GposFixture, WithoutGdefTheMarkBeforeIsTheCandidate) {
  // Without GDEF the second mark's candidate is the first mark, which is
  // not a base: only the first mark is attached.
  TextRun* run = testing::runOfGlyphs({A, bot, top});
  testing::setFontAdvances(font.font, run);
  int32_t status = 0;
  TableWindow* gpos = font.font->tableWindow(kTableGPOS);
  FeatureSet* set = FeatureSet::create(mallocClientMemory(), &status, gpos, tag("latn"), tag("dflt"), 0);
  uint32_t markTag = tag("mark");
  LookupPlan* plan = LookupPlan::create(mallocClientMemory(), &status, gpos, set, &markTag, 1);
  ASSERT_NE(plan, nullptr);
  applyLookupPlan(mallocClientMemory(), &status, run, kTagGPOS, gpos, nullptr, plan, 0, 3, 0, 3, nullptr, nullptr,
                  nullptr);
  EXPECT_EQ(testing::placements(run),
            (std::vector<Placed>{{A, 0, 0, 500}, {bot, 150, -10, 0}, {top, 500, 0, 0}}));
  EXPECT_EQ(status, 0);
  LookupPlan::destroy(plan);
  FeatureSet::destroy(set);
  TextRun::destroy(run);
}

// Positions of a hand-built GPOS lookup list applied to glyphs whose
// advances are all 100.
std::vector<Placed> handPositions(const std::vector<testing::HandLookup>& lookups, const std::vector<int32_t>& glyphs,
                                  int32_t* status) {
  HandLayout layout(lookups, glyphs, kTagGPOS, nullptr, nullptr, nullptr, 100);
  *status = layout.status;
  return testing::placements(layout.run);
}

// A PairSet is searched by halves only when its second glyphs ascend; the
// record found is always the one a walk from the start finds first. Each
// case runs with the font's order kept and without (every set walked).
TEST(GposProcessors, PairSetsGiveTheFirstRecordInAnyOrder) {
  struct Case {
    const char* what;
    std::vector<uint32_t> secondGlyphs;  // one XAdvance record each: -10 * (k + 1)
    uint32_t second;
    int32_t advance;  // of glyph 5 after the lookup
    uint32_t declared = 0;  // the PairSet's count when not its records'
    int32_t status = 0;
  } cases[] = {
      {"ascending, a middle record", {3, 6, 8, 9, 12}, 9, 60},
      {"ascending, first record", {3, 6, 8, 9, 12}, 3, 90},
      {"ascending, last record", {3, 6, 8, 9, 12}, 12, 50},
      {"ascending, below every glyph", {3, 6, 8}, 2, 100},
      {"ascending, above every glyph", {3, 6, 8}, 9, 100},
      {"ascending, between two glyphs", {3, 6, 8}, 7, 100},
      {"repeated glyphs: the first of them", {3, 6, 6, 6, 8}, 6, 80},
      {"descending: where halving misses it", {2, 9, 6, 3}, 3, 60},
      {"unsorted with a repeat: the first", {7, 3, 7}, 7, 90},
      {"one record", {4}, 4, 90},
      {"no record", {}, 4, 100},
      {"a count running past the table's end", {3, 6, 8}, 6, 80, 0xFFFF, kOtIndexOutOfRange},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TableBytes pairs;
    pairs.list({1, 12, 4, 0, 1, 18});
    pairs.list({1, 1, 5});                       // 12: coverage {5}
    pairs.u16(c.declared != 0 ? c.declared : uint32_t(c.secondGlyphs.size()));  // 18: PairSet
    for (size_t k = 0; k < c.secondGlyphs.size(); ++k) {
      pairs.u16(c.secondGlyphs[k]).u16(uint32_t(-10 * int32_t(k + 1)) & 0xFFFF);
    }
    PairSetOrder order;
    for (PairSetOrder* kept : {&order, &order, static_cast<PairSetOrder*>(nullptr)}) {
      HandLayout layout({{2, {pairs}}}, {5, int32_t(c.second)}, kTagGPOS, nullptr, nullptr, nullptr, 100, kept);
      EXPECT_EQ(layout.status, c.status);
      EXPECT_EQ(testing::placements(layout.run),
                (std::vector<Placed>{{5, 0, 0, c.advance}, {int32_t(c.second), c.advance, 0, 100}}));
    }
  }
}

// The order a font keeps holds for each PairSet and record size apart, as
// it grows past many sets: of 300 PairSets of two records, those of even
// index ascend. The last set reads glyphs 1, 2, 3 in records of 4 bytes
// but 1, 9, 2 in records of 2 bytes: asked in both, each answer is its own.
TEST(GposProcessors, PairSetOrderIsKeptPerSetAndRecordSize) {
  constexpr uint32_t kSets = 300;
  TableBytes table;
  std::vector<uint32_t> sets;
  for (uint32_t k = 0; k < kSets; ++k) {
    sets.push_back(table.size());
    table.u16(2);
    if (k % 2 == 0) {
      table.list({1, 7, 2, 7});
    } else {
      table.list({2, 7, 1, 7});
    }
  }
  const uint32_t shared = table.size();
  table.list({3, 1, 9, 2, 0, 3, 0});
  testing::Window window(table);
  ASSERT_NE(window.window, nullptr);
  LayoutTable layout(window.window);
  PairSetOrder order;
  int32_t status = 0;
  for (int round = 0; round < 2; ++round) {
    EXPECT_TRUE(order.isSorted(&layout, &status, shared, 3, 4));
    for (uint32_t k = 0; k < kSets; ++k) {
      EXPECT_EQ(order.isSorted(&layout, &status, sets[k], 2, 4), k % 2 == 0) << "set " << k << ", round " << round;
    }
    EXPECT_FALSE(order.isSorted(&layout, &status, shared, 3, 2));
  }
  EXPECT_EQ(status, 0);
}

// A pair adjustment by class finds the classes the ClassDefs' search gives,
// whether the font keeps them read into arrays (ClassDefs of format 1 and of
// ascending, disjoint ranges) or they are read from the table each time
// (anything else). Record (c1, c2) shortens the first glyph by
// 10 + 3 * c1 + c2; each case runs with the font's classes kept (built,
// then reused) and without.
TEST(GposProcessors, PairClassesAreThoseOfTheClassDefs) {
  struct Case {
    const char* what;
    std::vector<uint32_t> classDef1;  // empty: offset 0
    std::vector<uint32_t> classDef2;
    std::vector<int32_t> glyphs;
    std::vector<std::pair<uint32_t, uint32_t>> classes;  // of each glyph and the next
    bool kept;                                           // the memo holds the classes in arrays
    int32_t status = 0;
  } cases[] = {
      {"ranges: in, between and around them",
       {2, 2, 5, 6, 1, 9, 9, 2},
       {2, 2, 6, 6, 2, 8, 10, 1},
       {4, 5, 6, 7, 9, 8, 11},
       {{0, 0}, {1, 2}, {1, 0}, {0, 1}, {2, 1}, {0, 0}},
       true},
      {"format 1: in and past its glyphs",
       {1, 5, 3, 1, 0, 2},
       {1, 6, 2, 2, 1},
       {4, 5, 6, 7, 8},
       {{0, 0}, {1, 2}, {0, 1}, {2, 0}},
       true},
      {"a ClassDef 2 of no ranges, ClassDef 1 absent", {}, {2, 0}, {5, 6, 7}, {{0, 0}, {0, 0}}, true},
      {"one range of one glyph", {2, 1, 6, 6, 2}, {}, {6, 6, 7}, {{2, 0}, {2, 0}}, true},
      {"overlapping ranges: the one halving meets",
       {2, 2, 5, 9, 1, 6, 6, 2},
       {},
       {5, 6, 9, 10},
       {{1, 0}, {1, 0}, {1, 0}},
       false},
      {"descending ranges: where halving misses them",
       {2, 3, 9, 9, 1, 7, 7, 2, 5, 5, 2},
       {},
       {5, 7, 9, 9},
       {{0, 0}, {2, 0}, {0, 0}},
       false},
      {"a range that ends before it starts", {2, 2, 6, 5, 1, 8, 8, 2}, {}, {6, 8, 8}, {{0, 0}, {2, 0}}, false},
      {"a ClassDef of format 3", {3, 0}, {}, {5, 6}, {{0, 0}}, false, kOtClassDefFormat},
      {"ranges counted past the table's end", {}, {2, 0x7FFF, 6, 6, 1}, {5, 6}, {{0, 0}}, false, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const uint32_t classDef1 = c.classDef1.empty() ? 0 : 44;
    const uint32_t classDef2 = c.classDef2.empty() ? 0 : 44 + 2 * uint32_t(c.classDef1.size());
    TableBytes pairs;
    pairs.list({2, 34, 4, 0, classDef1, classDef2, 3, 3});
    for (uint32_t c1 = 0; c1 < 3; ++c1) {
      for (uint32_t c2 = 0; c2 < 3; ++c2) pairs.u16(uint32_t(-int32_t(10 + 3 * c1 + c2)) & 0xFFFF);
    }
    pairs.list({2, 1, 1, 60, 0});  // 34: coverage 1 to 60
    for (uint32_t v : c.classDef1) pairs.u16(v);
    for (uint32_t v : c.classDef2) pairs.u16(v);
    std::vector<Placed> expected;
    int32_t x = 0;
    for (size_t k = 0; k < c.glyphs.size(); ++k) {
      const int32_t advance =
          k < c.classes.size() ? 100 - int32_t(10 + 3 * c.classes[k].first + c.classes[k].second) : 100;
      expected.push_back({c.glyphs[k], x, 0, advance});
      x += advance;
    }
    PairClassMemo memo;
    int32_t readStatus = 0;
    for (PairClassMemo* kept : {static_cast<PairClassMemo*>(nullptr), &memo, &memo}) {
      HandLayout layout({{2, {pairs}}}, c.glyphs, kTagGPOS, nullptr, nullptr, nullptr, 100, nullptr, kept);
      if (kept == nullptr) readStatus = layout.status;
      EXPECT_EQ(layout.status, c.status < 0 ? readStatus : c.status);
      EXPECT_EQ(testing::placements(layout.run), expected);
    }
    if (c.status < 0) EXPECT_NE(readStatus, 0);
    // The subtable alone (at offset 0) through a memo of its own.
    testing::Window window(pairs);
    LayoutTable table(window.window);
    PairClassMemo alone;
    EXPECT_EQ(alone.classesOf(&table, 0) != nullptr, c.kept);
  }
}

// Subtables that share a ClassDef share its array, and a font's memo keeps
// no more than its budget: past it, subtables are searched as before.
TEST(GposProcessors, PairClassArraysAreSharedAndBudgeted) {
  // 16 pair subtables of 16 bytes (only their ClassDef offsets are read),
  // subtable k naming ClassDef k / 2 first, then 16 ClassDefs of one range
  // over every glyph (128 KB each as arrays).
  constexpr uint32_t kSubtables = 16;
  TableBytes bytes;
  for (uint32_t k = 0; k < kSubtables; ++k) {
    const uint32_t classDef = kSubtables * 16 + 10 * (k / 2);
    bytes.list({2, 0, 0, 0, classDef - 16 * k, 0, 0, 0});
  }
  for (uint32_t k = 0; k < kSubtables; ++k) bytes.list({2, 1, 0, 0xFFFF, 1});
  testing::Window window(bytes);
  LayoutTable table(window.window);
  PairClassMemo memo;
  const size_t array = 0x10000 * sizeof(uint16_t);
  size_t kept = 0;
  for (uint32_t k = 0; k < kSubtables; ++k) {
    SCOPED_TRACE(k);
    const PairClassMemo::Classes* classes = memo.classesOf(&table, 16 * k);
    if (classes == nullptr) continue;
    ++kept;
    EXPECT_EQ(classes->first(0x1234), 1u);
    EXPECT_EQ(classes->second(0x1234), 0u);
  }
  EXPECT_LE(memo.bytesKept(), PairClassMemo::kBudgetBytes);
  // Two subtables to each array, and seven arrays of 128 KB fit in 1 MB
  // beside the 24 entries (16 subtables, 8 ClassDefs, the last one refused).
  EXPECT_EQ(kept, 14u);
  EXPECT_EQ(memo.bytesKept(), 7 * array + 24 * PairClassMemo::kEntryBytes);
}

TEST(GposProcessors, SubtableEdgeCases) {
  int32_t status = 0;
  // Single format 1 with valueFormat 0x0104 (bit 8 counts for nothing):
  // one 2-byte XAdvance record.
  TableBytes single;
  single.list({1, 8, 0x0104, 0xFFCE, 1, 1, 5});
  EXPECT_EQ(handPositions({{1, {single}}}, {5, 6}, &status),
            (std::vector<Placed>{{5, 0, 0, 50}, {6, 50, 0, 100}}));
  EXPECT_EQ(status, 0);
  // Single format 2 with valueFormat 0x0044 (4-byte records, the device
  // offset unread); glyph 6 has coverage index 1 but valueCount is 1.
  TableBytes array;
  array.list({2, 12, 0x0044, 1, 0xFFCE, 0x0999, 1, 2, 5, 6});
  EXPECT_EQ(handPositions({{1, {array}}}, {5, 6}, &status),
            (std::vector<Placed>{{5, 0, 0, 50}, {6, 50, 0, 100}}));
  EXPECT_EQ(status, kOtIndexOutOfRange);
  // Pair format 2: the second glyph is in no ClassDef2 range (class 0).
  TableBytes classes;
  classes.list({2, 24, 4, 0, 30, 38, 2, 2});
  classes.list({0xFFF6, 0xFFF5, 0xFFFB, 0xFFF4});  // 16: (0,0) (0,1) (1,0) (1,1)
  classes.list({1, 1, 5});                          // 24: coverage {5}
  classes.list({1, 5, 1, 1});                       // 30: ClassDef1: 5 -> 1
  classes.list({1, 7, 1, 1});                       // 38: ClassDef2: 7 -> 1
  EXPECT_EQ(handPositions({{2, {classes}}}, {5, 6, 5, 7}, &status),
            (std::vector<Placed>{{5, 0, 0, 95}, {6, 95, 0, 100}, {5, 195, 0, 88}, {7, 283, 0, 100}}));
  EXPECT_EQ(status, 0);

  // Mark to base: glyph 5 a base, 6 a mark of class 0 with anchor (0 0).
  // A base anchor (10 20) of format 1 attaches; of format 4 it records
  // kOtAnchorFormat and attaches nothing; a null base anchor attaches
  // nothing. The walk goes on after the mark each time.
  struct Anchor {
    uint32_t format;
    Placed mark;
    int32_t status;
  } anchors[] = {{1, {6, 10, 20, 100}, 0}, {4, {6, 100, 0, 100}, kOtAnchorFormat}, {0, {6, 100, 0, 100}, 0}};
  for (const Anchor& anchor : anchors) {
    TableBytes base;
    base.list({1, 12, 18, 1, 24, 36});
    base.list({1, 1, 6});           // 12: mark coverage
    base.list({1, 1, 5});           // 18: base coverage
    base.list({1, 0, 6, 1, 0, 0});  // 24: MarkArray, anchor at +6
    base.list({1, anchor.format == 0 ? 0u : 4u, anchor.format, 10, 20});  // 36: BaseArray, anchor at +4
    std::vector<Placed> placed = handPositions({{4, {base}}}, {5, 6}, &status);
    EXPECT_EQ(placed[1], anchor.mark) << anchor.format;
    EXPECT_EQ(status, anchor.status) << anchor.format;
  }

  // Cursive with two subtables covering the same pair: attached twice (the
  // second attachment repeats the first).
  TableBytes cursive;
  cursive.list({1, 14, 2, 0, 22, 28, 0});  // records: 5 {-, exit 22}, 6 {entry 28, -}
  cursive.list({1, 2, 5, 6});             // 14: coverage {5, 6}
  cursive.list({1, 60, 5});               // 22: exit (60 5)
  cursive.list({1, 0, 0});                // 28: entry (0 0)
  EXPECT_EQ(handPositions({{3, {cursive, cursive}}}, {5, 6}, &status),
            (std::vector<Placed>{{5, 0, 0, 60}, {6, 60, 5, 100}}));
  EXPECT_EQ(status, 0);

  // Context positioning format 1 (GPOS 7): 5 then 6 moves 6 by XPlacement 7.
  TableBytes context;
  context.list({1, 8, 1, 14, 1, 1, 5});
  context.list({1, 4, 2, 1, 6, 1, 1});
  TableBytes move;
  move.list({1, 8, 1, 7, 1, 1, 6});
  EXPECT_EQ(handPositions({{7, {context}}, {1, {move}}}, {5, 6, 6}, &status),
            (std::vector<Placed>{{5, 0, 0, 100}, {6, 107, 0, 100}, {6, 200, 0, 100}}));
  EXPECT_EQ(status, 0);
}

// The attach operation with placements and advances set by hand.
TEST(GlyphAttachment, AttachItems) {
  struct Item {
    int32_t x, y, advance, across;
  };
  struct Case {
    const char* name;
    int32_t level;
    std::vector<Item> items;
    int32_t anchorItem, ax, ay, attachedItem, bx, by, cursive, rightToLeft;
    std::vector<Item> result;
  } cases[] = {
      // The mark's x offset = 300 + 10 - 50 - base advance 600.
      {"mark ltr", 0, {{10, 0, 600, 0}, {5, 0, 0, 0}}, 0, 300, 700, 1, 50, 40, 0, 0,
       {{10, 0, 600, 0}, {-340, 660, 0, 0}}},
      // Right to left: the mark's own advance (20) is added instead.
      {"mark rtl", 1, {{10, 0, 600, 0}, {5, 0, 20, 0}}, 0, 300, 700, 1, 50, 40, 0, 0,
       {{10, 0, 600, 0}, {280, 660, 20, 0}}},
      // Cursive, left to right: the anchor item ends at its exit, the next
      // starts at its entry.
      {"cursive ltr", 0, {{4, 3, 500, 0}, {2, 1, 400, 0}}, 0, 450, 30, 1, 10, 5, 1, 0,
       {{4, 3, 454, 27}, {-10, -5, 388, -6}}},
      {"cursive rtl", 1, {{4, 3, 500, 0}, {2, 1, 400, 0}}, 0, 450, 30, 1, 10, 5, 1, 1,
       {{-450, -30, 46, 27}, {2, 1, 12, 6}}},
  };
  for (const Case& c : cases) {
    TextRun* run = testing::runOfGlyphs(std::vector<int32_t>(c.items.size(), 1));
    for (size_t k = 0; k < c.items.size(); ++k) {
      const Item& it = c.items[k];
      TextRun::setItemAdjustUnits(run, int32_t(k), it.x, it.y, it.advance, it.across);
      TextRun::setItemBidiLevel(run, int32_t(k), c.level);
      TextRun::setItemCursiveRoot(run, int32_t(k), 1);
    }
    TextRun::attachItems(run, c.anchorItem, c.ax, c.ay, c.attachedItem, c.bx, c.by, c.cursive, c.rightToLeft);
    for (size_t k = 0; k < c.result.size(); ++k) {
      int32_t at = int32_t(k);
      EXPECT_EQ(TextRun::itemXOffsetUnits(run, at), c.result[k].x) << c.name << " " << k;
      EXPECT_EQ(TextRun::itemYOffsetUnits(run, at), c.result[k].y) << c.name << " " << k;
      EXPECT_EQ(TextRun::itemAdvanceUnits(run, at), c.result[k].advance) << c.name << " " << k;
      EXPECT_EQ(TextRun::itemAcrossAdvanceUnits(run, at), c.result[k].across) << c.name << " " << k;
    }
    // The attached item (the anchor item for a right-to-left cursive
    // lookup) leaves the cursive root; the boundary between is attached.
    int32_t loser = c.cursive != 0 && c.rightToLeft != 0 ? c.anchorItem : c.attachedItem;
    EXPECT_EQ(TextRun::itemCursiveRoot(run, loser), 0) << c.name;
    EXPECT_EQ(TextRun::itemCursiveRoot(run, c.anchorItem + c.attachedItem - loser), 1) << c.name;
    EXPECT_EQ(TextRun::boundaryBit8(run, 1), 1) << c.name;
    EXPECT_EQ(TextRun::boundaryBit8(run, 0), 0) << c.name;
    TextRun::destroy(run);
  }
}

// Real fonts: glyphs and positions after the named features equal
// hb-shape's with only those features on, for runs that need no script
// engine (no reordering, no joining forms).
TEST(GposOracle, DebianFontsAgreeWithHbShape) {
  const std::string noto = "/usr/share/fonts/truetype/noto/";
  const std::string dejavu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  struct Case {
    std::string font;
    std::vector<const char*> gsub;
    std::vector<const char*> gpos;
    const char* script;  // ours
    const char* hbScript;
    bool rightToLeft;
    const char* text;
  } cases[] = {
      {dejavu, {}, {"kern"}, "latn", "latn", false, "AVAT Wa To LT Yo P. F, y."},
      {dejavu, {}, {"mark", "mkmk"}, "latn", "latn", false, "x\xcc\x81 q\xcc\xa3\xcc\x81 b\xcc\x82\xcc\x83"},
      {dejavu, {"liga"}, {"kern"}, "latn", "latn", false, "affluent Toffee"},
      {noto + "NotoSans-Regular.ttf", {}, {"kern"}, "latn", "latn", false, "AVAT Wa To LT Yo P. F, y."},
      {noto + "NotoSans-Regular.ttf", {}, {"mark", "mkmk"}, "latn", "latn", false,
       "x\xcc\x81 q\xcc\xa3\xcc\x81 b\xcc\x82\xcc\x83"},
      {noto + "NotoSerif-Regular.ttf", {}, {"kern", "mark", "mkmk"}, "latn", "latn", false,
       "Toward AVA x\xcc\x81\xcc\x82 q\xcc\xa3"},
      // Devanagari: consonants with above and below signs, no reordering.
      {noto + "NotoSansDevanagari-Regular.ttf", {}, {"abvm", "blwm"}, "dev2", "deva", false,
       "\xe0\xa4\x95\xe0\xa4\x82 \xe0\xa4\x95\xe0\xa5\x81 \xe0\xa4\x95\xe0\xa5\x87 \xe0\xa4\xb0\xe0\xa5\x82"},
      {noto + "NotoSansDevanagari-Regular.ttf", {"akhn"}, {}, "dev2", "deva", false,
       "\xe0\xa4\x95\xe0\xa5\x8d\xe0\xa4\xb7 \xe0\xa4\x9c\xe0\xa5\x8d\xe0\xa4\x9e"},
      // Context rules of formats 1 and 2 and chained format 2 (below- and
      // above-base substitutions).
      {noto + "NotoSansDevanagari-Regular.ttf", {"blws"}, {"blwm"}, "dev2", "deva", false,
       "\xe0\xa4\xb0\xe0\xa5\x81\x20\xe0\xa4\xb0\xe0\xa5\x82\x20\xe0\xa4\xb9\xe0\xa5\x83\x20\xe0\xa4\xa6\xe0\xa5\x83\x20\xe0\xa4\x95\xe0\xa5\x81\x20\xe0\xa4\x95\xe0\xa5\xa2\x20\xe0\xa4\x9f\xe0\xa5\xa2\x20\xe0\xa4\xab\xe0\xa5\xa2"},
      {noto + "NotoSansDevanagari-Regular.ttf", {"abvs"}, {"abvm"}, "dev2", "deva", false,
       "\xe0\xa4\x95\xe0\xa5\x88\xe0\xa4\x82\x20\xe0\xa4\x95\xe0\xa5\x8b\xe0\xa4\x82\x20\xe0\xa4\x95\xe0\xa5\x87\xe0\xa4\x82\x20\xe0\xa4\xb0\xe0\xa5\x87\xe0\xa4\x82"},
      // Arabic, right to left, isolated forms with their vowel marks.
      {noto + "NotoNaskhArabic-Regular.ttf", {}, {"mark", "mkmk"}, "arab", "arab", true,
       "\xd8\xa8\xd9\x90 \xd8\xb3\xd9\x8e \xd9\x84\xd9\x8f \xd9\x86\xd9\x91\xd9\x8e"},
      {noto + "NotoSansArabic-Regular.ttf", {}, {"kern", "mark"}, "arab", "arab", true,
       "\xd8\xa8\xd9\x90 \xd8\xb3\xd9\x8e \xd8\xaf\xd9\x8f"},
  };
  // Script-shaper features off: Indic ones, and the Arabic joining forms.
  const std::string scriptOff =
      ",-nukt,-akhn,-rphf,-rkrf,-pref,-blwf,-abvf,-half,-pstf,-vatu,-cjct,-pres,-abvs,-blws,-psts,-haln,-isol,-init,"
      "-medi,-fina";
  for (const Case& c : cases) {
    OpenedFont font(c.font);
    if (font.font == nullptr) {
      ADD_FAILURE() << "cannot open " << c.font;
      continue;
    }
    std::string features;
    for (const char* feature : c.gsub) features += std::string(features.empty() ? "+" : ",+") + feature;
    for (const char* feature : c.gpos) features += std::string(features.empty() ? "+" : ",+") + feature;
    std::vector<Placed> expected = testing::oraclePlacements(c.font, c.text, features, c.hbScript,
                                                             c.rightToLeft ? "rtl" : "ltr", scriptOff);
    ASSERT_FALSE(expected.empty()) << "hb-shape (libharfbuzz-bin) missing";

    // The characters' glyphs (UTF-8 decoded), their advances, the level.
    std::vector<int32_t> glyphs;
    int32_t status = 0;
    for (size_t k = 0; k < std::strlen(c.text);) {
      auto byte = uint8_t(c.text[k]);
      int32_t length = byte < 0x80 ? 1 : byte < 0xE0 ? 2 : 3;
      uint32_t code = length == 1 ? byte : length == 2 ? byte & 0x1F : byte & 0x0F;
      for (int32_t m = 1; m < length; ++m) code = code << 6 | (uint8_t(c.text[k + size_t(m)]) & 0x3F);
      glyphs.push_back(int32_t(font.font->glyphForChar(&status, code)));
      k += size_t(length);
    }
    TextRun* run = testing::runOfGlyphs(glyphs);
    if (!c.gsub.empty()) applyFeatures(font.font, kTagGSUB, c.gsub, run, tag(c.script));
    testing::setFontAdvances(font.font, run);
    for (int32_t k = 0; k < TextRun::itemCount(run); ++k) TextRun::setItemBidiLevel(run, k, c.rightToLeft ? 1 : 0);
    if (!c.gpos.empty()) applyFeatures(font.font, kTagGPOS, c.gpos, run, tag(c.script));
    EXPECT_EQ(testing::placements(run, c.rightToLeft), expected) << c.font << " " << c.text;
    EXPECT_EQ(TextRun::errorCode(run), 0) << c.font;
    TextRun::destroy(run);
  }
}

// Joining forms as a script engine would choose them, given to the items as
// user values: 0 isolated, 1 initial, 2 medial, 3 final (the positions of
// 'isol', 'init', 'medi' and 'fina' in the request); a feature requested
// after those four ('rlig') applies everywhere.
int32_t approveJoiningForm(LookupFilter*, TextRun* run, const int32_t* positions, int32_t, const int32_t* features,
                           int32_t featureCount) {
  for (int32_t k = 0; k < featureCount; ++k) {
    if (features[k] >= 4 || features[k] == TextRun::itemUserValue(run, positions[0])) return 1;
  }
  return 0;
}

// The joining forms of a word of Arabic letters: alef, dal, thal, reh, zain,
// waw and teh marbuta join only to the letter before them; the others used
// here join on both sides.
std::vector<int32_t> joiningForms(const std::vector<uint32_t>& word) {
  auto dual = [](uint32_t c) {
    for (uint32_t right : {0x622u, 0x623u, 0x625u, 0x627u, 0x629u, 0x62Fu, 0x630u, 0x631u, 0x632u, 0x648u}) {
      if (c == right) return false;
    }
    return true;
  };
  std::vector<int32_t> forms;
  for (size_t k = 0; k < word.size(); ++k) {
    bool joinsBefore = k > 0 && dual(word[k - 1]);
    bool joinsAfter = k + 1 < word.size() && dual(word[k]);
    forms.push_back(joinsBefore ? (joinsAfter ? 2 : 3) : (joinsAfter ? 1 : 0));
  }
  return forms;
}

// Words of Arabic letters: their joining forms chosen through the filter,
// then 'rlig' (lam with alef) and GPOS right to left, against hb-shape
// (whose Arabic shaper chooses the same forms). Cursive chains: no glyph of
// these words lies inside a chain without being part of it (placing such
// glyphs is left to the shaping pass).
TEST(GposOracle, JoiningFormsAndCursiveChainsRightToLeftAgreeWithHbShape) {
  const std::string noto = "/usr/share/fonts/truetype/noto/";
  struct Case {
    std::string font;
    std::vector<const char*> gsub;
    std::vector<const char*> gpos;
    std::string off;
    std::vector<std::vector<uint32_t>> words;
  } cases[] = {
      {noto + "NotoNastaliqUrdu-Regular.ttf",
       {"isol", "init", "medi", "fina"},
       {"curs"},
       ",-stch,-dlig,-cswh,-fin2,-fin3,-med2",
       {{0x628, 0x628, 0x628}, {0x633, 0x633, 0x633}, {0x628}, {0x644, 0x645, 0x633}, {0x6A9, 0x62A, 0x628}}},
      {noto + "NotoNaskhArabic-Regular.ttf",
       {"isol", "init", "medi", "fina", "rlig"},
       {"mark"},
       ",-stch,-dlig",
       {{0x633, 0x644, 0x627, 0x645}, {0x644, 0x627}, {0x643, 0x644, 0x627, 0x645}, {0x628, 0x64E, 0x627, 0x628}}},
  };
  for (const Case& c : cases) {
    OpenedFont font(c.font);
    ASSERT_NE(font.font, nullptr) << c.font;
    for (const std::vector<uint32_t>& word : c.words) {
      std::string text;
      std::vector<int32_t> glyphs;
      int32_t status = 0;
      for (uint32_t code : word) {
        text += char(0xC0 | code >> 6);
        text += char(0x80 | (code & 0x3F));
        glyphs.push_back(int32_t(font.font->glyphForChar(&status, code)));
      }
      std::string forced;
      for (const char* feature : c.gsub) {
        if (std::strlen(feature) == 4 && std::string("isol init medi fina").find(feature) == std::string::npos) {
          forced += std::string(",+") + feature;
        }
      }
      for (const char* feature : c.gpos) forced += std::string(",+") + feature;
      std::vector<Placed> expected = testing::oraclePlacements(c.font, text, forced.substr(1), "arab", "rtl", c.off);
      ASSERT_FALSE(expected.empty()) << "hb-shape (libharfbuzz-bin) missing";
      TextRun* run = testing::runOfGlyphs(glyphs);
      std::vector<int32_t> forms = joiningForms(word);
      for (size_t k = 0; k < forms.size(); ++k) TextRun::setItemUserValue(run, int32_t(k), forms[k]);
      LookupFilter filter{approveJoiningForm};
      std::vector<uint32_t> tags;
      for (const char* feature : c.gsub) tags.push_back(tag(feature));
      int32_t n = int32_t(glyphs.size());
      n = applyLayoutFeatures(font.font, kTagGSUB, tag("arab"), tag("dflt"), tags.data(), int32_t(tags.size()), run,
                              0, n, 0, n, &filter);
      testing::setFontAdvances(font.font, run);
      for (int32_t k = 0; k < n; ++k) TextRun::setItemBidiLevel(run, k, 1);
      applyFeatures(font.font, kTagGPOS, c.gpos, run, tag("arab"));
      EXPECT_EQ(testing::placements(run, true), expected) << c.font << " " << text;
      EXPECT_EQ(TextRun::errorCode(run), 0);
      TextRun::destroy(run);
    }
  }
}

}  // namespace
}  // namespace mtext::cts
