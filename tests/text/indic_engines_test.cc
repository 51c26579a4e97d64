// The Indic, Khmer and Tibetan engines: syllable analysis.
#include <gtest/gtest.h>

#include <vector>

#include "text/property_resolution.h"
#include "text/script_engines.h"
#include "text/text_run.h"
#include "text_test_support.h"

namespace mtext::cts {
namespace {

using V = std::vector<int32_t>;

// A run of the code points with clusters, words and scripts resolved.
TextRun* resolvedRun(const V& codes) {
  // The caller owns the returned run and must destroy it.
  TextRun* run = runOfCodes(codes);
  resolveCharacterProperties(run, 0, TextRun::itemCount(run));
  return run;
}

// Ligature levels of the boundaries 1 .. count - 1 (inside the syllable).
V innerLevels(const TextRun* run) {
  // Boundary b lies before item b, so boundary 0, the start of the run, is skipped: three items
  // give two levels, and a single item gives an empty vector.
  V out;
  for (int32_t b = 1; b < TextRun::itemCount(run); ++b) out.push_back(TextRun::boundaryBits0to2(run, b));
  return out;
}

TEST(IndicEngine, SyllableAnalysis) {
  struct Case {
    const char* what;
    bool khmer;
    V codes;
    // Expected code points once analysis is done; the list may be shorter or longer than `codes`,
    // since joiners are dropped and split vowels add items.
    V after;
    // One class per item of `after`, not of `codes`, so `levels` is one entry shorter than this.
    V classes;
    V levels;  // inner boundaries
  };
  // The joiner cases differ only in levels: KA, virama, U+200D loses the joiner and leaves {1},
  // while U+200C is dropped too but leaves 0 on both remaining boundaries.
  const Case kCases[] = {
      {"KA, virama, SSA: one base of three", false, {0x0915, 0x094D, 0x0937}, {0x0915, 0x094D, 0x0937},
       {0x01, 0x02, 0x01}, {2, 2}},
      {"a joiner after the virama asks for a half form", false, {0x0915, 0x094D, 0x200D},
       {0x0915, 0x094D}, {0x01, 0x02}, {1}},
      {"a non-joiner after the virama keeps it explicit", false, {0x0915, 0x094D, 0x200C, 0x0937},
       {0x0915, 0x094D, 0x0937}, {0x01, 0x02, 0x01}, {0, 0}},
      {"a bare virama at the end of a word", false, {0x0915, 0x094D}, {0x0915, 0x094D}, {0x01, 0x02},
       {0}},
      {"RA and virama form the reph", false, {0x0930, 0x094D, 0x0915, 0x093F},
       {0x0930, 0x094D, 0x0915, 0x093F}, {0x71, 0x71, 0x01, 0x04}, {2, 2, 2}},
      {"below-base form pair", false, {0x0915, 0x094D, 0x0930}, {0x0915, 0x094D, 0x0930},
       {0x01, 0x61, 0x61}, {2, 2}},
      {"Oriya AU splits into two signs", false, {0x0B15, 0x0B4C}, {0x0B15, 0x0B47, 0x0B57},
       {0x41, 0x04, 0x14}, {2, 2}},
      {"nukta after a consonant", false, {0x0915, 0x093C, 0x093E}, {0x0915, 0x093C, 0x093E},
       {0x01, 0x35, 0x14}, {2, 2}},
      {"Khmer two-part vowel gets its pre-base part", true, {0x1780, 0x17BE}, {0x1780, 0x17C1, 0x17BE},
       {0x41, 0x04, 0x24}, {2, 2}},
      {"Khmer register shifter before an above vowel sits below", true, {0x1780, 0x17C9, 0x17B7},
       {0x1780, 0x17C9, 0x17B7}, {0x41, 0x35, 0x24}, {2, 2}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    TextRun* run = resolvedRun(c.codes);
    // Taken before the analysis, which can change the item count: the Oriya case goes in with n =
    // 2 and must return 3, the end in the edited run.
    int32_t n = TextRun::itemCount(run);
    int32_t end = c.khmer ? analyzeKhmer(run, 0, n) : analyzeIndic(run, 0, n);
    EXPECT_EQ(end, int32_t(c.after.size()));
    EXPECT_EQ(itemCodes(run), c.after);
    EXPECT_EQ(perItem(run, TextRun::itemShapingClass), c.classes);
    EXPECT_EQ(innerLevels(run), c.levels);
    EXPECT_EQ(TextRun::errorCode(run), 0);
    // The checks above are EXPECTs, which do not leave the test on a mismatch, so the run is still
    // destroyed.
    TextRun::destroy(run);
  }
}

TEST(IndicEngine, EngineChoiceAndSplitVowels) {
  for (int32_t script : {4, 14, 21, 22, 33, 38, 43, 49, 55, 56}) {
    EXPECT_EQ(shapingEngine(script).analyze, analyzeIndic) << script;
    EXPECT_EQ(shapingEngine(script).shape, shapeIndic) << script;
  }
  EXPECT_EQ(shapingEngine(32).analyze, analyzeKhmer);
  EXPECT_EQ(shapingEngine(61).shape, shapeTibetan);
  // Properties stay unresolved here, as splitVowel is handed the code point directly.
  TextRun* run = runOfCodes({0x0CCB, 0x0915});
  // The result is the number of items added: one vowel becomes three, so 2.
  EXPECT_EQ(splitVowel(run, 0, 0x0CCB), 2);
  // The parentheses keep the macro from splitting the braced list at its commas.
  EXPECT_EQ(itemCodes(run), (V{0x0CC6, 0x0CC2, 0x0CD5, 0x0915}));
  // The consonant has moved from index 1 to 3; having no parts, it adds nothing.
  EXPECT_EQ(splitVowel(run, 3, 0x0915), 0);
  TextRun::destroy(run);
}

TEST(TibetanEngine, DecompositionAndMarkOrder) {
  struct Case {
    const char* what;
    V codes;
    V after;
  };
  // U+0F71 moves ahead of U+0F74 in the first case, but not in the last, where U+0F74 opens the
  // run; there only the two marks after it swap.
  const Case kCases[] = {
      {"marks of a stack in their order", {0x0F40, 0x0FB2, 0x0F74, 0x0F71}, {0x0F40, 0x0FB2, 0x0F71, 0x0F74}},
      {"a two-part vowel decomposes", {0x0F40, 0x0F73}, {0x0F40, 0x0F71, 0x0F72}},
      {"equal orders keep their sequence", {0x0F40, 0x0F72, 0x0F7A}, {0x0F40, 0x0F72, 0x0F7A}},
      {"the first item is never moved", {0x0F74, 0x0F71, 0x0F39}, {0x0F74, 0x0F39, 0x0F71}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    TextRun* run = resolvedRun(c.codes);
    int32_t end = analyzeTibetan(run, 0, TextRun::itemCount(run));
    // The end counts decomposed items: U+0F40, U+0F73 gives 3.
    EXPECT_EQ(end, int32_t(c.after.size()));
    EXPECT_EQ(itemCodes(run), c.after);
    TextRun::destroy(run);
  }
}

}  // namespace
}  // namespace mtext::cts
