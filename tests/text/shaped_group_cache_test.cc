#include "text/shaped_group_cache.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "opentype_test_support.h"
#include "shaped_line.h"
#include "text/font_layout_cache.h"
#include "text/locale_record.h"
#include "text/property_resolution.h"
#include "text/shaping_pass.h"
#include "text/text_run.h"
#include "text/text_run_internal.h"

namespace mtext::cts {
namespace {

using testing::Change;
using testing::Shaped;
using testing::shapeLine;

class ShapedGroupCacheTest : public ::testing::Test {
 protected:
  testing::OpenedFont font{"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"};
  ShapedGroupCache& cache = ShapedGroupCache::instance();
  void SetUp() override {
    if (font.font == nullptr) GTEST_SKIP() << "DejaVu Sans (fonts-dejavu-core) is not installed";
    cache.reset(ShapedGroupCache::kDefaultBudgetBytes);
  }
  void TearDown() override { cache.reset(ShapedGroupCache::kDefaultBudgetBytes); }
};

// A line shaped at 12 and then at 18 gets at 18, from the cache, exactly
// what a first shaping at 18 gets: glyphs edited in place, and glyphs that
// shaping joined (ligatures, lam-alef) or attached to their bases.
TEST_F(ShapedGroupCacheTest, ALineShapedAtAnotherSizeEqualsAFreshShaping) {
  struct Case {
    const char* what;
    std::string text;
    int32_t level;
  };
  const Case kCases[] = {
      {"kerned capitals and punctuation", "AVATAR To Wa. Yes, fjord!", 0},
      {"marks attached to their bases", "e\xCC\x81 a\xCC\x88 o\xCC\xA3 n\xCC\x83", 0},
      {"ligatures: fewer items than characters", "office affluent waffles", 0},
      {"a ligature and attached marks", "office e\xCC\x81 a\xCC\x88 n\xCC\x83", 0},
      {"Hebrew with points on a right-to-left level",
       "\xD7\xA9\xD7\x81\xD7\x9C\xD7\x95\xD6\xB9\xD7\x9D \xD7\xA2\xD7\x95\xD6\xB9\xD7\x9C\xD7\x9D", 1},
      {"Arabic joining forms and the lam-alef ligature",
       "\xD8\xB3\xD9\x84\xD8\xA7\xD9\x85 \xD8\xB9\xD9\x84\xD9\x8A\xD9\x83\xD9\x85", 1},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    cache.reset(ShapedGroupCache::kDefaultBudgetBytes);
    const std::vector<Shaped> fresh = shapeLine(font.font, c.text, 18, c.level);
    cache.reset(ShapedGroupCache::kDefaultBudgetBytes);
    const std::vector<Shaped> at12 = shapeLine(font.font, c.text, 12, c.level);
    const std::vector<Shaped> at18 = shapeLine(font.font, c.text, 18, c.level);
    EXPECT_EQ(at18, fresh);
    EXPECT_NE(at12, at18);
    EXPECT_GT(cache.hitCount(), 0u);
  }
}

// What the shaping reads besides the glyphs (language, font, features,
// join states, direction) is in the key: the same text with one of them
// changed is shaped anew and gets what a first shaping gets.
TEST_F(ShapedGroupCacheTest, WhatShapingReadsTellsGroupsApart) {
  testing::OpenedFont bold("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf");
  ASSERT_NE(bold.font, nullptr);
  const std::string text = "AVATAR 0 To Wa. fjord";
  auto each = [](void (*set)(TextRun*, int32_t)) {
    return [set](TextRun* run) {
      for (int32_t k = 0; k < TextRun::itemCount(run); ++k) set(run, k);
    };
  };
  struct Case {
    const char* what;
    const Font* font;
    Change change;
  };
  const Case kCases[] = {
      {"another language", font.font, each([](TextRun* r, int32_t k) {
         TextRun::setItemObject(r, k, const_cast<LocaleRecord*>(parseLocaleTag("tr")));
       })},
      {"another font", bold.font, nullptr},
      {"slashed zeros", font.font, each([](TextRun* r, int32_t k) { TextRun::setItemSlashedZero(r, k, 1); })},
      {"boundaries not joined: no kerning", font.font,
       each([](TextRun* r, int32_t k) { TextRun::setBoundaryBits6to7(r, k, 2); })},
      {"a right-to-left level", font.font, each([](TextRun* r, int32_t k) { TextRun::setItemBidiLevel(r, k, 1); })},
      {"another ligature level", font.font, each([](TextRun* r, int32_t k) { TextRun::setBoundaryBits0to2(r, k, 1); })},
      {"letter spacing", font.font,
       [](TextRun* r) {
         RunRecords::setLetterSpacing(r, 1);
         for (int32_t k = 0; k < TextRun::itemCount(r); ++k) TextRun::setItemLetterSpacingAfter(r, k, 2.0f);
       }},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    cache.reset(ShapedGroupCache::kDefaultBudgetBytes);
    const std::vector<Shaped> fresh = shapeLine(c.font, text, 18, 0, c.change);
    cache.reset(ShapedGroupCache::kDefaultBudgetBytes);
    shapeLine(font.font, text, 18);
    EXPECT_EQ(shapeLine(c.font, text, 18, 0, c.change), fresh);
    EXPECT_EQ(cache.hitCount(), 0u);
  }
}

// The cache holds at most its budget: past it the least recently used
// groups go, and a budget of 0 keeps nothing.
TEST_F(ShapedGroupCacheTest, TheBudgetBoundsTheBytesKept) {
  constexpr size_t kBudget = 4096;
  cache.reset(kBudget);
  std::vector<std::string> lines;
  for (int i = 0; i < 40; ++i) lines.push_back("AVATAR To Wa. line " + std::to_string(i));
  for (const std::string& line : lines) {
    shapeLine(font.font, line, 12);
    EXPECT_LE(cache.bytesUsed(), kBudget);
  }
  EXPECT_GT(cache.groupCount(), 0u);
  EXPECT_LT(cache.groupCount(), lines.size());
  shapeLine(font.font, lines.back(), 18);
  EXPECT_EQ(cache.hitCount(), 1u);
  shapeLine(font.font, lines.front(), 18);
  EXPECT_EQ(cache.hitCount(), 1u);

  cache.reset(0);
  shapeLine(font.font, lines.back(), 12);
  shapeLine(font.font, lines.back(), 18);
  EXPECT_EQ(cache.groupCount(), 0u);
  EXPECT_EQ(cache.bytesUsed(), 0u);
  EXPECT_EQ(cache.hitCount(), 0u);
}

// Closing a font lets every group of it go and keeps every other font's,
// wherever its groups stand among the others': kept before or after them,
// used again since, or evicted past the budget at its chain's oldest, in
// its middle or at its newest. The other fonts' groups still serve their
// lines, and once every font closed nothing is left, not a byte.
TEST_F(ShapedGroupCacheTest, AClosedFontsGroupsGoAndNoOtherFontsGo) {
  const char* const kPaths[] = {"/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
                                "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf",
                                "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf"};
  constexpr size_t kFonts = std::size(kPaths);
  // Each line is one group.
  const std::string kLines[] = {"AVATAR To Wa.", "office waffles", "Yes, fjord!", "e\xCC\x81 a\xCC\x88 o"};
  constexpr size_t kLineCount = std::size(kLines);
  // Lines [first, end) shaped at em: in one font, or (kEvery) line by line
  // in every font, which interleaves the fonts' groups.
  constexpr size_t kEvery = kFonts;
  struct Shaping {
    size_t font;
    size_t first, end;
    float em;
  };
  struct Case {
    const char* what;
    size_t closing;
    bool tightBudget;  // two thirds of what every line in every font keeps
    std::vector<Shaping> order;
  };
  const Case kCases[] = {
      {"the font opened first", 0, false, {{kEvery, 0, kLineCount, 12}}},
      {"a font opened between two others", 1, false, {{kEvery, 0, kLineCount, 12}}},
      {"the font opened last", 2, false, {{kEvery, 0, kLineCount, 12}}},
      {"a font whose oldest group was used again",
       1,
       false,
       {{kEvery, 0, 2, 12}, {1, 0, 1, 18}, {kEvery, 2, kLineCount, 12}}},
      {"a font whose oldest group the budget evicted", 2, true, {{kEvery, 0, kLineCount, 12}}},
      {"a font whose groups the budget evicted in among its kept ones",
       0,
       true,
       {{kEvery, 0, 2, 12}, {0, 0, 1, 18}, {kEvery, 2, kLineCount, 12}}},
      {"a font whose newest group the budget evicted",
       1,
       true,
       {{1, 0, 2, 12}, {0, 0, 2, 12}, {1, 0, 1, 18}, {0, 2, kLineCount, 12}, {2, 0, kLineCount, 12}}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    std::optional<testing::OpenedFont> fonts[kFonts];
    uint64_t serials[kFonts];
    for (size_t f = 0; f < kFonts; ++f) {
      fonts[f].emplace(kPaths[f]);
      ASSERT_NE(fonts[f]->font, nullptr) << kPaths[f];
      serials[f] = FontLayoutCache::serialOf(fonts[f]->font);
    }
    auto shape = [&](const Shaping& s) {
      for (size_t line = s.first; line < s.end; ++line) {
        for (size_t f = 0; f < kFonts; ++f) {
          if (s.font == kEvery || s.font == f) shapeLine(fonts[f]->font, kLines[line], s.em);
        }
      }
    };
    cache.reset(ShapedGroupCache::kDefaultBudgetBytes);
    shape({kEvery, 0, kLineCount, 12});
    const size_t allBytes = cache.bytesUsed();
    cache.reset(c.tightBudget ? allBytes * 2 / 3 : ShapedGroupCache::kDefaultBudgetBytes);
    for (const Shaping& s : c.order) shape(s);
    size_t kept[kFonts];
    for (size_t f = 0; f < kFonts; ++f) kept[f] = cache.groupCountForTesting(serials[f]);
    ASSERT_GT(kept[c.closing], 0u);
    if (c.tightBudget) ASSERT_LT(kept[c.closing], kLineCount);

    fonts[c.closing].reset();
    EXPECT_EQ(cache.groupCountForTesting(serials[c.closing]), 0u);
    size_t others = 0;
    for (size_t f = 0; f < kFonts; ++f) {
      if (f == c.closing) continue;
      EXPECT_EQ(cache.groupCountForTesting(serials[f]), kept[f]) << kPaths[f];
      others += kept[f];
    }
    EXPECT_EQ(cache.groupCount(), others);
    if (!c.tightBudget) {
      const size_t hits = cache.hitCount();
      for (size_t f = 0; f < kFonts; ++f) {
        if (f != c.closing) shape({f, 0, kLineCount, 18});
      }
      EXPECT_EQ(cache.hitCount() - hits, others);
      EXPECT_EQ(cache.groupCount(), others);
    }

    for (auto& font : fonts) font.reset();
    EXPECT_EQ(cache.groupCount(), 0u);
    EXPECT_EQ(cache.bytesUsed(), 0u);
  }
}

// Gives every group the same key while it lives, so that different groups
// collide.
class CollidingKeys {
 public:
  static constexpr GroupState::Key kKey{0x5EED, 0xC0DE};
  CollidingKeys() { GroupState::setKeyForTesting(&kKey); }
  ~CollidingKeys() { GroupState::setKeyForTesting(nullptr); }
  CollidingKeys(const CollidingKeys&) = delete;
  CollidingKeys& operator=(const CollidingKeys&) = delete;
};

// A group that shares the key of a kept group of another font or length
// takes nothing of it: it is shaped anew.
TEST_F(ShapedGroupCacheTest, AGroupOfAnotherFontOrLengthTakesNothingFromItsKey) {
  testing::OpenedFont bold("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf");
  ASSERT_NE(bold.font, nullptr);
  const CollidingKeys colliding;
  struct Case {
    const char* what;
    const Font* font;
    std::string text;
  };
  const Case kCases[] = {
      {"another length", font.font, "AVATAR To Wa. Yes"},
      {"another length, fewer items than characters", font.font, "office affluent"},
      {"another font", bold.font, "AVATAR To Wa."},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    cache.reset(ShapedGroupCache::kDefaultBudgetBytes);
    const std::vector<Shaped> fresh = shapeLine(c.font, c.text, 18);
    cache.reset(ShapedGroupCache::kDefaultBudgetBytes);
    shapeLine(font.font, "AVATAR To Wa.", 12);
    ASSERT_EQ(cache.groupCount(), 1u);
    EXPECT_EQ(shapeLine(c.font, c.text, 18), fresh);
    EXPECT_EQ(cache.hitCount(), 0u);
  }
}

// Whatever the entry of a group's key holds (another group's shaping of
// the same length and font, a cut or garbled coding), taking it stays
// within the entry and the run: at worst the glyphs are wrong. The
// sanitizers see each read and write.
TEST_F(ShapedGroupCacheTest, AnyEntryUnderAGroupsKeyStaysWithinTheEntryAndTheRun) {
  const CollidingKeys colliding;
  // Two lines of one length: one keeps its items in place, one is rebuilt
  // (ligatures and marks: fewer items, merged lists, moved sources).
  const std::string inPlace = "AVATAR To Wa.";
  const std::string rebuilt = "office e\xCC\x81 ffi";
  std::vector<std::vector<uint8_t>> codings;
  for (const std::string& line : {inPlace, rebuilt}) {
    cache.reset(ShapedGroupCache::kDefaultBudgetBytes);
    shapeLine(font.font, line, 12);
    const std::vector<uint8_t>* kept = cache.changesForTesting(CollidingKeys::kKey);
    ASSERT_NE(kept, nullptr) << line;
    codings.push_back(*kept);
  }
  // A coding starts with 0 in place, else with the item count + 1.
  ASSERT_EQ(codings[0][0], 0u);
  ASSERT_NE(codings[1][0], 0u);
  // The forgeries: each coding cut at every length, each byte of it set to
  // 0x00, 0x7F and 0xFF, and runs of varints too long or too large.
  std::vector<std::vector<uint8_t>> forged;
  for (const std::vector<uint8_t>& coding : codings) {
    for (size_t cut = 0; cut < coding.size(); ++cut) forged.emplace_back(coding.begin(), coding.begin() + cut);
    for (size_t at = 0; at < coding.size(); ++at) {
      for (uint8_t byte : {0x00, 0x7F, 0xFF}) {
        forged.push_back(coding);
        forged.back()[at] = byte;
      }
    }
  }
  forged.push_back(std::vector<uint8_t>(64, 0xFF));
  forged.push_back({0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0x0F});
  forged.push_back({0x81, 0x80, 0x80, 0x80, 0x08, 0x00});
  forged.push_back({0x0A, 0x01, 0x00, 0x02, 0xFF, 0xFF, 0xFF, 0xFF, 0x0F, 0x02, 0x02, 0x00});
  for (const std::string& line : {inPlace, rebuilt}) {
    for (const std::vector<uint8_t>& coding : codings) {
      SCOPED_TRACE(line + ", the other line's coding");
      cache.reset(ShapedGroupCache::kDefaultBudgetBytes);
      shapeLine(font.font, line, 12);
      *cache.changesForTesting(CollidingKeys::kKey) = coding;
      shapeLine(font.font, line, 18);
      EXPECT_EQ(cache.hitCount(), 1u);
    }
    cache.reset(ShapedGroupCache::kDefaultBudgetBytes);
    shapeLine(font.font, line, 12);
    for (const std::vector<uint8_t>& coding : forged) {
      *cache.changesForTesting(CollidingKeys::kKey) = coding;
      shapeLine(font.font, line, 18);
    }
    EXPECT_GT(cache.hitCount(), 0u) << line;
  }
}

}  // namespace
}  // namespace mtext::cts
