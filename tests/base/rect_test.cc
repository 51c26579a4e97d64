#include "base/rect.h"

#include <gtest/gtest.h>

namespace quorrin {
namespace {

TEST(RectTest, IntersectionCollapsesOntoItsStartWhenEmpty) {
  struct Case {
    IntRect a;
    IntRect b;
    IntRect want;
  };
  const Case kCases[] = {
      {{0, 0, 10, 10}, {20, 20, 30, 30}, {20, 20, 20, 20}},
      {{0, 0, 10, 10}, {5, -5, 15, 5}, {5, 0, 10, 5}},
      {{0, 0, 10, 10}, {2, 2, 4, 4}, {2, 2, 4, 4}},
      {{0, 0, 10, 10}, {10, 0, 20, 10}, {10, 0, 10, 10}},
  };
  for (const Case& c : kCases) {
    IntRect got = IntRect::intersect(c.a, c.b);
    EXPECT_EQ(got, c.want) << got.x0 << "," << got.y0 << "," << got.x1 << "," << got.y1;
  }
}

TEST(RectTest, FloatRectanglesSharingOnlyAnEdgeDoNotIntersect) {
  struct Case {
    FloatRect a;
    FloatRect b;
    bool want;
  };
  const Case kCases[] = {
      {{0, 0, 1, 1}, {0.5f, 0.5f, 2, 2}, true},
      {{0, 0, 1, 1}, {1, 0, 2, 1}, false},
      {{0, 0, 1, 1}, {0, 1, 1, 2}, false},
      {{0, 0, 1, 1}, {0.2f, 0.2f, 0.2f, 0.8f}, false},  // empty
      {{0, 0, 1, 1}, {0.2f, 0.2f, 0.8f, 0.8f}, true},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(FloatRect::intersects(c.a, c.b), c.want);
    EXPECT_EQ(FloatRect::intersects(c.b, c.a), c.want);
  }
}

}  // namespace
}  // namespace quorrin
