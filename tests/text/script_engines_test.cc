#include "text/script_engines.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "opentype_test_support.h"
#include "text/text_run.h"
#include "text/unicode_properties.h"
#include "text_test_support.h"

namespace mtext::cts {
namespace {

using V = std::vector<int32_t>;

// Glyph ids of the layout fixture font.
enum Glyph : int32_t { f = 1, i = 2, a = 4, b = 5, f_i = 9, f_f_i = 10, mark = 16, A = 22, V_ = 23 };

// Every boundary starts a cluster.
void markClusterStarts(TextRun* run) {
  for (int32_t k = 0; k <= TextRun::itemCount(run); ++k) {
    TextRun::setBoundaryValue(run, k, setBoundaryBit29(TextRun::boundaryValue(run, k), 1));
  }
}

V advances(const TextRun* run) {
  V out;
  for (int32_t k = 0; k < TextRun::itemCount(run); ++k) out.push_back(TextRun::itemAdvanceUnits(run, k));
  return out;
}

TEST(ScriptEngines, ShapeWithFeaturesFollowsTheSettings) {
  testing::OpenedFont font(testing::fixturePath("layout_fixture.ttf"));
  ASSERT_NE(font.font, nullptr);
  struct Case {
    const char* what;
    int32_t ligatureLevel2;  // ligature level of the boundary between the second f and i
    int32_t joinState;       // join state of every boundary
    V glyphs;
    V advances;
  };
  const Case kCases[] = {
      {"ligature and GPOS kerning", 2, 1, {f_f_i, A, V_}, {500, 420, 500}},
      {"no ligature across level 0", 0, 1, {f, f, i, A, V_}, {500, 500, 500, 420, 500}},
      {"no kerning without join state 1", 2, 2, {f_f_i, A, V_}, {500, 500, 500}},
  };
  for (const Case& c : kCases) {
    TextRun* run = testing::runOfGlyphs({f, f, i, A, V_});
    for (int32_t k = 0; k < 5; ++k) {
      TextRun::setItemFont(run, k, font.font);
      TextRun::setItemKind(run, k, 1);
    }
    for (int32_t k = 1; k < 5; ++k) TextRun::setBoundaryBits6to7(run, k, c.joinState);
    TextRun::setBoundaryBits0to2(run, 2, c.ligatureLevel2);
    int32_t end = shapeWithFeatures(run, 0, 5, 0, makeTag('l', 'a', 't', 'n'), nullptr, 0,
                                    nullptr, 0);
    EXPECT_EQ(end, int32_t(c.glyphs.size())) << c.what;
    EXPECT_EQ(itemCodes(run), c.glyphs) << c.what;
    EXPECT_EQ(advances(run), c.advances) << c.what;
    EXPECT_EQ(TextRun::errorCode(run), 0) << c.what;
    TextRun::destroy(run);
  }
}

TEST(ScriptEngines, MarksGetNoAdvance) {
  testing::OpenedFont font(testing::fixturePath("layout_fixture.ttf"));
  ASSERT_NE(font.font, nullptr);
  TextRun* run = testing::runOfGlyphs({a, mark});
  for (int32_t k = 0; k < 2; ++k) TextRun::setItemFont(run, k, font.font);
  TextRun::setItemIsMark(run, 1, 1);
  shapeWithFeatures(run, 0, 2, 0, makeTag('l', 'a', 't', 'n'), nullptr, 0, nullptr, 0);
  EXPECT_EQ(TextRun::itemAdvanceUnits(run, 0), 500);
  EXPECT_EQ(TextRun::itemAdvanceUnits(run, 1), 0);
  int32_t left = -1, right = -1;
  TextRun::itemExtraUnits(run, 1, &left, &right);
  EXPECT_EQ(left, 0);
  EXPECT_EQ(right, 0);
  TextRun::destroy(run);
}

TEST(ScriptEngines, PrepareCharacters) {
  struct Case {
    const char* what;
    V codes;
    int32_t level;        // bidirectional level of every item
    int32_t noBreakAt;    // boundary given break action 1 (no break), or -1
    V after;
    V marks;              // mark flags after
    int32_t levelAfter1;  // ligature level of boundary 1 after
  };
  const Case kCases[] = {
      {"joiner merged into the letter before", {'a', 0x200D, 'b'}, 0, 1, {'a', 'b'}, {0, 0}, 4},
      {"non-joiner where a break may fall", {'a', 0x200C, 'b'}, 0, -1, {'a', 0x20, 'b'}, {0, 1, 0}, 0},
      {"tab", {'a', 0x09, 'b'}, 0, -1, {'a', 0x20, 'b'}, {0, 0, 0}, 2},
      {"next line", {'a', 0x85}, 0, -1, {'a', 0x20}, {0, 0}, 2},
      {"word joiner", {'a', 0x2060, 'b'}, 0, 1, {'a', 0x20, 'b'}, {0, 1, 0}, 2},
      {"control character", {'a', 0x01}, 0, -1, {'a', 0x20}, {0, 1}, 2},
      {"mirrored on an odd level", {'(', 'a', '<'}, 1, -1, {')', 'a', '>'}, {0, 0, 0}, 2},
  };
  for (const Case& c : kCases) {
    TextRun* run = runOfCodes(c.codes);
    markClusterStarts(run);
    for (int32_t k = 0; k < TextRun::itemCount(run); ++k) TextRun::setItemBidiLevel(run, k, c.level);
    if (c.noBreakAt >= 0) TextRun::setBoundaryBits3to4(run, c.noBreakAt, 1);
    int32_t end = analyzeDefault(run, 0, TextRun::itemCount(run));
    EXPECT_EQ(end, int32_t(c.after.size())) << c.what;
    EXPECT_EQ(itemCodes(run), c.after) << c.what;
    V marks;
    for (int32_t k = 0; k < TextRun::itemCount(run); ++k) marks.push_back(TextRun::itemIsMark(run, k));
    EXPECT_EQ(marks, c.marks) << c.what;
    EXPECT_EQ(TextRun::boundaryBits0to2(run, 1), c.levelAfter1) << c.what;
    TextRun::destroy(run);
  }
  // A line separator blanks the rest of its cluster.
  TextRun* run = runOfCodes({'a', 0x2028, 0x0301, 'b'});
  TextRun::setBoundaryValue(run, 1, setBoundaryBit29(TextRun::boundaryValue(run, 1), 1));
  TextRun::setBoundaryValue(run, 3, setBoundaryBit29(TextRun::boundaryValue(run, 3), 1));
  EXPECT_EQ(analyzeDefault(run, 0, 4), 4);
  EXPECT_EQ(itemCodes(run), (V{'a', 0x20, 0x20, 'b'}));
  EXPECT_EQ(TextRun::itemIsMark(run, 2), 1);
  TextRun::destroy(run);
  // Printable ASCII skips the table: hidden means what the table says.
  for (int32_t c = -1; c < 0x400; ++c) {
    EXPECT_EQ(isHiddenCharacter(c), c < 0x20 || isDefaultIgnorable(c) != 0) << c;
  }
}

// Everything the preparation of characters leaves in a run: per item its
// code, mark and ignorable flags and merged list; per boundary its value
// and settings.
std::string preparedState(const TextRun* run) {
  std::string out;
  for (int32_t k = 0; k <= TextRun::itemCount(run); ++k) {
    out +=
        "|" + std::to_string(TextRun::boundaryValue(run, k)) + "/" + std::to_string(TextRun::boundarySettings(run, k));
    if (k == TextRun::itemCount(run)) break;
    out += " " + std::to_string(TextRun::itemCode(run, k)) + (TextRun::itemIsMark(run, k) != 0 ? "m" : "") +
           (TextRun::itemIsIgnorable(run, k) != 0 ? "i" : "");
    const int32_t* list = TextRun::itemMergedList(run, k);
    if (list == nullptr) continue;
    out += " [";
    for (int32_t w = 0; w < 2 * list[0] + 2; ++w) out += std::to_string(list[w]) + ",";
    out += "]";
  }
  return out;
}

// Soft hyphens, zero-width spaces, joiners and other hidden characters,
// alone and in rows, inside and between clusters, where a break may and
// may not fall and across a change of level, prepared over the whole run
// and over an inner range: the state recorded from preparing them one
// merge at a time.
TEST(ScriptEngines, PrepareCharactersHidesMixedText) {
  const V codes = {0xAD, 'a',  0xAD,   'b',  0x200B, 0x200B, 'c',  0x0301, 0xAD, 0x200D, 'd',  0x200C, 0x01,
                   'e',  0xAD, 0x2060, 0xAD, 'f',    0x200B, 0xAD, 0x200D, 'g',  0x09,   0xAD, 'h',    0x200B};
  const std::vector<bool> noBreakBefore = {0, 0, 1, 0, 1, 1, 0, 0, 1, 1, 0, 1, 1,
                                           0, 1, 0, 1, 0, 1, 1, 1, 0, 0, 1, 0, 1};
  const std::vector<bool> clusterStart = {1, 1, 1, 1, 1, 1, 1, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 1, 1, 1, 1, 1};
  struct Case {
    int32_t start, end;
    const char* state;
  } cases[] = {
      {0, 26,
       "|2684354560/130 32mi|2684354561/130 97 [1,1,-1610612734,0,]|2684354563/130 98 "
       "[2,1,-1610612732,0,-1610612731,0,]|2684354566/130 99|2147483655/130 769 [1,1,-1610612727,0,]|2684354570/132 "
       "100 [2,1,-1610612725,0,-1610612724,0,]|2684354573/130 101 [1,1,-1610612722,0,]|2684354575/130 32mi "
       "[1,0,-1610612720,0,]|2684354577/130 102 [1,1,-1610612718,0,]|2684354579/138 32mi|2684354581/132 "
       "103|2684354582/130 32 [1,1,-1610612713,0,]|2684354584/130 104 [1,1,-1610612711,0,]|2147483674/130"},
      {3, 24,
       "|2684354560/130 173|2684354561/130 97|2684354562/138 173|2684354563/130 98 "
       "[2,1,-1610612732,0,-1610612731,0,]|2684354566/130 99|2147483655/130 769 [1,1,-1610612727,0,]|2684354570/132 "
       "100 [2,1,-1610612725,0,-1610612724,0,]|2684354573/130 101 [1,1,-1610612722,0,]|2684354575/130 32mi "
       "[1,0,-1610612720,0,]|2684354577/130 102 [1,1,-1610612718,0,]|2684354579/138 32mi|2684354581/132 "
       "103|2684354582/130 32 [1,1,-1610612713,0,]|2684354584/130 104|2684354585/138 8203|2147483674/130"},
  };
  for (const Case& c : cases) {
    TextRun* run = runOfCodes(codes);
    for (int32_t k = 0; k < int32_t(codes.size()); ++k) {
      if (clusterStart[k]) TextRun::setBoundaryValue(run, k, setBoundaryBit29(TextRun::boundaryValue(run, k), 1));
      if (noBreakBefore[k]) TextRun::setBoundaryBits3to4(run, k, 1);
      TextRun::setItemBidiLevel(run, k, k >= 17 && k < 19 ? 2 : 0);
    }
    int32_t end = prepareCharacters(run, c.start, c.end, 4, 1);
    EXPECT_EQ(end, c.end - (int32_t(codes.size()) - TextRun::itemCount(run))) << c.start;
    EXPECT_EQ(preparedState(run), c.state) << c.start;
    TextRun::destroy(run);
  }
}

// Closing the run up behind each hidden character merged into the item
// before it moves the rest of the run: n^2 for a paragraph of n soft
// hyphens. A merged character keeps its slot until removeMergedAway takes
// the merged slots out together; a long paragraph of soft hyphens comes out
// as its letters, the hyphens merged into the letters before them.
TEST(ScriptEngines, AMergedCharacterKeepsItsSlotUntilTakenOut) {
  TextRun* probe = runOfCodes({'a', 'b', 0xAD, 'c'});
  markClusterStarts(probe);
  TextRun::setBoundaryBits3to4(probe, 2, 1);
  TextRun::setItemIsIgnorable(probe, 2, 1);
  EXPECT_EQ(hideCharacter(probe, 2, 1), 1);
  EXPECT_EQ(TextRun::itemCount(probe), 4);
  EXPECT_EQ(TextRun::itemCode(probe, 3), 'c');
  EXPECT_EQ(TextRun::removeMergedAway(probe, 2, 4), 1);
  EXPECT_EQ(itemCodes(probe), (V{'a', 'b', 'c'}));
  TextRun::destroy(probe);

  constexpr int32_t kSyllables = 3000;
  V codes;
  for (int32_t k = 0; k < kSyllables; ++k) codes.insert(codes.end(), {'a', 'b', 0xAD});
  TextRun* run = runOfCodes(codes);
  markClusterStarts(run);
  for (int32_t k = 2; k < int32_t(codes.size()); k += 3) TextRun::setBoundaryBits3to4(run, k, 1);
  EXPECT_EQ(analyzeDefault(run, 0, TextRun::itemCount(run)), 2 * kSyllables);
  V letters;
  for (int32_t k = 0; k < kSyllables; ++k) letters.insert(letters.end(), {'a', 'b'});
  EXPECT_EQ(itemCodes(run), letters);
  ASSERT_EQ(TextRun::itemMergedCount(run, 1), 1);
  EXPECT_EQ(TextRun::itemMergedList(run, 2 * kSyllables - 1)[0], 1);
  TextRun::destroy(run);
}

// A heap client that counts the bytes its allocations ask for.
struct CountingClient {
  Client base;
  int64_t bytes = 0;
};

CountingClient countingClient() {
  CountingClient counting{};
  counting.base.allocate = [](Client* c, size_t size) {
    reinterpret_cast<CountingClient*>(c)->bytes += static_cast<int64_t>(size);
    return std::malloc(size);
  };
  counting.base.reallocate = [](Client* c, void* block, size_t size) {
    reinterpret_cast<CountingClient*>(c)->bytes += static_cast<int64_t>(size);
    return std::realloc(block, size);
  };
  counting.base.release = [](Client*, void* block) { std::free(block); };
  return counting;
}

// A row of hidden characters merges one by one into the letter before it,
// whose merged list grows in place: its blocks add up to a few times the
// final list, where making the list again for each character asked for
// n^2 / 2 pairs. The list is the one the row gives merged at once: every
// entry of the row with the letter's flag on the first pair.
TEST(ScriptEngines, ARowOfHiddenCharactersGrowsOneMergedList) {
  constexpr int32_t kHidden = 2000;
  V codes{'a'};
  codes.insert(codes.end(), kHidden, 0xAD);
  codes.push_back('b');
  CountingClient client = countingClient();
  TextRun* run = runOfCodes(codes, 0, &client.base);
  markClusterStarts(run);
  for (int32_t k = 1; k <= kHidden; ++k) TextRun::setBoundaryBits3to4(run, k, 1);
  V entries;
  for (int32_t k = 1; k <= kHidden; ++k) entries.push_back(int32_t(TextRun::boundaryValue(run, k)));
  const int64_t before = client.bytes;
  EXPECT_EQ(analyzeDefault(run, 0, TextRun::itemCount(run)), 2);
  EXPECT_LE(client.bytes - before, int64_t(8 * sizeof(int32_t)) * (2 * kHidden + 2));
  EXPECT_EQ(itemCodes(run), (V{'a', 'b'}));
  ASSERT_EQ(TextRun::itemMergedCount(run, 0), kHidden);
  const int32_t* list = TextRun::itemMergedList(run, 0);
  V flags;
  V values;
  for (int32_t k = 0; k < kHidden; ++k) {
    flags.push_back(list[1 + 2 * k]);
    values.push_back(list[2 + 2 * k]);
  }
  V wantFlags(kHidden, 0);
  wantFlags[0] = 1;
  EXPECT_EQ(flags, wantFlags);
  EXPECT_EQ(values, entries);
  EXPECT_EQ(list[1 + 2 * kHidden], 0);
  TextRun::destroy(run);
}

TEST(ScriptEngines, HebrewMarksAndEngineChoice) {
  TextRun* run = runOfCodes({0x05D0, 0x05B8, 0x05D1});
  TextRun::setItemIsMark(run, 0, 1);
  markClusterStarts(run);
  EXPECT_EQ(shapingEngine(26).analyze(run, 0, 3), 3);
  EXPECT_EQ(TextRun::itemIsMark(run, 0), 0);
  EXPECT_EQ(TextRun::itemIsMark(run, 1), 1);
  EXPECT_EQ(TextRun::itemIsMark(run, 2), 0);
  EXPECT_EQ(shapingEngine(26).shape, shapeHebrew);
  EXPECT_EQ(shapingEngine(35).analyze, analyzeDefault);
  TextRun::destroy(run);
}

}  // namespace
}  // namespace mtext::cts

namespace mtext::cts {
namespace {

TEST(ArabicEngine, JoiningForms) {
  constexpr int32_t kBeh = 0x0628, kAlef = 0x0627, kFathatan = 0x064B;
  struct Case {
    const char* what;
    std::vector<int32_t> codes;
    std::vector<int32_t> forms;  // 0 isolated, 1 initial, 2 medial, 3 final, 4 transparent
  };
  const Case kCases[] = {
      {"three dual-joining letters", {kBeh, kBeh, kBeh}, {1, 2, 3}},
      {"a right-joining letter ends the joining", {kBeh, kAlef, kBeh}, {1, 3, 0}},
      {"a single letter", {kBeh}, {0}},
      {"letters join across a mark", {kBeh, kFathatan, kBeh}, {1, 4, 3}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    TextRun* run = runOfCodes(c.codes, 1);
    int32_t n = TextRun::itemCount(run);
    EXPECT_EQ(analyzeArabic(run, 0, n), n);
    EXPECT_EQ(perItem(run, TextRun::itemShapingClass), c.forms);
    for (int32_t i = 0; i < n; ++i) {
      EXPECT_EQ(TextRun::itemIsMark(run, i), c.codes[size_t(i)] == kFathatan ? 1 : 0);
    }
    TextRun::destroy(run);
  }
  EXPECT_EQ(shapingEngine(1).analyze, analyzeArabic);
  EXPECT_EQ(shapingEngine(60).shape, shapeThai);
  EXPECT_EQ(shapingEngine(34).analyze, analyzeThai);
}

TEST(ThaiEngine, SaraAmAndAlternatesWithoutGsub) {
  TextRun* run = runOfCodes({0x0E01, 0x0E48, 0x0E33});
  EXPECT_EQ(analyzeThai(run, 0, 3), 4);
  EXPECT_EQ(itemCodes(run), (std::vector<int32_t>{0x0E01, 0x0E4D, 0x0E48, 0x0E32}));
  EXPECT_EQ(perItem(run, TextRun::itemShapingClass), (std::vector<int32_t>{0x01, 0x4D, 0x48, 0x32}));
  TextRun::destroy(run);

  testing::OpenedFont thai{testing::fixturePath("thai_fixture.ttf")};
  ASSERT_NE(thai.font, nullptr);
  auto glyph = [&](int32_t c) {
    int32_t status = 0;
    return int32_t(thai.font->glyphForChar(&status, uint32_t(c)));
  };
  struct Case {
    const char* what;
    std::vector<int32_t> codes;
    std::vector<int32_t> shaped;  // characters whose glyphs the items end with
  };
  const Case kCases[] = {
      {"PO PLA, SARA I, MAI EK", {0x0E1B, 0x0E34, 0x0E48}, {0x0E1B, 0xF701, 0xF713}},
      {"PO PLA, MAI EK", {0x0E1B, 0x0E48}, {0x0E1B, 0xF705}},
      {"KO KAI, MAI EK", {0x0E01, 0x0E48}, {0x0E01, 0xF70A}},
      {"YO YING, SARA U", {0x0E0D, 0x0E38}, {0xF70F, 0x0E38}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    run = runOfCodes(c.codes);
    int32_t n = analyzeThai(run, 0, TextRun::itemCount(run));
    for (int32_t i = 0; i < n; ++i) {
      TextRun::setItemCode(run, i, glyph(TextRun::itemCode(run, i)));
      TextRun::setItemKind(run, i, 1);
      TextRun::setItemFont(run, i, thai.font);
      TextRun::setItemScale(run, i, 20.0f);
    }
    shapeThai(run, 0, n, 0);
    std::vector<int32_t> want;
    for (int32_t c2 : c.shaped) want.push_back(glyph(c2));
    EXPECT_EQ(itemCodes(run), want);
    TextRun::destroy(run);
  }
}

}  // namespace
}  // namespace mtext::cts
