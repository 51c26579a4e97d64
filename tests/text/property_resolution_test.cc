#include "text/property_resolution.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "text/bidi_levels.h"
#include "text/text_run.h"
#include "text/unicode_properties.h"
#include "text_test_support.h"
#ifdef BOOKENGINE_UNICODE_DIR
#include "unicode_data_files.h"
#endif

namespace mtext::cts {
namespace {

TextRun* runOf(const std::vector<int32_t>& codes) { return runOfCodes(codes); }

// Positions 1..n-1 whose boundary has the bit.
std::vector<int32_t> marked(const TextRun* run, int bit) {
  std::vector<int32_t> out;
  for (int32_t i = 1; i < TextRun::itemCount(run); ++i) {
    if (((TextRun::boundaryValue(run, i) >> bit) & 1) != 0) out.push_back(i);
  }
  return out;
}

using V = std::vector<int32_t>;

TEST(PropertyResolution, Clusters) {
  struct Case {
    V codes;
    V starts;
  };
  const Case cases[] = {
      {{'e', 0x0301, 'x'}, {2}},
      {{'\r', '\n', 'a'}, {2}},
      {{'\r', 'a'}, {1}},
      {{0x0915, 0x094D, 0x0937}, {}},
      {{0x0915, 0x094D, 0x0995}, {2}},
      {{0x0E40, 0x0E01}, {}},
      {{0x1100, 0x1161, 0x11A8, 0xAC00}, {3}},
      {{0x0915, 0x094D, 0x0901, 0x0937}, {}},  // a mark after the virama keeps it a virama
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.codes));
    TextRun* run = runOf(c.codes);
    markGraphemeClusters(run, 0, TextRun::itemCount(run));
    EXPECT_EQ(marked(run, 29), c.starts);
    // The character-start flag goes with the cluster-start flag inside a cluster.
    for (int32_t i = 1; i < TextRun::itemCount(run); ++i) {
      uint32_t v = TextRun::boundaryValue(run, i);
      EXPECT_EQ(boundaryBit29(v) != 0, boundaryCharacterStart(v) != 0);
    }
    EXPECT_EQ(boundaryBit29(TextRun::boundaryValue(run, TextRun::itemCount(run))), 1);
    TextRun::destroy(run);
  }
}

TEST(PropertyResolution, WordsScriptsAndJoins) {
  TextRun* run = runOf({'c', 'a', 'n', '\'', 't', ' ', '3', '.', '1', '4', ' ', 'a', '.', ' '});
  resolveCharacterProperties(run, 0, TextRun::itemCount(run));
  EXPECT_EQ(marked(run, 30), (V{5, 6, 10, 11, 12, 13}));
  TextRun::destroy(run);

  // An object that stays inside a word keeps the word together and gets no break.
  run = runOf({'a', 0xFFFC, 'b', 'c', 0xFFFC, 'd'});
  TextRun::setItemKind(run, 1, 6);
  TextRun::setItemKind(run, 4, 5);
  resolveCharacterProperties(run, 0, 6);
  EXPECT_EQ(marked(run, 30), (V{4, 5}));
  EXPECT_EQ(TextRun::breakAction(run, 1), 1);
  EXPECT_EQ(TextRun::breakAction(run, 4), 0);
  TextRun::destroy(run);

  struct ScriptCase {
    V codes;
    V scripts;
  };
  const ScriptCase scripts[] = {
      {{'1', ' ', '!'}, {35, 35, 35}},
      {{'1', '2', '3', ' ', 0x0627, 0x0628}, {1, 1, 1, 1, 1, 1}},
      {{'a', 'b', ' ', '1', '2', '3'}, {35, 35, 35, 35, 35, 35}},
      {{'a', ' ', 0x3042, 0x3099, ' ', 0x4E00}, {35, 35, 27, 27, 27, 24}},
  };
  for (const ScriptCase& c : scripts) {
    SCOPED_TRACE(testing::PrintToString(c.codes));
    run = runOf(c.codes);
    resolveCharacterProperties(run, 0, TextRun::itemCount(run));
    V got;
    for (int32_t i = 0; i < TextRun::itemCount(run); ++i) got.push_back(TextRun::itemScript(run, i));
    EXPECT_EQ(got, c.scripts);
    TextRun::destroy(run);
  }

  run = runOf({'a', 'b', 0x4E00, 0x4E01, 'c', 'd', 'e'});
  TextRun::setBoundaryBits6to7(run, 5, 0);
  TextRun::setBoundaryBits6to7(run, 6, 1);
  resolveCharacterProperties(run, 0, 7);
  V joins;
  for (int32_t i = 0; i <= 7; ++i) joins.push_back(TextRun::boundaryBits6to7(run, i));
  EXPECT_EQ(joins, (V{0, 1, 0, 0, 0, 0, 1, 2}));
  TextRun::destroy(run);
}

TEST(PropertyResolution, NestedRunsAndChildRuns) {
  TextRun* run = runOf({'a', 'x', 'b'});
  TextRun* nested = runOf({0x05D0, 0x0301, ' ', 0x05D1});
  TextRun::setItemKind(run, 1, 4);
  TextRun::setItemObject(run, 1, nested);
  resolveCharacterProperties(run, 0, 3);
  EXPECT_EQ(marked(run, 29), (V{1, 2}));
  EXPECT_EQ(marked(run, 30), (V{1, 2}));
  EXPECT_EQ(marked(nested, 29), (V{2, 3}));
  EXPECT_EQ(TextRun::itemScript(nested, 2), 26);
  EXPECT_EQ(TextRun::itemBidiLevel(nested, 0), 1);
  EXPECT_EQ(TextRun::itemBidiLevel(run, 1), 0);
  TextRun::destroy(run);
}

// The word walk reads Latin-1 classes from a table and inlines its reads:
// its words are those of the segmenter over a source that asks the range
// lookup of every character; characters with a script of their own keep it.
int32_t rangeWordClass(const WordClassSource* source, int32_t index) {
  return unicodeProperty4(TextRun::itemCode(source->run, index));
}

TEST(PropertyResolution, LatinWalksAgreeWithTheRangeLookups) {
  for (const V& codes : latinAndMixedTexts()) {
    SCOPED_TRACE(testing::PrintToString(codes));
    TextRun* run = runOf(codes);
    const auto n = static_cast<int32_t>(codes.size());
    resolveCharacterProperties(run, 0, n);
    const WordClassSource source{rangeWordClass, run};
    V words;
    for (int32_t p = 0; p < n;) {
      p = nextWordBoundary(p, n, &source);
      if (p < n && boundaryBit29(TextRun::boundaryValue(run, p)) != 0) words.push_back(p);
    }
    V marks = marked(run, 30);
    EXPECT_EQ(marks, words);
    for (int32_t i = 0; i < n; ++i) {
      const int32_t own = scriptCode(codes[size_t(i)]);
      if (own != 125 && own != 126) EXPECT_EQ(TextRun::itemScript(run, i), own) << i;
    }
    // The pass sets the join states in the walk of the scripts: as the
    // steps one after the other do.
    TextRun* stepped = runOf(codes);
    resolveBidiLevelsInRange(stepped, 0, n);
    markGraphemeClusters(stepped, 0, n);
    markWordBoundaries(stepped, 0, n);
    resolveScripts(stepped, 0, n);
    resolveJoinStates(stepped, 0, n);
    for (int32_t i = 0; i <= n; ++i) {
      EXPECT_EQ(TextRun::boundaryValue(run, i), TextRun::boundaryValue(stepped, i)) << i;
      EXPECT_EQ(TextRun::boundarySettings(run, i), TextRun::boundarySettings(stepped, i)) << i;
      if (i < n) EXPECT_EQ(TextRun::itemScript(run, i), TextRun::itemScript(stepped, i)) << i;
    }
    TextRun::destroy(stepped);
    TextRun::destroy(run);
  }
}

#ifdef BOOKENGINE_UNICODE_DIR
// The published grapheme and word break tests of Unicode 5.1.0.
// Departures of the grapheme test (line numbers of GraphemeBreakTest.txt):
// none. Departures of the word test (line numbers of WordBreakTest.txt):
// none.
struct BreakFile {
  const char* name;
  int bit;
  std::set<int> departures;
};

TEST(PropertyResolution, PublishedBreakTests) {
  const BreakFile files[] = {
      {"GraphemeBreakTest.txt", 29, {}},
      {"WordBreakTest.txt", 30, {}},
  };
  for (const BreakFile& file : files) {
    int failures = 0;
    std::vector<BreakTestCase> cases = breakTestCases(file.name);
    EXPECT_GT(cases.size(), 250u) << file.name;
    for (const BreakTestCase& c : cases) {
      TextRun* run = runOf(c.codes);
      int32_t n = TextRun::itemCount(run);
      markGraphemeClusters(run, 0, n);
      if (file.bit == 30) markWordBoundaries(run, 0, n);
      bool match = true;
      for (int32_t i = 1; i < n; ++i) {
        match = match && (((TextRun::boundaryValue(run, i) >> file.bit) & 1) != 0) == c.breaks[i];
      }
      TextRun::destroy(run);
      if (file.departures.count(c.line) != 0) {
        EXPECT_FALSE(match) << file.name << " line " << c.line << " is listed but matches";
      } else if (!match) {
        ++failures;
        ADD_FAILURE() << file.name << " line " << c.line;
      }
    }
    EXPECT_EQ(failures, 0) << file.name;
  }
}
#endif

}  // namespace
}  // namespace mtext::cts
