/*
 * Exercises the box arithmetic behind paths and marks: bounds of recorded points, the test whether
 * a widened stroke meets the clip, and bounds that grow mark by mark. The tests are independent
 * and compare whole rectangles, with values chosen right at the edges.
 */
#include "pdf/content/path_geometry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/app_context.h"

namespace quorrin::pdf {
namespace {

std::vector<float> corners(const FloatRect& r) { return {r.x0, r.y0, r.x1, r.y1}; }

TEST(PathGeometryTest, PathBoundsLeaveClosesOut) {
  AppContext context;
  TransientHeap heap(context, 1024, 256);
  SegmentedStack<content::PathPoint> points(heap, 4);
  // No points give an inverted box, its lower corner at the largest float, so that the first point
  // can replace both corners.
  EXPECT_EQ(corners(pathPointBounds({points.bottom(), 0})),
            (std::vector<float>{3.4028235e38f, 3.4028235e38f, -3.4028235e38f, -3.4028235e38f}));
  // The kind 3 point at 0,0 is the close. If it counted, y0 would be 0 instead of 3.
  for (const content::PathPoint& p : {content::PathPoint{2, 3, 0}, {-1, 5, 1}, {0, 0, 3}, {4, 4, 2}}) {
    points.push(p);
  }
  EXPECT_EQ(corners(pathPointBounds({points.bottom(), points.count()})), (std::vector<float>{-1, 3, 4, 5}));
}

TEST(PathGeometryTest, StrokeBoxesWidenByHalfTheMiteredWidth) {
  const FloatRect clip{0, 0, 100, 100};
  const struct {
    const char* name;
    FloatRect box;
    float width;
    float miter;
    bool touches;
  } cases[] = {
      // A horizontal hairline: widened by 1.4143 x 0.0001 x 0.5.
      {"hairline", {10, 50, 90, 50}, 0, 1, true},
      {"hairline below the clip", {10, -0.00008f, 90, -0.00008f}, 0, 1, false},
      {"hairline just reaching in", {10, -0.00007f, 90, -0.00007f}, 0, 1, true},
      // Width 2, miter 10: 10 on each side; touching edges do not count.
      {"touching the left edge", {-20, 10, -10, 20}, 2, 10, false},
      {"overlapping the left edge", {-20, 10, -9.5f, 20}, 2, 10, true},
      {"inverted box", {50, 50, 40, 50}, 0, 1, false},
  };
  // The hairline margin is about 0.0000707: a line at -0.00008 stays below 0, while one at
  // -0.00007 just passes it. Likewise -10 + 10 only touches the clip, but -9.5 + 10 overlaps it by
  // 0.5.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(strokeBoxIntersects(clip, c.box, c.width, c.miter), c.touches);
  }
  // A clip without width meets nothing, even inside the box.
  EXPECT_FALSE(strokeBoxIntersects(FloatRect{5, 5, 5, 9}, FloatRect{0, 0, 10, 10}, 1, 10));
}

TEST(PathGeometryTest, BoundsGrowByTheClippedPartsOfMarks) {
  BoundsAccumulator bounds;
  bounds.addClipped(FloatRect{0, 0, 10, 10});  // no clip yet: nothing
  EXPECT_TRUE(bounds.bounds().empty());
  bounds.setClip(FloatRect{0, 0, 50, 50});
  bounds.addClipped(FloatRect{40, 40, 60, 60});
  EXPECT_EQ(corners(bounds.bounds()), (std::vector<float>{40, 40, 50, 50}));
  bounds.addClipped(FloatRect{60, 0, 70, 10});  // wholly outside
  EXPECT_EQ(corners(bounds.bounds()), (std::vector<float>{40, 40, 50, 50}));
  // Clipped to 0..5 by 10..20 before the union, so x0 becomes 0 and not -5.
  bounds.addClipped(FloatRect{-5, 10, 5, 20});
  EXPECT_EQ(corners(bounds.bounds()), (std::vector<float>{0, 10, 50, 50}));

  IntRect box{2147483647, 2147483647, -2147483647, -2147483647};
  // The point maps to x = 2 x 1.2 + 0.5 = 2.9 and y = 10 - 3.5 = 6.5; rounding down and up gives
  // 2, 6, 3, 7.
  unionTransformedPoint(box, imaging::Matrix{2, 0, 0, -1, 0.5f, 10}, 1.2f, 3.5f);
  EXPECT_EQ(std::vector<int32_t>({box.x0, box.y0, box.x1, box.y1}), (std::vector<int32_t>{2, 6, 3, 7}));
  // -0.5 rounds down to -1, while the whole number 9 stays 9 both ways.
  unionTransformedPoint(box, imaging::Matrix{}, -0.5f, 9);
  EXPECT_EQ(std::vector<int32_t>({box.x0, box.y0, box.x1, box.y1}), (std::vector<int32_t>{-1, 6, 3, 9}));
}

}  // namespace
}  // namespace quorrin::pdf
