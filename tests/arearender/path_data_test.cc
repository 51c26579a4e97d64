// Path data turned into imaging paths: quadratics as cubics, arcs as cubic
// segments of at most a quarter turn, and the edge cases of arcs.

#include "arearender/path_data.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "runtime/app_context.h"
#include "runtime/transient_heap.h"
#include "style/svg_path.h"

namespace mrend {
namespace {

namespace imaging = quorrin::imaging;

// A flat copy of one path point, so that tests can list expected points in braces. In the
// expectations below, kind 0 is a move, 1 a line's end, 2 a point of a cubic (three in a row per
// curve) and 3 a close.
struct Point {
  float x, y;
  int32_t kind;
};

std::vector<Point> pointsOf(const imaging::Path& path) {
  std::vector<Point> out;
  path.forEach([&](const imaging::PathPoint& p) { out.push_back({p.x, p.y, p.kind}); });
  return out;
}

// Feeds each command letter its operands from the front of one flat list. A letter without an
// entry, such as Z, takes none: "MQLZQ" uses 2 + 4 + 2 + 0 + 4 = 12 floats. Nothing checks the
// list's length, so it must hold at least that many.
uft::Value pathValue(const std::string& commands, const std::vector<float>& floats) {
  svg::PathBuffer buffer;
  size_t at = 0;
  for (char c : commands) {
    const size_t n = c == 'M' || c == 'L' ? 2 : c == 'C' ? 6 : c == 'Q' ? 4 : c == 'A' ? 7 : 0;
    buffer.add(c, floats.data() + at, n);
    at += n;
  }
  return buffer.toPath();
}

class PathDataTest : public ::testing::Test {
 protected:
  quorrin::TransientHeap& heap = quorrin::defaultAppContext().transientHeap();
  // Declared after the heap because members are initialised in declaration order and the mark is
  // built from it.
  quorrin::TransientHeapMark mark{heap};
};

void expectPoints(const std::vector<Point>& got, const std::vector<Point>& want, float tolerance) {
  // A differing count ends this helper, which keeps the loop from indexing past the end of the
  // shorter list; the calling test still runs on.
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_NEAR(got[i].x, want[i].x, tolerance) << i;
    EXPECT_NEAR(got[i].y, want[i].y, tolerance) << i;
    EXPECT_EQ(got[i].kind, want[i].kind) << i;
  }
}

TEST_F(PathDataTest, CommandsBecomeMovesLinesCubicsAndCloses) {
  // A quadratic's controls move two thirds of the way to its control point;
  // after a close the next curve starts at the sub-path's start.
  const imaging::Path path =
      buildPathFromData(heap, pathValue("MQLZQ", {0, 0, 10, 10, 20, 0, 30, 5, 0, 6, 3, 0}));
  // The first quadratic runs from (0, 0) to (20, 0) with its control at (10, 10). Two thirds from
  // either end towards it gives (6.67, 6.67) and (13.33, 6.67), hence third and 2 * third.
  const float third = 20.0f / 3;
  expectPoints(pointsOf(path),
               {{0, 0, 0}, {third, third, 2}, {2 * third, third, 2}, {20, 0, 2}, {30, 5, 1}, {0, 0, 3},
                {0, 4, 2}, {1, 4, 2}, {3, 0, 2}},
               1e-4f);
  // A null value and an integer both give a path without points.
  EXPECT_EQ(buildPathFromData(heap, uft::Value()).count(), 0);
  EXPECT_EQ(buildPathFromData(heap, uft::Value::fromInt(3)).count(), 0);
}

TEST_F(PathDataTest, ArcsBecomeQuarterSegmentsAndARemainder) {
  // The control distance that makes a cubic follow a quarter of a unit circle, 4/3 · (√2 − 1); at
  // radius 10 the controls lie about 5.52 from the segment's ends.
  constexpr float k = 0.5522848f;
  struct Case {
    const char* name;
    std::vector<float> arc;  // from (0, 0): rx ry rotation large sweep x y
    std::vector<Point> want;
  };
  // Where the radii are 2, the chord of 20 is out of reach, so they grow to 10, half the chord,
  // and the points equal the first case's.
  const Case cases[] = {
      {"half circle, sweep: two quarters through (10, -10)", {10, 10, 0, 0, 1, 20, 0},
       {{0, 0, 0}, {0, -10 * k, 2}, {10 - 10 * k, -10, 2}, {10, -10, 2},
        {10 + 10 * k, -10, 2}, {20, -10 * k, 2}, {20, 0, 2}}},
      {"the same without sweep passes (10, 10)", {10, 10, 0, 0, 0, 20, 0},
       {{0, 0, 0}, {0, 10 * k, 2}, {10 - 10 * k, 10, 2}, {10, 10, 2},
        {10 + 10 * k, 10, 2}, {20, 10 * k, 2}, {20, 0, 2}}},
      {"radii too small grow to reach: the same half circle", {2, 2, 0, 0, 1, 20, 0},
       {{0, 0, 0}, {0, -10 * k, 2}, {10 - 10 * k, -10, 2}, {10, -10, 2},
        {10 + 10 * k, -10, 2}, {20, -10 * k, 2}, {20, 0, 2}}},
      {"end point equal to the start: one curve at the point", {5, 5, 0, 0, 1, 0, 0},
       {{0, 0, 0}, {0, 0, 2}, {0, 0, 2}, {0, 0, 2}}},
      {"a zero radius: a line", {0, 5, 0, 0, 1, 20, 0}, {{0, 0, 0}, {20, 0, 1}}},
      {"not a number: a line", {NAN, 5, 0, 0, 1, 20, 0}, {{0, 0, 0}, {20, 0, 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The leading pair is the move's operands; the arc's seven follow it.
    std::vector<float> floats{0, 0};
    floats.insert(floats.end(), c.arc.begin(), c.arc.end());
    expectPoints(pointsOf(buildPathFromData(heap, pathValue("MA", floats))), c.want, 2e-4f);
  }
}

TEST_F(PathDataTest, RotationsAreTakenModulo360) {
  // 450 draws as 90 and -90 as 270: the same points.
  for (const auto& [a, b] : {std::pair{450.0f, 90.0f}, std::pair{-90.0f, 270.0f}, std::pair{30.0f, 390.0f}}) {
    SCOPED_TRACE(a);
    // The radii differ, 30 and 15, because a circle would look the same at every rotation and the
    // comparison would prove nothing.
    const std::vector<Point> one = pointsOf(buildPathFromData(heap, pathValue("MA", {1, 2, 30, 15, a, 1, 1, 40, 30})));
    const std::vector<Point> two = pointsOf(buildPathFromData(heap, pathValue("MA", {1, 2, 30, 15, b, 1, 1, 40, 30})));
    expectPoints(one, two, 1e-3f);
    // The last segment ends at the arc's end.
    EXPECT_NEAR(one.back().x, 40, 1e-3);
    EXPECT_NEAR(one.back().y, 30, 1e-3);
  }
  // Compared without tolerance, but only in the component that is 1 or -1 at each quarter turn.
  const CosSin exact[] = {degreeCosSin(0), degreeCosSin(90), degreeCosSin(180), degreeCosSin(270)};
  EXPECT_EQ(exact[0].cos, 1);
  EXPECT_EQ(exact[1].sin, 1);
  EXPECT_EQ(exact[2].cos, -1);
  EXPECT_EQ(exact[3].sin, -1);
}

TEST(FitRectMatrix, MapsTheSourceOntoTheDestination) {
  using quorrin::FloatRect;
  struct Case {
    const char* name;
    FloatRect destination, source;
    float fallback;
    imaging::Matrix want;
  };
  // Rectangles are left, top, right, bottom. Each axis scales by destination size over source
  // size, then shifts by destination origin minus scaled source origin: in the first case 100 / 20
  // = 5 and 10 - 5 · 5 = -15. In the last, the source width of -1 takes the fallback 2 while the
  // height still gives 30 / 10 = 3.
  const Case cases[] = {
      {"scale and offset", {10, 20, 110, 70}, {5, 5, 25, 15}, 7, {5, 0, 0, 5, -15, -5}},
      {"unit square onto a box", {3, 4, 8, 6}, {0, 0, 1, 1}, 1, {5, 0, 0, 2, 3, 4}},
      {"source without width or height takes the fallback", {0, 0, 10, 10}, {2, 3, 2, 3}, 4, {4, 0, 0, 4, -8, -12}},
      {"fallback of zero becomes 1", {0, 0, 10, 10}, {2, 3, 2, 3}, 0, {1, 0, 0, 1, -2, -3}},
      {"inverted destination scales by 1", {10, 10, 0, 0}, {0, 0, 5, 5}, 3, {1, 0, 0, 1, 10, 10}},
      {"one axis falls back, the other fits", {0, 0, 30, 30}, {0, 0, -1, 10}, 2, {2, 0, 0, 3, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(fitRectMatrix(c.destination, c.source, c.fallback), c.want);
  }
}

}  // namespace
}  // namespace mrend
