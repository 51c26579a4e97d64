#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "raster/path.h"
#include "raster_test_support.h"

namespace quorrin::imaging {
namespace {

TEST(RasterSegmentTest, PointsAtParameters) {
  const FloatPoint cubic[4] = {{0.1f, 0.3f}, {1, 2}, {3, 2}, {4.7f, 0.9f}};
  Segment s{cubic, 0, 1, 4, 0};
  EXPECT_EQ(segmentPointAt(s, 1), cubic[3]);  // bit for bit
  EXPECT_EQ(segmentPointAt(s, 0), cubic[0]);
  FloatPoint mid = segmentPointAt(s, 0.5f);
  EXPECT_NEAR(mid.x, 0.125 * 0.1 + 0.375 * 1 + 0.375 * 3 + 0.125 * 4.7, 1e-5);
  EXPECT_NEAR(mid.y, 0.125 * 0.3 + 0.375 * 2 + 0.375 * 2 + 0.125 * 0.9, 1e-5);
  const FloatPoint line[2] = {{0, 0}, {10, -4}};
  Segment l{line, 0, 1, 2, 0};
  EXPECT_EQ(segmentPointAt(l, 0.25f), (FloatPoint{2.5f, -1}));
  // A sub-range's controls reproduce the curve.
  FloatPoint part[4];
  cubicSubrange(cubic, 0.25f, 0.75f, part);
  for (float t : {0.0f, 0.3f, 0.5f, 1.0f}) {
    FloatPoint a = cubicPointAt(part[0], part[1], part[2], part[3], t);
    FloatPoint b = cubicPointAt(cubic[0], cubic[1], cubic[2], cubic[3], 0.25f + 0.5f * t);
    EXPECT_NEAR(a.x, b.x, 1e-5);
    EXPECT_NEAR(a.y, b.y, 1e-5);
  }
}

using RasterPathTest = RasterTest;

TEST_F(RasterPathTest, RectangleAndChunks) {
  Path rect = Path::rectangle(heap, 1, 2, 3, 4);
  ASSERT_EQ(rect.count(), 5);
  const PathPoint want[] = {{1, 2, kMoveTo}, {1, 6, kLineTo}, {4, 6, kLineTo}, {4, 2, kLineTo}, {1, 2, kClose}};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(rect.at(i).x, want[i].x);
    EXPECT_EQ(rect.at(i).y, want[i].y);
    EXPECT_EQ(rect.at(i).kind, want[i].kind);
  }
  Path many(heap, 4);
  for (int i = 0; i < 30; ++i) many.append(static_cast<float>(i), 0, kLineTo);
  EXPECT_EQ(many.count(), 30);
  Path copy(many);
  EXPECT_EQ(copy.count(), 30);
  EXPECT_EQ(copy.at(29).x, 29);
  Path moved(heap);
  many.transformInto(moved, Matrix{1, 0, 0, 1, 0.5f, 1});
  EXPECT_EQ(moved.at(3).x, 3.5f);
  EXPECT_EQ(moved.at(3).y, 1);
}

TEST_F(RasterPathTest, WriterHoldsOneElementBackAndScales) {
  Path path(heap);
  PathWriter writer(path, 2);
  writer.pending() = PathElement{{{1, 1}}, kElementMove};
  writer.flushPending();
  writer.pending() = PathElement{{{2, 3}, {4, 5}, {6, 7}}, kElementCurve};
  writer.other().points[0] = FloatPoint{9, 9};  // the written slot is reusable
  writer.flushPending();
  writer.pending() = PathElement{{{5, 5}}, kElementClose};
  writer.flushPending();
  writer.flushPending();  // an empty slot writes nothing
  ASSERT_EQ(path.count(), 5);
  EXPECT_EQ(path.at(0).x, 2);
  EXPECT_EQ(path.at(1).kind, kCurve);
  EXPECT_EQ(path.at(3).y, 14);
  EXPECT_EQ(path.at(4).kind, kClose);
  EXPECT_EQ(path.at(4).x, 0);
}

// The chords of flattenCubic: the count the flatness asks for, joined end to
// start from the curve's start exactly to its end exactly, each within the
// flatness of its part of the curve; from three chords on, the inner chords
// cross the curve (it lies on both sides of them) rather than cutting off
// the inside of its bend.
TEST(RasterFlattenTest, ChordsStayWithinTheFlatnessOfTheirPartOfTheCurve) {
  struct Case {
    const char* name;
    double x[4], y[4];
    double flatness;
    int32_t maxChords, chords;
  };
  const Case kCases[] = {
      // d = |(1, -3)| = 3.16: 3/8 · d / n² within 0.03 from n = 7 offset steps.
      {"arc", {0, 1, 3, 4}, {0, 3, 3, 0}, 0.03, 1024, 8},
      {"s-curve", {10, 40, -20, 10}, {0, 10, 20, 30}, 0.1, 1024, 20},
      {"cusp", {0, 30, -10, 20}, {0, 20, 20, 0}, 0.03, 1024, 32},
      {"line", {1, 2, 3, 4}, {5, 5, 5, 5}, 0.03, 1024, 1},
      // 3/4 · d / 4 within the flatness: two chords on the curve.
      {"shallow", {0, 1, 2, 3}, {0, 0.1f, 0.1f, 0}, 0.03, 1024, 2},
      {"at the chord limit", {0, 9000, -9000, 100}, {0, 7000, 7000, 0}, 0.03, 500, 500},
      {"far from the origin", {30000, 30040, 30060, 30100}, {20000, 20030, 19970, 20000}, 0.03, 1024, 35},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    std::vector<std::array<double, 4>> chords;
    flattenCubic(c.x, c.y, c.flatness, c.maxChords, [&](double x0, double y0, double x1, double y1) {
      chords.push_back({x0, y0, x1, y1});
    });
    ASSERT_EQ(chords.size(), size_t(c.chords));
    EXPECT_EQ(chords.front()[0], c.x[0]);
    EXPECT_EQ(chords.front()[1], c.y[0]);
    EXPECT_EQ(chords.back()[2], c.x[3]);
    EXPECT_EQ(chords.back()[3], c.y[3]);
    auto bezier = [](const double v[4], double t) {
      const double s = 1 - t;
      return s * s * s * v[0] + 3 * s * s * t * v[1] + 3 * s * t * t * v[2] + t * t * t * v[3];
    };
    // The parameters of the chords' ends: equal steps, or from three chords
    // on steps offset by half a step.
    const auto n = static_cast<double>(chords.size());
    const bool offset = chords.size() >= 3;
    auto endParameter = [&](size_t k) {
      if (k + 1 == chords.size()) return 1.0;
      return offset ? (static_cast<double>(k) + 0.5) / (n - 1) : static_cast<double>(k + 1) / n;
    };
    bool crossed = false;
    for (size_t k = 0; k < chords.size(); ++k) {
      if (k > 0) {
        EXPECT_EQ(chords[k][0], chords[k - 1][2]);
        EXPECT_EQ(chords[k][1], chords[k - 1][3]);
      }
      // The signed distance of the curve's part from the chord's line, and
      // its distance from the chord itself, at 65 parameters.
      const double t0 = k == 0 ? 0.0 : endParameter(k - 1);
      const double t1 = endParameter(k);
      const double ax = chords[k][0], ay = chords[k][1];
      const double dx = chords[k][2] - ax, dy = chords[k][3] - ay;
      const double length = std::hypot(dx, dy);
      double low = 0, high = 0;
      for (int i = 0; i <= 64; ++i) {
        const double t = t0 + (t1 - t0) * i / 64;
        const double px = bezier(c.x, t) - ax, py = bezier(c.y, t) - ay;
        const double along = length > 0 ? std::clamp((px * dx + py * dy) / (length * length), 0.0, 1.0) : 0.0;
        // (A count held at the limit cannot keep the flatness.)
        if (c.chords < c.maxChords) {
          EXPECT_LE(std::hypot(px - along * dx, py - along * dy), c.flatness * (1 + 1e-6)) << "chord " << k;
        }
        const double side = length > 0 ? (px * dy - py * dx) / length : 0.0;
        low = std::min(low, side);
        high = std::max(high, side);
      }
      if (k > 0 && k + 1 < chords.size() && low < -c.flatness / 8 && high > c.flatness / 8) crossed = true;
    }
    if (offset) EXPECT_TRUE(crossed);
  }
}

}  // namespace
}  // namespace quorrin::imaging
