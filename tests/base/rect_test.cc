/*
 * Checks how integer and float rectangles intersect and unite, above all when nothing is shared.
 * The integer intersection is never inverted in these cases, while the float one may be and then
 * counts as empty. The float operations are called with their arguments both ways round and must
 * agree.
 */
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
  // The start is the larger of the two starts, and an end that falls before it is raised to it. In
  // the first case the start is 20 and the end would be 10, so it becomes 20. Each axis collapses
  // by itself: the last case has no width but keeps its height of 10.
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
  // An edge in common is no overlap, and a box without width intersects nothing even when it lies
  // inside the other.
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

TEST(RectTest, FloatRectanglesUniteAndShareTheirCommonPart) {
  struct Case {
    const char* label;
    FloatRect a;
    FloatRect b;
    FloatRect united;
    FloatRect common;
    bool commonEmpty;
  };
  // The largest finite float, which stands for an edge without bound.
  const float kBig = 3.4028235e38f;
  const Case kCases[] = {
      {"overlapping", {0, 0, 2, 2}, {1, -1, 3, 1}, {0, -1, 3, 2}, {1, 0, 2, 1}, false},
      {"nested", {0, 0, 10, 10}, {2, 3, 4, 5}, {0, 0, 10, 10}, {2, 3, 4, 5}, false},
      // Disjoint boxes share an inverted box, which counts as empty.
      {"disjoint", {0, 0, 1, 1}, {5, 5, 6, 6}, {0, 0, 6, 6}, {5, 5, 1, 1}, true},
      {"touching", {0, 0, 1, 1}, {1, 0, 2, 1}, {0, 0, 2, 1}, {1, 0, 1, 1}, true},
      // The unbounded plane keeps the other box.
      {"unbounded", {-kBig, -kBig, kBig, kBig}, {1, 2, 3, 4}, {-kBig, -kBig, kBig, kBig}, {1, 2, 3, 4}, false},
  };
  // Compares edge by edge, so an inverted box must match exactly and not merely be empty too.
  const auto same = [](const FloatRect& x, const FloatRect& y) {
    return x.x0 == y.x0 && x.y0 == y.y0 && x.x1 == y.x1 && x.y1 == y.y1;
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    EXPECT_TRUE(same(FloatRect::united(c.a, c.b), c.united));
    EXPECT_TRUE(same(FloatRect::united(c.b, c.a), c.united));
    EXPECT_TRUE(same(FloatRect::common(c.a, c.b), c.common));
    EXPECT_TRUE(same(FloatRect::common(c.b, c.a), c.common));
    EXPECT_EQ(FloatRect::common(c.a, c.b).empty(), c.commonEmpty);
  }
}

}  // namespace
}  // namespace quorrin
