#include "text/shaped_group_cache.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "opentype_test_support.h"
#include "text/locale_record.h"
#include "text/property_resolution.h"
#include "text/shaping_pass.h"
#include "text/text_run.h"

namespace mtext::cts {
namespace {

// What shaping left of one item, in layout units, and its boundary.
struct Shaped {
  int32_t code, kind, mark, merged;
  float advance, x, y, across, left, right;
  uint32_t boundary;
  bool operator==(const Shaped& o) const {
    return code == o.code && kind == o.kind && mark == o.mark && merged == o.merged && advance == o.advance &&
           x == o.x && y == o.y && across == o.across && left == o.left && right == o.right && boundary == o.boundary;
  }
};

void PrintTo(const Shaped& s, std::ostream* os) {
  *os << "{glyph " << s.code << " kind " << s.kind << " advance " << s.advance << " at " << s.x << "," << s.y << "}";
}

using Change = std::function<void(TextRun*)>;

// The UTF-8 line shaped in `font` at em size `em`, every boundary joined
// (so kerning applies) unless `change` (applied before shaping) says
// otherwise.
std::vector<Shaped> shapeLine(const Font* font, const std::string& text, float em, int32_t level = 0,
                              const Change& change = nullptr) {
  int32_t status = 0;
  TextRun* run = TextRun::create(heapClient(), &status, level);
  TextRun::appendText(run, text.data(), 0, int32_t(text.size()), nextUtf8, 0);
  resolveCharacterProperties(run, 0, TextRun::itemCount(run));
  for (int32_t k = 0; k < TextRun::itemCount(run); ++k) {
    TextRun::setItemFont(run, k, const_cast<Font*>(font));
    TextRun::setItemScale(run, k, em);
    if (k > 0) TextRun::setBoundaryBits6to7(run, k, 1);
  }
  if (change) change(run);
  const int32_t n = shapeItems(run, 0, TextRun::itemCount(run), nullptr, 0);
  std::vector<Shaped> out;
  for (int32_t k = 0; k < n; ++k) {
    Shaped s{TextRun::itemCode(run, k),
             TextRun::itemKind(run, k),
             TextRun::itemIsMark(run, k),
             TextRun::itemMergedCount(run, k),
             TextRun::itemAdvance(run, k),
             TextRun::itemXOffset(run, k),
             TextRun::itemYOffset(run, k),
             TextRun::itemAcrossAdvance(run, k),
             0,
             0,
             TextRun::boundarySettings(run, k)};
    TextRun::itemExtra(run, k, &s.left, &s.right);
    out.push_back(s);
  }
  EXPECT_EQ(TextRun::errorCode(run), 0) << text;
  TextRun::destroy(run);
  return out;
}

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

// Closing a font lets its groups go; the other fonts' groups stay.
TEST_F(ShapedGroupCacheTest, AClosedFontsGroupsGo) {
  shapeLine(font.font, "AVATAR To Wa.", 12);
  const size_t kept = cache.groupCount();
  const size_t bytes = cache.bytesUsed();
  ASSERT_GT(kept, 0u);
  {
    testing::OpenedFont bold("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf");
    ASSERT_NE(bold.font, nullptr);
    shapeLine(bold.font, "AVATAR To Wa.", 12);
    EXPECT_GT(cache.groupCount(), kept);
  }
  EXPECT_EQ(cache.groupCount(), kept);
  EXPECT_EQ(cache.bytesUsed(), bytes);
  shapeLine(font.font, "AVATAR To Wa.", 18);
  EXPECT_EQ(cache.hitCount(), kept);
}

}  // namespace
}  // namespace mtext::cts
