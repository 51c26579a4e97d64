/*
 * Checks how the code points of glyphs add up to a run's counts, edge characters and flags, and
 * which quotation marks open or pair. The first two tests build fresh counts through one helper
 * for each case, so no state carries over between cases.
 */
#include "pdf/text/run_text_counts.h"

#include <gtest/gtest.h>

#include <initializer_list>

namespace quorrin::pdf::text {
namespace {

RunTextCounts count(std::initializer_list<std::initializer_list<uint32_t>> glyphs) {
  RunTextCounts counts;
  for (const auto& glyph : glyphs) counts.addGlyph(glyph.begin(), glyph.end());
  return counts;
}

TEST(RunTextCountsTest, BlankAndContentGlyphs) {
  // A blank waits in pendingBlank until content follows it, so a blank alone leaves content at 0.
  RunTextCounts c = count({{0xA0}});
  EXPECT_EQ(c.pendingBlank, 1u);
  EXPECT_EQ(c.content, 0u);
  c = count({{' '}, {'a'}, {0x2003}, {0xA0}, {'b'}, {' '}});
  EXPECT_EQ(c.leading, 1u);
  EXPECT_EQ(c.content, 4u);  // the two blanks between a and b moved in
  EXPECT_EQ(c.pendingBlank, 1u);
  EXPECT_EQ(c.nonBlank, 2u);
  EXPECT_EQ(c.first, uint32_t{'a'});
  // The blanks between are skipped: the character before b is a, not 0xA0.
  EXPECT_EQ(c.previousLast, uint32_t{'a'});
  EXPECT_EQ(c.last, uint32_t{'b'});
  EXPECT_EQ(count({{'e'}, {'.'}, {'g'}, {'.'}}).fullStops, 2u);
  // A ligature glyph counts once, its last code point the last.
  c = count({{'f', 'i'}});
  EXPECT_EQ(c.content, 1u);
  // content counts glyphs but nonBlank counts code points, so one ligature of two letters gives 1
  // and 2.
  EXPECT_EQ(c.nonBlank, 2u);
  EXPECT_EQ(c.last, uint32_t{'i'});
}

TEST(RunTextCountsTest, Flags) {
  struct Case {
    std::initializer_list<std::initializer_list<uint32_t>> glyphs;
    uint32_t flags;
  };
  const Case cases[] = {
      {{{'('}, {'a'}}, RunTextCounts::kBeginsWithPunctuation},
      {{{'a'}, {'-'}}, RunTextCounts::kEndsWithPunctuation},
      {{{'a'}, {'-'}, {'a'}}, 0},                    // a later letter clears it
      {{{'$'}, {'+'}}, 0},                           // ASCII symbols that are no punctuation
      {{{'@'}, {'}'}}, RunTextCounts::kBeginsWithPunctuation | RunTextCounts::kEndsWithPunctuation},
      {{{0xBF}, {0x2030}}, RunTextCounts::kBeginsWithPunctuation | RunTextCounts::kEndsWithPunctuation},
      {{{0x2013}}, RunTextCounts::kBeginsWithPunctuation | RunTextCounts::kEndsWithPunctuation},
      {{{0x3042}}, RunTextCounts::kWideScript | RunTextCounts::kHiragana},
      {{{0x30A2}}, RunTextCounts::kWideScript | RunTextCounts::kKatakana},
      {{{0x4E2D}}, RunTextCounts::kWideScript},
      {{{0xAC00}, {'a'}}, RunTextCounts::kWideScript},
  };
  // The whole flag word is compared, so an extra bit fails as well as a missing one. The message
  // reads the first code point, so every case needs a non-empty first glyph.
  for (const Case& c : cases) EXPECT_EQ(count(c.glyphs).flags, c.flags) << std::hex << c.glyphs.begin()->begin()[0];
}

TEST(RunTextCountsTest, QuotationMarks) {
  EXPECT_TRUE(isQuotePair(0xAB, 0xBB));      // «Non»
  EXPECT_FALSE(isQuotePair(0xAB, 0x201D));   // «Non”
  // Order matters: the same two marks swapped are no pair.
  EXPECT_FALSE(isQuotePair(0xBB, 0xAB));     // »Non«
  EXPECT_TRUE(isQuotePair(0x300C, 0x300D));
  EXPECT_TRUE(isOpeningQuote(0xAB));
  EXPECT_TRUE(isOpeningQuote(0x201C));
  EXPECT_FALSE(isOpeningQuote(0xBB));
}

}  // namespace
}  // namespace quorrin::pdf::text
