/*
 * Checks the order of content locations against a table of pairs, each compared both ways round,
 * and the end-of-content marker at compile time.
 */
#include "pdf/content/content_location.h"

#include <gtest/gtest.h>

namespace quorrin::pdf::text {
namespace {

TEST(ContentLocationTest, OrdersByFieldsThenBeforeAfter) {
  const struct {
    ContentLocation a;
    ContentLocation b;
    // Expected sign of comparing a with b: -1 when a comes first, 0 when they are equal, 1 when it
    // comes later.
    int order;
  } cases[] = {
      {{0, 5, 3, 0, 0, 0, 0}, {0, 5, 3, 0, 0, 1, 0}, -1},
      {{0, 5, 3, 0, 0, 1, 0}, {0, 5, 3, 1, 0, 0, 0}, -1},
      {{0, 5, 3, 0, 1, 0, 0}, {0, 5, 3, 0, 0, 1, 0}, 1},
      {{0, 5, 3, 0, 0, 1, 7}, {0, 5, 3, 0, 0, 2, 0}, 0},  // after is a flag; extra never counts
      {{-1, 9, 9, 9, 9, 1, 0}, {0, 0, 0, 0, 0, 0, 0}, -1},  // context signed
      {{0, 0xFFFFFFFF, 0, 0, 0, 0, 0}, {0, 7, 0, 0, 0, 0, 0}, 1},  // the rest unsigned
      {contentEnd(2), {2, 7, 0, 0, 0, 0, 0}, 1},
      {contentEnd(1), {2, 0, 0, 0, 0, 0, 0}, -1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(compareContentLocations(c.a, c.b), c.order);
    // Swapping the operands must negate the result, and equal pairs must stay 0.
    EXPECT_EQ(compareContentLocations(c.b, c.a), -c.order);
  }
  static_assert(isContentEnd(contentEnd(0)) && !isContentEnd(ContentLocation{}));
}

}  // namespace
}  // namespace quorrin::pdf::text
