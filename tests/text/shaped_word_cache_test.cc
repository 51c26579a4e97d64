#include "text/shaped_word_cache.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "opentype_test_support.h"
#include "shaped_line.h"
#include "text/locale_record.h"
#include "text/shaped_group_cache.h"
#include "text/space_separation.h"

namespace mtext::cts {
namespace {

using testing::fixturePath;
using testing::OpenedFont;
using testing::Shaped;
using testing::shapeLine;

// Which faces keep words apart: none whose lookups read the space glyph or
// match contexts by glyph or class sequences; a face without layout tables
// does.
TEST(SpaceSeparationTest, OnlyFacesWhoseLookupsStayInsideWordsKeepThemApart) {
  struct Case {
    const char* font;
    bool separates;
  };
  const Case kCases[] = {
      {"word_fixture.ttf", true},           // a ligature, kerning and a context, none with the space
      {"word_space_fixture.ttf", false},    // kerning between T and the space
      {"word_context_fixture.ttf", false},  // a context whose backtrack Coverage holds the space
      {"layout_fixture.ttf", false},        // contexts of glyph and class sequences
      {"shaping_fixture.ttf", true},        // no layout tables
  };
  for (const Case& c : kCases) {
    OpenedFont font(fixturePath(c.font));
    ASSERT_NE(font.font, nullptr) << c.font;
    EXPECT_EQ(spaceSeparatesWords(font.font), c.separates) << c.font;
  }
}

class ShapedWordCacheTest : public ::testing::Test {
 protected:
  OpenedFont words{fixturePath("word_fixture.ttf")};
  OpenedFont spaceKerned{fixturePath("word_space_fixture.ttf")};
  OpenedFont spaceContext{fixturePath("word_context_fixture.ttf")};
  void SetUp() override {
    ASSERT_NE(words.font, nullptr);
    ASSERT_NE(spaceKerned.font, nullptr);
    ASSERT_NE(spaceContext.font, nullptr);
    // The lines shaped whole are shaped afresh, never taken from the
    // process's group cache.
    ShapedGroupCache::instance().reset(0);
  }
  void TearDown() override { ShapedGroupCache::instance().reset(ShapedGroupCache::kDefaultBudgetBytes); }
};

// A line shaped word by word, each word again where it repeats (at other
// source offsets) and in a second shaping of the line, gets exactly what
// the line shaped whole gets: glyphs, advances, offsets, clusters, merged
// characters and user values. A face whose kerning or context reads the
// space is shaped whole: the words keep nothing of it.
TEST_F(ShapedWordCacheTest, WordsFromTheCacheEqualTheLineShapedWhole) {
  struct Case {
    const char* what;
    const Font* font;
    std::string text;
    int32_t level;
    bool byWords;
  };
  const Case kCases[] = {
      {"a ligature word", words.font, "fi fin fi fin fi.", 0, true},
      {"kerned pairs at the words' edges", words.font, "To nAV To. nAV To", 0, true},
      {"right-to-left words with a kerned pair",
       words.font, "\xD7\x90\xD7\x91\xD7\x90 \xD7\x91\xD7\x90 \xD7\x91\xD7\x90 \xD7\x90\xD7\x91\xD7\x90", 1, true},
      {"a context inside words", words.font, "To To To nTo To", 0, true},
      {"a face whose kerning reads the space", spaceKerned.font, "To T o T fin T", 0, false},
      {"a face whose context reads the space", spaceContext.font, "To o To o", 0, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    const std::vector<Shaped> whole = shapeLine(c.font, c.text, 12, c.level);
    ShapedWordCache cache;
    EXPECT_EQ(shapeLine(c.font, c.text, 12, c.level, nullptr, &cache), whole);
    const size_t hitsInOneLine = cache.hitCount();
    EXPECT_EQ(shapeLine(c.font, c.text, 12, c.level, nullptr, &cache), whole);
    if (c.byWords) {
      EXPECT_GT(hitsInOneLine, 0u);
      EXPECT_GT(cache.hitCount(), hitsInOneLine);
    } else {
      EXPECT_EQ(cache.wordCount(), 0u);
      EXPECT_EQ(cache.hitCount(), 0u);
    }
  }
}

// What shaping reads is in the key: a word kept from a line whose kerning
// is off, or from a line of another language, serves no other line.
// Shaping works in font units, so the words kept at one size serve another.
TEST_F(ShapedWordCacheTest, WordsOfOtherTraitsAreShapedAnewAndOtherSizesShareThem) {
  const std::string text = "To nAV fin";
  auto unjoined = [](TextRun* run) {
    for (int32_t k = 1; k < TextRun::itemCount(run); ++k) TextRun::setBoundaryBits6to7(run, k, 2);
  };
  auto turkish = [](TextRun* run) {
    const LocaleRecord* locale = parseLocaleTag("tr");
    ASSERT_NE(locale, nullptr);
    for (int32_t k = 0; k < TextRun::itemCount(run); ++k) {
      TextRun::setItemObject(run, k, const_cast<LocaleRecord*>(locale));
    }
  };
  ShapedWordCache cache;
  shapeLine(words.font, text, 12, 0, unjoined, &cache);
  const size_t keptBefore = cache.wordCount();
  shapeLine(words.font, text, 12, 0, turkish, &cache);
  EXPECT_GT(cache.wordCount(), keptBefore);
  EXPECT_EQ(shapeLine(words.font, text, 12, 0, nullptr, &cache), shapeLine(words.font, text, 12));
  EXPECT_EQ(cache.hitCount(), 0u);
  EXPECT_EQ(shapeLine(words.font, text, 18, 0, nullptr, &cache), shapeLine(words.font, text, 18));
  EXPECT_EQ(cache.hitCount(), 3u);
}

// The cache holds at most its budget: when a word finds no room it starts
// over, and a budget too small for its table keeps nothing. Either way the
// words shape as the line shaped whole.
TEST_F(ShapedWordCacheTest, TheBudgetBoundsTheBytesKept) {
  std::string text;
  // A hundred different words, up to 62 items long.
  for (int i = 0; i < 300; ++i) text += std::string(size_t(1 + i % 50), 'n') + (i % 2 != 0 ? "fi" : "AV") + " ";
  const std::vector<Shaped> whole = shapeLine(words.font, text, 12);
  struct Case {
    size_t budget;
    bool keeps;
  };
  const Case kCases[] = {{40 << 10, true}, {1 << 10, false}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.budget);
    ShapedWordCache cache(c.budget);
    EXPECT_EQ(shapeLine(words.font, text, 12, 0, nullptr, &cache), whole);
    EXPECT_LE(cache.bytesUsed(), c.budget);
    EXPECT_EQ(cache.wordCount() > 0, c.keeps);
  }
}

}  // namespace
}  // namespace mtext::cts
