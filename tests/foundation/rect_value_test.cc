/*
 * Checks the integer and real rectangles with literal coordinates, covering emptiness, union,
 * intersection, containment, text form and storage inside a Value. Whole integer rectangles are
 * compared by isRect, which prints the coordinates it got on a mismatch, while real ones are
 * checked field by field. The tests run in the balance fixture, so a string or boxed rectangle
 * still allocated at the end of a test fails it.
 */
#include "foundation/rect_value.h"

#include <gtest/gtest.h>

#include <string>

#include "foundation/string.h"
#include "runtime_balance.h"
#include "test_text.h"

namespace uft {
namespace {

class RectValueTest : public RuntimeBalanceTest {};

bool same(const IntRect& a, const IntRect& b) {
  return a.xMin == b.xMin && a.yMin == b.yMin && a.xMax == b.xMax && a.yMax == b.yMax;
}

testing::AssertionResult isRect(const IntRect& got, const IntRect& want) {
  if (same(got, want)) return testing::AssertionSuccess();
  return testing::AssertionFailure() << "got {" << got.xMin << ", " << got.yMin << ", " << got.xMax
                                     << ", " << got.yMax << "}";
}

TEST_F(RectValueTest, Emptiness) {
  // One collapsed axis (width 0, height 5) empties an integer rectangle, but not a real one with
  // the same numbers.
  EXPECT_TRUE((IntRect{0, 0, 0, 5}.isEmpty()));
  EXPECT_FALSE((RealRect{0, 0, 0, 5}.isEmpty()));
  EXPECT_TRUE((IntRect{1, 1, 0, 0}.isEmpty()));
  EXPECT_TRUE((RealRect{1, 1, 0, 0}.isEmpty()));
  EXPECT_FALSE((IntRect{0, 0, 1, 1}.isEmpty()));
  IntRect cleared{3, 4, 5, 6};
  cleared.setEmpty();
  // The cleared form has its maximum below its minimum on both axes, so it is empty under the
  // integer and the real rule alike.
  EXPECT_TRUE(isRect(cleared, {1, 1, 0, 0}));
}

TEST_F(RectValueTest, UniteAndIntersect) {
  struct Case {
    const char* name;
    IntRect self;
    IntRect other;
    IntRect united;
    IntRect intersected;
  };
  // An empty operand short-circuits both operations: unite keeps the other rectangle, and
  // intersect yields the empty operand with its own coordinates, such as {7, 7, 7, 9}. The cleared
  // form appears when two non-empty rectangles share no area.
  const Case kCases[] = {
      {"overlapping", {0, 0, 10, 10}, {5, 5, 20, 20}, {0, 0, 20, 20}, {5, 5, 10, 10}},
      {"disjoint", {0, 0, 2, 2}, {5, 5, 8, 8}, {0, 0, 8, 8}, {1, 1, 0, 0}},
      {"touching edges", {0, 0, 2, 2}, {2, 0, 4, 2}, {0, 0, 4, 2}, {1, 1, 0, 0}},
      {"other empty", {0, 0, 2, 2}, {7, 7, 7, 9}, {0, 0, 2, 2}, {7, 7, 7, 9}},
      {"receiver empty", {4, 4, 4, 4}, {0, 0, 2, 2}, {0, 0, 2, 2}, {4, 4, 4, 4}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    IntRect united = c.self;
    united.unite(c.other);
    EXPECT_TRUE(isRect(united, c.united));
    IntRect intersected = c.self;
    intersected.intersect(c.other);
    EXPECT_TRUE(isRect(intersected, c.intersected));
  }

  RealRect line{0, 0, 0, 4};  // zero width: not empty
  line.unite(RealRect{1, 1, 2, 2});
  EXPECT_EQ(line.xMax, 2.0f);
  // Had the line counted as empty, the union would be just the other rectangle and yMin would be
  // 1.
  EXPECT_EQ(line.yMin, 0.0f);
  RealRect apart{0, 0, 1, 1};
  apart.intersect(RealRect{2, 2, 3, 3});
  EXPECT_TRUE(apart.isEmpty());
  EXPECT_EQ(apart.xMin, 1.0f);
  EXPECT_EQ(apart.xMax, 0.0f);
}

TEST_F(RectValueTest, Contains) {
  IntRect outer{0, 0, 10, 10};
  EXPECT_TRUE(outer.contains({2, 2, 5, 5}));
  EXPECT_TRUE(outer.contains({0, 0, 10, 10}));
  // One edge is enough to fail: xMax 11 passes 10 although the other three fit.
  EXPECT_FALSE(outer.contains({5, 5, 11, 6}));
  EXPECT_TRUE(outer.contains({50, 50, 50, 60}));  // every rectangle contains an empty one
  EXPECT_TRUE((IntRect{1, 1, 0, 0}.contains({1, 1, 0, 0})));
  EXPECT_FALSE((IntRect{1, 1, 0, 0}.contains({0, 0, 1, 1})));
}

TEST_F(RectValueTest, StringForms) {
  EXPECT_EQ(textOf(IntRect{0, 10, 0, 20}.toString()), "IntRect[0 10 0 20]");
  EXPECT_EQ(textOf(IntRect{-1, 2, 3, -4}.toString()), "IntRect[-1 2 3 -4]");
  EXPECT_EQ(textOf(RealRect{1.5f, 2.0f, 0.25f, 1e10f}.toString()), "RealRect[1.5 2 0.25 1e+10]");

  Value value = IntRectStruct::create({1, 2, 3, 4});
  EXPECT_TRUE(IntRectStruct::isIntRect(value));
  EXPECT_EQ(textOf(value), "IntRect[1 2 3 4]");
  Value copy = value;
  copy.makeUnique();
  // The write goes to a separate payload because makeUnique ran first, so value keeps its xMin of
  // 1.
  IntRectStruct::payload(copy)->xMin = 0;
  EXPECT_EQ(textOf(value), "IntRect[1 2 3 4]");
  EXPECT_EQ(textOf(copy), "IntRect[0 2 3 4]");
}

}  // namespace
}  // namespace uft
