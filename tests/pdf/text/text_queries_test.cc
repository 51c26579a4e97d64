/*
 * Checks two lookups over a hand-built page of text lines: the range of characters a rectangle
 * covers, and the character under a point. Both tests walk a table of cases over the same two
 * lines, one running right and one running up, so the results depend on each line's direction.
 */
#include "pdf/text/text_queries.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace quorrin::pdf::text {
namespace {

// Two lines of 10-unit characters, size 10: "abc" on y = 100 from x = 0,
// "de" going up x = 50 from y = 0.
PageLines twoLines() {
  PageLines page;
  TextLine across;
  across.size = 10;
  for (int i = 0; i < 3; ++i) {
    across.chars.push_back(PageChar{static_cast<uint32_t>('a' + i), 10.0f * i, 100, 10.0f * i + 10, 100});
  }
  TextLine up;
  // Direction (0, 1) makes this line run up, so its characters share x = 50 and differ in y: 'd'
  // spans 0 to 10, 'e' 10 to 20.
  up.dx = 0;
  up.dy = 1;
  up.size = 10;
  for (int i = 0; i < 2; ++i) {
    up.chars.push_back(PageChar{static_cast<uint32_t>('d' + i), 50, 10.0f * i, 50, 10.0f * i + 10});
  }
  page.lines = {across, up};
  return page;
}

TEST(TextQueriesTest, CharactersInARectangle) {
  const PageLines page = twoLines();
  struct Case {
    const char* label;
    FloatRect rect;
    std::optional<CharRange> want;
  };
  // Overlap along the baseline counts, not a contained end: 12 to 18 holds neither end of 'b' (10
  // to 20) yet finds it, while sharing only x = 30 with 'c' finds nothing.
  const Case cases[] = {
      {"all of the first line", {-1, 95, 31, 105}, CharRange{{0, 0}, {0, 2}}},
      {"the middle character", {12, 95, 18, 105}, CharRange{{0, 1}, {0, 1}}},
      {"touching an end only", {30, 95, 40, 105}, std::nullopt},
      {"above the baseline", {0, 101, 30, 110}, std::nullopt},
      {"both lines", {5, 5, 55, 105}, CharRange{{0, 0}, {1, 1}}},
      {"across the upward line", {45, 12, 55, 18}, CharRange{{1, 1}, {1, 1}}},
  };
  for (const Case& c : cases) {
    const std::optional<CharRange> got = charactersInRect(page, c.rect);
    ASSERT_EQ(got.has_value(), c.want.has_value()) << c.label;
    // The assertion above has matched both sides, so past this line both hold a range.
    if (!got) continue;
    EXPECT_EQ(got->first, c.want->first) << c.label;
    EXPECT_EQ(got->last, c.want->last) << c.label;
  }
}

TEST(TextQueriesTest, CharacterAtAPoint) {
  const PageLines page = twoLines();
  struct Case {
    const char* label;
    float x, y;
    std::optional<CharPosition> want;
  };
  // The height above the baseline is half-open: with size 10, y = 100 hits and y = 110 misses.
  const Case cases[] = {
      {"inside b", 15, 105, CharPosition{0, 1}},
      {"on a's baseline start", 0, 100, CharPosition{0, 0}},
      {"one size above the baseline", 15, 110, std::nullopt},
      {"below the baseline", 15, 99, std::nullopt},
      // Up from the upward line is to its left.
      {"left of the upward line", 45, 15, CharPosition{1, 1}},
      {"right of the upward line", 55, 15, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(characterAt(page, c.x, c.y), c.want) << c.label;
  }
}

}  // namespace
}  // namespace quorrin::pdf::text
