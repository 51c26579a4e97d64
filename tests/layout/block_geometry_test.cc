// The sizing rules of block boxes: collapsing margins, auto margins, the
// used width and height, replaced widths, and pending page breaks.

#include "layout/block_geometry.h"

#include <gtest/gtest.h>

#include <limits>

#include "foundation/predefined_atoms.h"
#include "foundation/string.h"

namespace layout {
namespace {

constexpr float kAuto = std::numeric_limits<float>::max();

TEST(BlockGeometryTest, PendingMarginsCollapse) {
  const struct {
    std::initializer_list<float> margins;
    float total;
  } kCases[] = {
      {{20, 10}, 20},                      // a child's 20 and its parent's 10 collapse to 20
      {{10, 20}, 20},     {{20, -5}, 15},  // the largest positive and the most negative add up
      {{-5, -12, 3}, -9}, {{}, 0},
  };
  for (const auto& c : kCases) {
    PendingMargins pending;
    for (float m : c.margins) pending.join(m);
    EXPECT_EQ(pending.total(), c.total);
  }
}

TEST(BlockGeometryTest, AutoMarginsShareTheFreeWidth) {
  const struct {
    float available, width, edges, left, right;
    float usedLeft, usedRight;
  } kCases[] = {
      {500, 200, 0, kAuto, kAuto, 150, 150},
      {500, kAuto, 0, kAuto, kAuto, 0, 0},  // width auto: nothing is free
      {500, 200, 0, kAuto, 30, 270, 30},    // the other margin is taken off
      {500, 200, 0, 30, kAuto, 30, 270},
      {500, 200, 40, kAuto, kAuto, 130, 130},  // and the borders and paddings
      {500, 200, 40, kAuto, 30, 230, 30},
      {100, 200, 0, kAuto, kAuto, 0, 0},  // a negative share is 0
      {250, 200, 0, kAuto, 80, 0, 80},
      {kAuto, 200, 0, kAuto, 5, 0, 5},  // unbounded
      {500, 200, 0, 7, 9, 7, 9},
  };
  for (const auto& c : kCases) {
    float left = c.left, right = c.right;
    resolveHorizontalMargins(c.available, c.width, c.edges, &left, &right);
    EXPECT_EQ(left, c.usedLeft) << c.available << " " << c.width;
    EXPECT_EQ(right, c.usedRight) << c.available << " " << c.width;
  }
}

TEST(BlockGeometryTest, UsedWidthsAndHeights) {
  const struct {
    float width, minWidth, maxWidth, used;
  } kWidths[] = {
      {200, 300, kAuto, 300},  // min-width wins
      {200, 0, 100, 100},      // max-width wins
      {200, 300, 100, 300},    // the minimum wins over the maximum
      {200, 0, kAuto, 200},
  };
  for (const auto& c : kWidths) {
    float minWidth = c.minWidth, maxWidth = c.maxWidth;
    clampWidth(c.width, &minWidth, &maxWidth);
    EXPECT_EQ(minWidth, c.used);
    EXPECT_EQ(maxWidth, c.used);
  }
  EXPECT_EQ(usedHeight(50, 80, 10), 50);  // a given height wins over min-height
  EXPECT_EQ(usedHeight(-1, 80, 10), 80);
  EXPECT_EQ(usedHeight(-1, 0, 10.2f), 11);
  EXPECT_EQ(usedHeight(0, 30, 10), 0);

  EXPECT_EQ(defaultMinFlowWidth(12), 60);
  EXPECT_EQ(defaultMinFlowWidth(20), 100);
  EXPECT_EQ(defaultMinFlowWidth(30), 90);
  EXPECT_EQ(defaultMinFlowWidth(100), 100);
}

TEST(BlockGeometryTest, ReplacedWidthsFromIntrinsicSizes) {
  const uft::Value none;
  const struct {
    uft::Value inlineSize, blockSize;
    float height, maxHeight, width;
  } kCases[] = {
      {uft::Value::fromInt(200), uft::Value::fromInt(100), 50, -1, 100},
      {uft::Value::fromInt(200), uft::Value::fromInt(100), -1, 80, 160},
      {uft::Value::fromInt(200), uft::Value::fromInt(100), -1, 120, 200},
      {uft::Value::fromInt(200), uft::Value::fromInt(100), -1, -1, 200},
      // No block size, or a zero one: no ratio, and no division by it.
      {uft::Value::fromInt(200), none, 50, -1, 200},
      {uft::Value::fromInt(200), uft::Value::fromInt(0), 50, -1, 200},
      {none, uft::Value::fromInt(100), 50, -1, -1},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(intrinsicWidth(c.inlineSize, c.blockSize, c.height, c.maxHeight), c.width)
        << c.height << " " << c.maxHeight;
  }
}

TEST(BlockGeometryTest, PendingBreaksMerge) {
  auto v = [](const char* text) { return text == nullptr ? uft::Value() : uft::String::atomFromCString(text); };
  const struct {
    const char* a;
    const char* b;
    const char* merged;
  } kCases[] = {
      {nullptr, "always", "always"},
      {"avoid", nullptr, "avoid"},
      {"always", "", ""},
      {"", "left", ""},
      {"right", "left", "left"},
      {"always", "right", "right"},
      {"avoid", "always", "always"},
      {"avoid", "auto", "avoid"},
      {nullptr, nullptr, nullptr},
  };
  for (const auto& c : kCases) {
    const uft::Value merged = mergeBreakValues(v(c.a), v(c.b));
    if (c.merged == nullptr) {
      EXPECT_TRUE(merged.isNull());
    } else {
      EXPECT_TRUE(uft::String::equalsCString(merged, c.merged)) << (c.a ? c.a : "null") << " " << (c.b ? c.b : "null");
    }
  }
}

}  // namespace
}  // namespace layout
