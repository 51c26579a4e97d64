#include "raster/path_coverage_source.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "raster/path.h"
#include "raster/raster_pipeline.h"
#include "raster_test_support.h"

namespace quorrin::imaging {
namespace {

using PathCoverageSourceTest = RasterTest;

using Contours = std::vector<std::vector<Pt>>;

// Whether (x, y) is inside the contours by the rule: the winding number of
// the closed polygons, counted with crossings of the ray to the right.
bool inside(const Contours& contours, double x, double y, bool evenOdd) {
  int winding = 0;
  for (const auto& c : contours) {
    for (size_t i = 0; i < c.size(); ++i) {
      const Pt& a = c[i];
      const Pt& b = c[(i + 1) % c.size()];
      if ((a.y <= y) == (b.y <= y)) continue;
      const double cx = a.x + (b.x - a.x) * (y - a.y) / (b.y - a.y);
      if (cx > x) winding += b.y > a.y ? 1 : -1;
    }
  }
  return evenOdd ? (winding & 1) != 0 : winding != 0;
}

// The coverage byte of the 4 x 4 samples of pixel (px, py): 255 for all.
int sampledByte(const Contours& contours, int px, int py, bool evenOdd) {
  int samples = 0;
  for (int j = 0; j < 4; ++j) {
    for (int i = 0; i < 4; ++i) {
      samples += inside(contours, px + (2 * i + 1) / 8.0, py + (2 * j + 1) / 8.0, evenOdd) ? 1 : 0;
    }
  }
  return samples == 16 ? 255 : samples * 16;
}

constexpr int32_t kSize = 16;

// The coverage plane of the contours under `matrix` (the identity when the
// contours are given in device space).
std::vector<uint8_t> render(TransientHeap& heap, AppContext& context, const Contours& contours, bool evenOdd,
                            const Matrix& matrix = Matrix{}) {
  Path path = polygonPath(heap, contours);
  PathCoverageSource source(heap, RasterBounds{0, 0, kSize, kSize, 0, kSize}, path, matrix, evenOdd);
  std::vector<uint8_t> plane(kSize * kSize, 0);
  RasterView view{plane.data(), IntRect{0, 0, kSize, kSize}, PixelLayout{-1, 0, 0, 1, kSize, 0}};
  RasterPipeline::run(context, IntRect{0, 0, kSize, kSize}, PlaneTriple{nullptr, nullptr, &view}, nullptr, source);
  return plane;
}

void expectSampled(const std::vector<uint8_t>& plane, const Contours& device, bool evenOdd) {
  for (int y = 0; y < kSize; ++y) {
    for (int x = 0; x < kSize; ++x) {
      ASSERT_EQ(plane[static_cast<size_t>(y * kSize + x)], sampledByte(device, x, y, evenOdd)) << x << "," << y;
    }
  }
}

TEST_F(PathCoverageSourceTest, EveryPixelCountsItsSixteenSamples) {
  struct Case {
    const char* label;
    Contours contours;
  };
  const std::vector<Case> cases = {
      {"pixel-aligned square", {{{2, 2}, {10, 2}, {10, 10}, {2, 10}}}},
      {"half pixels", {{{2.5, 2.5}, {9.5, 2.5}, {9.5, 9.5}, {2.5, 9.5}}}},
      {"triangle", {{{1.3, 0.7}, {14.2, 3.1}, {5.9, 15.4}}}},
      {"nested squares, same direction", {{{1, 1}, {15, 1}, {15, 15}, {1, 15}}, {{4, 4}, {12, 4}, {12, 12}, {4, 12}}}},
      {"nested squares, opposite", {{{1, 1}, {15, 1}, {15, 15}, {1, 15}}, {{4, 4}, {4, 12}, {12, 12}, {12, 4}}}},
      {"five-pointed star",
       {{{8, 0.5}, {12.4, 14.5}, {0.9, 5.6}, {15.1, 5.6}, {3.6, 14.5}}}},
      {"thin sliver", {{{0.1, 3.0}, {15.9, 3.2}, {15.9, 3.3}}}},
      {"outside the clip", {{{-30, -30}, {-5, -30}, {-5, 40}}}},
      {"across the clip", {{{-30, -30}, {40, 7.3}, {-30, 40}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    for (bool evenOdd : {false, true}) {
      SCOPED_TRACE(evenOdd ? "even-odd" : "non-zero");
      expectSampled(render(heap, context, c.contours, evenOdd), c.contours, evenOdd);
    }
  }
}

TEST_F(PathCoverageSourceTest, RandomPolygonsUnderMatrices) {
  std::mt19937 random(20261218);
  std::uniform_real_distribution<double> coordinate(-2, 18);
  const Matrix matrices[] = {Matrix{}, Matrix{0.5f, 0, 0, -0.5f, 0, 16}, Matrix{0, 1, 1, 0, 0, 0}};
  for (int round = 0; round < 20; ++round) {
    const Matrix& m = matrices[round % 3];
    std::vector<Pt> user(7);
    for (Pt& p : user) p = {coordinate(random), coordinate(random)};
    // The matrices map these coordinates exactly, so the device polygon is
    // the mapped one.
    const Matrix inverse = round % 3 == 1 ? Matrix{2, 0, 0, -2, 0, 32} : m;
    std::vector<Pt> given;
    for (const Pt& p : user) {
      FloatPoint q = transformPoint(inverse, FloatPoint{static_cast<float>(p.x), static_cast<float>(p.y)});
      given.push_back({q.x, q.y});
    }
    std::vector<Pt> device;
    for (const Pt& p : given) {
      FloatPoint q = transformPoint(m, FloatPoint{static_cast<float>(p.x), static_cast<float>(p.y)});
      device.push_back({q.x, q.y});
    }
    SCOPED_TRACE(round);
    expectSampled(render(heap, context, {given}, round % 2 == 0, m), {device}, round % 2 == 0);
  }
}

TEST_F(PathCoverageSourceTest, WideRowsKeepTheSamplesBetweenTheirEdges) {
  // A row visits only the columns its spans change; those between take the
  // samples of the whole pixels so far. Rows of 200 columns from x = 37 (the
  // changed columns fall in several words, on their boundaries too): a
  // rectangle whose top and bottom cut rows (partial columns between the
  // edges), a frame with a hole, crossing bars, a thin slanted sliver, and a
  // shape running past the last column; rows in order, then again backwards.
  constexpr int32_t kX0 = 37;
  constexpr int32_t kWidth = 200;
  const std::vector<Contours> shapes = {
      {{{kX0 + 2.3, 1.625}, {kX0 + 190.6, 1.625}, {kX0 + 190.6, 6.375}, {kX0 + 2.3, 6.375}}},
      {{{kX0 + 1, 0.5}, {kX0 + 199, 0.5}, {kX0 + 199, 7.5}, {kX0 + 1, 7.5}},
       {{kX0 + 63.9, 2.25}, {kX0 + 63.9, 5.75}, {kX0 + 128.1, 5.75}, {kX0 + 128.1, 2.25}}},
      {{{kX0 + 5, 0.2}, {kX0 + 195, 7.1}, {kX0 + 195, 7.9}, {kX0 + 5, 1}},
       {{kX0 + 5, 7.1}, {kX0 + 195, 0.2}, {kX0 + 195, 1}, {kX0 + 5, 7.9}}},
      {{{kX0 + 0.4, 0.1}, {kX0 + 199.6, 7.6}, {kX0 + 199.6, 7.9}}},
      {{{kX0 + 150.2, 1.3}, {kX0 + 260, 1.3}, {kX0 + 260, 6.6}, {kX0 + 64, 6.6}}},
  };
  for (size_t s = 0; s < shapes.size(); ++s) {
    Path path = polygonPath(heap, shapes[s]);
    for (bool evenOdd : {false, true}) {
      PathCoverageSource source(heap, RasterBounds{kX0, 0, kX0 + kWidth, 8, kX0, kX0 + kWidth}, path, Matrix{},
                                evenOdd);
      std::vector<uint8_t> bytes(kWidth);
      for (int32_t y : {0, 1, 2, 3, 4, 5, 6, 7, 6, 3, 1}) {
        source.setRow(y);
        source.coverageRow(kX0, kX0 + kWidth, bytes.data());
        for (int32_t x = 0; x < kWidth; ++x) {
          ASSERT_EQ(bytes[static_cast<size_t>(x)], sampledByte(shapes[s], kX0 + x, y, evenOdd))
              << "shape " << s << " rule " << evenOdd << " at " << kX0 + x << "," << y;
        }
      }
    }
  }
}

TEST_F(PathCoverageSourceTest, BoundsRunsAndDegeneratePaths) {
  // A half-covered pixel gives 128; a whole one an opaque run, no byte.
  Path half = polygonPath(heap, {{{0, 0}, {2, 0}, {2, 1}, {0.5, 1}, {0.5, 0}}});
  PathCoverageSource source(heap, RasterBounds{0, 0, 8, 8, 0, 8}, half, Matrix{}, false);
  EXPECT_EQ(source.bounds, (IntRect{0, 0, 2, 1}));
  source.setRow(0);
  ASSERT_GE(source.runs().size(), 3u);
  EXPECT_EQ(source.runs()[0].kind, kCoveragePartial);
  EXPECT_EQ(source.coverageBytes()[0], 128);
  EXPECT_EQ(source.runs()[1].end, 2);
  EXPECT_EQ(source.runs()[1].kind, kCoverageFull);
  // Rows in any order give the same runs.
  source.setRow(3);
  source.setRow(0);
  EXPECT_EQ(source.runs()[0].kind, kCoveragePartial);

  struct Case {
    const char* label;
    RasterBounds clip;
    std::vector<PathPoint> points;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const std::vector<Case> empty = {
      {"empty clip", RasterBounds{4, 4, 4, 8, 4, 4}, {{0, 0, kMoveTo}, {8, 0, kLineTo}, {8, 8, kLineTo}}},
      {"not finite", RasterBounds{0, 0, 8, 8, 0, 8}, {{0, 0, kMoveTo}, {nan, 0, kLineTo}, {8, 8, kLineTo}}},
      {"moves only", RasterBounds{0, 0, 8, 8, 0, 8}, {{0, 0, kMoveTo}, {8, 8, kMoveTo}}},
      {"line before a move", RasterBounds{0, 0, 8, 8, 0, 8}, {{8, 0, kLineTo}, {8, 8, kLineTo}}},
      {"flat", RasterBounds{0, 0, 8, 8, 0, 8}, {{0, 2, kMoveTo}, {8, 2, kLineTo}, {3, 2, kLineTo}}},
  };
  for (const Case& c : empty) {
    SCOPED_TRACE(c.label);
    Path path(heap);
    for (const PathPoint& p : c.points) path.append(p);
    PathCoverageSource nothing(heap, c.clip, path, Matrix{}, false);
    EXPECT_TRUE(nothing.isEmpty());
    EXPECT_EQ(nothing.bounds.x0, nothing.bounds.x1);
  }
}

TEST_F(PathCoverageSourceTest, CurvesAreFlattenedWithinTheSamples) {
  // A circle of radius 6 from four cubics: its sampled coverage matches the
  // exact circle's samples but for pixels whose samples lie within a tenth
  // of a sample spacing of the outline.
  const double k = 0.5522847498 * 6;
  Path circle(heap);
  circle.append(14, 8, kMoveTo);
  const double pts[4][6] = {{14, 8 + k, 8 + k, 14, 8, 14},
                            {8 - k, 14, 2, 8 + k, 2, 8},
                            {2, 8 - k, 8 - k, 2, 8, 2},
                            {8 + k, 2, 14, 8 - k, 14, 8}};
  for (const auto& c : pts) {
    for (int i = 0; i < 3; ++i) circle.append(static_cast<float>(c[2 * i]), static_cast<float>(c[2 * i + 1]), kCurve);
  }
  circle.append(0, 0, kClose);
  PathCoverageSource source(heap, RasterBounds{0, 0, kSize, kSize, 0, kSize}, circle, Matrix{}, false);
  std::vector<uint8_t> plane(kSize * kSize, 0);
  RasterView view{plane.data(), IntRect{0, 0, kSize, kSize}, PixelLayout{-1, 0, 0, 1, kSize, 0}};
  RasterPipeline::run(context, IntRect{0, 0, kSize, kSize}, PlaneTriple{nullptr, nullptr, &view}, nullptr, source);
  int differing = 0;
  for (int y = 0; y < kSize; ++y) {
    for (int x = 0; x < kSize; ++x) {
      int samples = 0;
      for (int j = 0; j < 4; ++j) {
        for (int i = 0; i < 4; ++i) {
          samples += std::hypot(x + (2 * i + 1) / 8.0 - 8, y + (2 * j + 1) / 8.0 - 8) < 6 ? 1 : 0;
        }
      }
      const int want = samples == 16 ? 255 : samples * 16;
      if (plane[static_cast<size_t>(y * kSize + x)] != want) ++differing;
      EXPECT_NEAR(plane[static_cast<size_t>(y * kSize + x)], want, 16) << x << "," << y;
    }
  }
  EXPECT_LE(differing, 4);
}

}  // namespace
}  // namespace quorrin::imaging
