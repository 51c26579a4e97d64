#include "fonts/truetype_geometry.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>

#include "runtime/app_context.h"
#include "runtime/transient_heap.h"

namespace quorrin::truetype {
namespace {

TEST(TrueTypeGeometryTest, NormalisedVectors) {
  struct Case {
    int32_t dx, dy;
    int16_t x, y;
  };
  const Case cases[] = {
      {0, 0, 0x4000, 0},       {64, 0, 0x4000, 0},     {0, -64, 0, -0x4000},
      {3 * 64, 4 * 64, 9830, 13107}, {1, 1, 11585, 11585}, {-5000, 5000, -11585, 11585},
      {100000, 0, 0x4000, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.dx << "," << c.dy);
    Vector2Dot14 v = normaliseVector(c.dx, c.dy);
    EXPECT_EQ(v.x, c.x);
    EXPECT_EQ(v.y, c.y);
  }
}

TEST(TrueTypeGeometryTest, LineIntersections) {
  // A horizontal line and a vertical one.
  Point26Dot6 p = intersectLines({0, 100}, {640, 100}, {320, 0}, {320, 640});
  EXPECT_EQ(p.x, 320);
  EXPECT_EQ(p.y, 100);
  // Two diagonals crossing at (320, 320).
  p = intersectLines({0, 0}, {640, 640}, {0, 640}, {640, 0});
  EXPECT_EQ(p.x, 320);
  EXPECT_EQ(p.y, 320);
  // Parallel lines: the mean of the two midpoints.
  p = intersectLines({0, 0}, {640, 0}, {0, 128}, {640, 128});
  EXPECT_EQ(p.x, 320);
  EXPECT_EQ(p.y, 64);
}

TEST(TrueTypeGeometryTest, LineIntersectionsAtTheEdgeOfTheCoordinateRange) {
  // The ordinary cases moved next to INT32_MIN cross at the moved answer: the
  // sums of the parallel-line mean no longer overflow.
  constexpr int32_t kLow = INT32_MIN;
  struct Case {
    Point26Dot6 a0, a1, b0, b1, crossing;
  };
  const Case moved[] = {
      {{0, 100}, {640, 100}, {320, 0}, {320, 640}, {320, 100}},
      {{0, 0}, {640, 640}, {0, 640}, {640, 0}, {320, 320}},
      {{0, 0}, {640, 0}, {0, 128}, {640, 128}, {320, 64}},
  };
  auto move = [](Point26Dot6 p) { return Point26Dot6{kLow + p.x, kLow + p.y}; };
  for (const Case& c : moved) {
    SCOPED_TRACE(::testing::Message() << c.crossing.x << "," << c.crossing.y);
    const Point26Dot6 p = intersectLines(move(c.a0), move(c.a1), move(c.b0), move(c.b1));
    EXPECT_EQ(p.x, kLow + c.crossing.x);
    EXPECT_EQ(p.y, kLow + c.crossing.y);
  }
  // Lines spanning the whole range: their differences do not fit 32 bits and
  // saturate (the sanitizer build reports any overflow). A horizontal line
  // still gives a crossing on it.
  const Point26Dot6 spans[][4] = {
      {{INT32_MIN, INT32_MIN}, {INT32_MAX, INT32_MAX}, {INT32_MIN, INT32_MAX}, {INT32_MAX, INT32_MIN}},
      {{INT32_MIN, 0}, {INT32_MAX, 0}, {0, INT32_MIN}, {64, INT32_MAX}},
      {{INT32_MIN, INT32_MIN}, {INT32_MAX, INT32_MIN + 1}, {INT32_MIN, INT32_MAX}, {INT32_MAX, INT32_MAX - 1}},
  };
  for (const auto& s : spans) {
    const Point26Dot6 p = intersectLines(s[0], s[1], s[2], s[3]);
    if (s[0].y == s[1].y) {
      EXPECT_LE(std::abs(p.y - s[0].y), 1);
    }
  }
}

TEST(TrueTypeGeometryTest, InterpolateUntouchedPoints) {
  AppContext context;
  TransientHeapMark mark(context.transientHeap());
  GlyphElement e = GlyphElement::allocate(context.transientHeap(), 4, 1);
  e.reach(4);
  e.contourCount = 1;
  e.contourStart[0] = 0;
  e.contourEnd[0] = 3;
  const int32_t xs[4] = {0, 100, 200, 300};
  for (int i = 0; i < 4; ++i) {
    e.unscaledX[i] = xs[i];
    e.originalX[i] = e.x[i] = xs[i] * 64;
  }
  // One touched point moved by 10: every other point follows it.
  e.touched[1] = 1;
  e.x[1] += 10;
  interpolateUntouched(e, true, false);
  EXPECT_EQ(e.x[0], 10);
  EXPECT_EQ(e.x[2], 200 * 64 + 10);
  EXPECT_EQ(e.x[3], 300 * 64 + 10);
  // Two touched points stretched apart: the point between is interpolated,
  // the one beyond follows the nearer end.
  for (int i = 0; i < 4; ++i) e.x[i] = e.originalX[i];
  e.touched[3] = 1;
  e.x[3] += 64 * 2;  // 100 units become 102 between points 1 and 3
  interpolateUntouched(e, true, false);
  EXPECT_EQ(e.x[2], 200 * 64 + 64);
  EXPECT_EQ(e.x[0], 0);
  EXPECT_EQ(e.touched[2], 0);
}

}  // namespace
}  // namespace quorrin::truetype
