/*
 * Checks how fitBezierPath turns the points of a stroke into cubic segments within a tolerance.
 * The result is a flat list with four points to a segment, so the tests step through it by fours,
 * and evalBezier supplies points on a segment to measure how far the samples lie from the path.
 */
#include "pdf/annotations/bezier_fit.h"

#include <gtest/gtest.h>

#include <cmath>

namespace empdf {
namespace {

void expectPoint(const FitPoint& p, double x, double y) {
  EXPECT_NEAR(p.x, x, 1e-9);
  EXPECT_NEAR(p.y, y, 1e-9);
}

TEST(BezierFitTest, TwoPointsGiveOneSegmentWithControlsAtTheThirds) {
  const std::vector<FitPoint> out = fitBezierPath({{0, 0}, {3, 0}}, 1.0);
  ASSERT_EQ(out.size(), 4u);
  expectPoint(out[0], 0, 0);
  expectPoint(out[1], 1, 0);
  expectPoint(out[2], 2, 0);
  expectPoint(out[3], 3, 0);
}

TEST(BezierFitTest, EvenlySpacedCollinearPointsGiveOneStraightSegment) {
  std::vector<FitPoint> points;
  for (int i = 0; i <= 10; ++i) points.push_back({i * 2.0, i * 1.0});
  const std::vector<FitPoint> out = fitBezierPath(points, 1.0);
  ASSERT_EQ(out.size(), 4u);
  expectPoint(out[0], 0, 0);
  expectPoint(out[3], 20, 10);
  // Runs over the inner control points as well as the ends: if one were off the line y = x / 2,
  // the segment would bend.
  for (const FitPoint& p : out) EXPECT_NEAR(p.y, p.x / 2, 1e-6);
}

TEST(BezierFitTest, AnLSplitsAndEverySegmentJoinsAtASample) {
  std::vector<FitPoint> points;
  for (int i = 0; i <= 40; ++i) points.push_back({0, 40.0 - i});
  // Starts at 1 because the first leg already ends at (0, 0); the corner is in the list once.
  for (int i = 1; i <= 40; ++i) points.push_back({double(i), 0});
  const std::vector<FitPoint> out = fitBezierPath(points, 1.0);
  ASSERT_GT(out.size(), 4u);
  ASSERT_EQ(out.size() % 4, 0u);
  expectPoint(out.front(), 0, 40);
  expectPoint(out.back(), 40, 0);
  for (size_t i = 4; i < out.size(); i += 4) {
    // A segment's first point repeats the last point of the one before, so the path has no gaps.
    expectPoint(out[i], out[i - 1].x, out[i - 1].y);
    bool atSample = false;
    for (const FitPoint& p : points) atSample |= p.x == out[i].x && p.y == out[i].y;
    EXPECT_TRUE(atSample) << i;
  }
  // Every sample lies within the tolerance of the path.
  for (const FitPoint& p : points) {
    double best = 1e9;
    for (size_t i = 0; i < out.size(); i += 4) {
      for (int k = 0; k <= 200; ++k) {
        // Points at 201 parameters can only overstate the true distance to the curve, so passing
        // here means that the sample really is within the tolerance.
        const FitPoint q = evalBezier(3, &out[i], k / 200.0);
        best = std::min(best, std::hypot(q.x - p.x, q.y - p.y));
      }
    }
    EXPECT_LT(best, 1.0) << p.x << "," << p.y;
  }
}

TEST(BezierFitTest, ShortStrokesAndOverlongSpans) {
  EXPECT_TRUE(fitBezierPath({}, 1.0).empty());
  // A single point still gives a full segment, with its four points in the same place.
  const std::vector<FitPoint> dot = fitBezierPath({{5, 6}}, 1.0);
  ASSERT_EQ(dot.size(), 4u);
  for (const FitPoint& p : dot) expectPoint(p, 5, 6);
  // One point over the limit gives no path at all, even though these points all coincide.
  EXPECT_TRUE(fitBezierPath(std::vector<FitPoint>(kMaxFitSpan + 1, FitPoint{1, 1}), 1.0).empty());
}

}  // namespace
}  // namespace empdf
