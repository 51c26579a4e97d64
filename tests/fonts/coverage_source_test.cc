#include "fonts/coverage_source.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "font_test_support.h"
#include "raster/path.h"

namespace quorrin::fonts {
namespace {

using testing::FontTest;
using testing::raisedCode;

using Polygon = std::vector<imaging::FloatPoint>;

class CoverageSourceTest : public FontTest {
 protected:
  imaging::Path pathOf(const std::vector<Polygon>& polygons) {
    imaging::Path path(context.transientHeap());
    for (const Polygon& polygon : polygons) {
      path.append(polygon[0].x, polygon[0].y, imaging::kMoveTo);
      for (size_t i = 1; i < polygon.size(); ++i) path.append(polygon[i].x, polygon[i].y, imaging::kLineTo);
      path.append(0, 0, imaging::kClose);
    }
    return path;
  }
  // The coverage bytes of every pixel of `clip`, row by row (0 outside the
  // source's bounds).
  std::vector<int> counts(CoverageSource& source, const IntRect& clip) {
    std::vector<int> out;
    const IntRect& b = source.bounds();
    std::vector<uint8_t> row(static_cast<size_t>(b.x1 - b.x0));
    for (int32_t y = clip.y0; y < clip.y1; ++y) {
      const bool inside = y >= b.y0 && y < b.y1;
      if (inside) source.writeRow(y, row.data());
      for (int32_t x = clip.x0; x < clip.x1; ++x) {
        out.push_back(inside && x >= b.x0 && x < b.x1 ? row[static_cast<size_t>(x - b.x0)] : 0);
      }
    }
    return out;
  }
  std::vector<int> counts(const std::vector<Polygon>& polygons, const IntRect& clip) {
    TransientHeapMark mark(context.transientHeap());
    imaging::Path path = pathOf(polygons);
    CoverageSource source(context.transientHeap(), clip, imaging::Matrix{}, path);
    return counts(source, clip);
  }
};

TEST_F(CoverageSourceTest, AreaCoverageAndFillRule) {
  const IntRect clip{0, 0, 3, 1};
  struct Case {
    const char* what;
    std::vector<Polygon> polygons;
    std::vector<int> row;
  };
  const Case cases[] = {
      {"half pixel to its right edge", {{{0.5f, 0}, {1, 0}, {1, 1}, {0.5f, 1}}}, {128, 0, 0}},
      {"left half", {{{0, 0}, {0.5f, 0}, {0.5f, 1}, {0, 1}}}, {128, 0, 0}},
      // The long side crosses three columns: 7/8, 5/8 and 3/8 of each.
      {"slanted side", {{{0, 0}, {4, 0}, {0, 1}}}, {223, 159, 96}},
      {"same direction overlap", {{{0, 0}, {2, 0}, {2, 1}, {0, 1}}, {{1, 0}, {3, 0}, {3, 1}, {1, 1}}},
       {255, 255, 255}},
      // Opposite directions cancel where both cover; the second alone covers
      // half of the last pixel.
      {"opposite direction overlap",
       {{{0, 0}, {2, 0}, {2, 1}, {0, 1}}, {{1, 0}, {1, 1}, {2.5f, 1}, {2.5f, 0}}},
       {255, 0, 128}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(counts(c.polygons, clip), c.row);
  }
}

TEST_F(CoverageSourceTest, BoundsAndRowBytes) {
  TransientHeapMark mark(context.transientHeap());
  imaging::Path empty(context.transientHeap());
  CoverageSource none(context.transientHeap(), IntRect{0, 0, 10, 10}, imaging::Matrix{}, empty);
  EXPECT_EQ(none.bounds(), (IntRect{0, 0, 0, 0}));
  // A path that starts with a line draws nothing.
  imaging::Path lines(context.transientHeap());
  lines.append(1, 1, imaging::kLineTo);
  lines.append(5, 1, imaging::kLineTo);
  lines.append(5, 5, imaging::kLineTo);
  CoverageSource noMove(context.transientHeap(), IntRect{0, 0, 10, 10}, imaging::Matrix{}, lines);
  EXPECT_EQ(noMove.bounds(), (IntRect{0, 0, 0, 0}));
  imaging::Path square = pathOf({{{2.25f, 3.5f}, {5.75f, 3.5f}, {5.75f, 6}, {2.25f, 6}}});
  CoverageSource source(context.transientHeap(), IntRect{0, 0, 10, 10}, imaging::Matrix{}, square);
  EXPECT_EQ(source.bounds(), (IntRect{2, 3, 6, 6}));
  // Row 4 within the bounds' columns 2..5: three quarters, full, full, three
  // quarters.
  uint8_t row[4];
  source.writeRow(4, row);
  EXPECT_EQ(std::vector<int>(row, row + 4), (std::vector<int>{191, 255, 255, 191}));
  EXPECT_EQ(raisedCode([&] {
              CoverageSource bad(context.transientHeap(), IntRect{5, 0, 4, 1}, imaging::Matrix{},
                                 square);
            }),
            kLimitExceeded);
}

TEST_F(CoverageSourceTest, ChargesTheWorkBudget) {
  TransientHeapMark mark(context.transientHeap());
  imaging::Path square = pathOf({{{0, 0}, {4, 0}, {4, 2}, {0, 2}}});
  const int32_t before = context.scheduler().workBudget();
  CoverageSource source(context.transientHeap(), IntRect{0, 0, 4, 2}, imaging::Matrix{}, square);
  // Five path steps (four points and the close), 500 units each, and the two
  // vertical sides in each of the two rows (horizontal ones cover nothing),
  // 100 units each; reading the rows costs nothing more.
  EXPECT_EQ(before - context.scheduler().workBudget(), 5 * 500 + 2 * 2 * 100);
  uint8_t row[4];
  source.writeRow(0, row);
  EXPECT_EQ(before - context.scheduler().workBudget(), 5 * 500 + 2 * 2 * 100);
}

// The signed area of a polygon clipped to the unit pixel at (px, py)
// (Sutherland-Hodgman against the pixel's four sides, then the shoelace).
double pixelArea(const Polygon& polygon, int32_t px, int32_t py) {
  std::vector<std::pair<double, double>> points;
  for (const imaging::FloatPoint& p : polygon) points.emplace_back(p.x, p.y);
  auto clipSide = [&](int axis, double limit, bool keepAbove) {
    std::vector<std::pair<double, double>> out;
    auto coord = [axis](const std::pair<double, double>& p) { return axis == 0 ? p.first : p.second; };
    auto inside = [&](const std::pair<double, double>& p) { return keepAbove ? coord(p) >= limit : coord(p) <= limit; };
    for (size_t i = 0; i < points.size(); ++i) {
      const auto& a = points[i];
      const auto& b = points[(i + 1) % points.size()];
      if (inside(a)) out.push_back(a);
      if (inside(a) != inside(b)) {
        const double t = (limit - coord(a)) / (coord(b) - coord(a));
        out.emplace_back(a.first + t * (b.first - a.first), a.second + t * (b.second - a.second));
      }
    }
    points = out;
  };
  clipSide(0, px, true);
  clipSide(0, px + 1, false);
  clipSide(1, py, true);
  clipSide(1, py + 1, false);
  double area = 0;
  for (size_t i = 0; i < points.size(); ++i) {
    const auto& a = points[i];
    const auto& b = points[(i + 1) % points.size()];
    area += a.first * b.second - b.first * a.second;
  }
  return area / 2;
}

// Random star-shaped polygons (vertices in angle order round a centre, so
// never self-intersecting), half of them with a hole of the opposite
// direction, under a clip that cuts through them: every pixel is the exact
// area inside, to the rounding of its byte.
TEST_F(CoverageSourceTest, MatchesExactPixelAreas) {
  std::mt19937 random(7);
  std::uniform_real_distribution<float> unit(0, 1);
  const IntRect clip{2, 1, 10, 11};
  for (int trial = 0; trial < 40; ++trial) {
    SCOPED_TRACE(trial);
    const float cx = 4 + 4 * unit(random), cy = 4 + 4 * unit(random);
    const int sides = 3 + trial % 7;
    Polygon outer;
    for (int i = 0; i < sides; ++i) {
      const float angle = 6.2831853f * (static_cast<float>(i) + 0.8f * unit(random)) / static_cast<float>(sides);
      const float radius = 1 + 4.5f * unit(random);
      outer.push_back({cx + radius * std::cos(angle), cy + radius * std::sin(angle)});
    }
    std::vector<Polygon> polygons{outer};
    if (trial % 2 == 1) {
      Polygon hole;
      for (auto it = outer.rbegin(); it != outer.rend(); ++it) {
        hole.push_back({cx + 0.4f * (it->x - cx), cy + 0.4f * (it->y - cy)});
      }
      polygons.push_back(hole);
    }
    std::vector<int> got = counts(polygons, clip);
    size_t i = 0;
    for (int32_t py = clip.y0; py < clip.y1; ++py) {
      for (int32_t px = clip.x0; px < clip.x1; ++px, ++i) {
        double area = 0;
        for (const Polygon& p : polygons) area += pixelArea(p, px, py);
        const int expected = static_cast<int>(std::min(1.0, std::fabs(area)) * 255 + 0.5);
        ASSERT_NEAR(got[i], expected, 1) << px << "," << py;
      }
    }
  }
}

// A frame 1500 pixels wide: between its edges each row's coverage is the
// sum carried from the left, full in the border and empty in the hole.
TEST_F(CoverageSourceTest, WideRowsCarryTheirCoverageBetweenEdges) {
  const Polygon outer{{0.5f, 0.25f}, {1500.5f, 0.75f}, {1499.2f, 9.6f}, {1.1f, 9.1f}};
  const Polygon hole{{29.4f, 7.0f}, {1400.1f, 7.4f}, {1400.7f, 2.6f}, {30.3f, 2.2f}};
  const IntRect clip{0, 0, 1502, 10};
  const std::vector<int> got = counts({outer, hole}, clip);
  size_t i = 0;
  for (int32_t py = clip.y0; py < clip.y1; ++py) {
    for (int32_t px = clip.x0; px < clip.x1; ++px, ++i) {
      const double area = pixelArea(outer, px, py) + pixelArea(hole, px, py);
      const int expected = static_cast<int>(std::min(1.0, std::fabs(area)) * 255 + 0.5);
      ASSERT_NEAR(got[i], expected, 1) << px << "," << py;
    }
  }
}

// A circle of radius 4 drawn with four cubic arcs covers its area, less what
// the flattening cuts off.
TEST_F(CoverageSourceTest, CurvesCoverTheirArea) {
  TransientHeapMark mark(context.transientHeap());
  imaging::Path circle(context.transientHeap());
  const float r = 4, k = 0.5522847f * r, c = 5;
  circle.append(c + r, c, imaging::kMoveTo);
  const float arcs[4][6] = {{c + r, c + k, c + k, c + r, c, c + r},
                            {c - k, c + r, c - r, c + k, c - r, c},
                            {c - r, c - k, c - k, c - r, c, c - r},
                            {c + k, c - r, c + r, c - k, c + r, c}};
  for (const auto& arc : arcs) {
    for (int i = 0; i < 6; i += 2) circle.append(arc[i], arc[i + 1], imaging::kCurve);
  }
  circle.append(0, 0, imaging::kClose);
  const IntRect clip{0, 0, 10, 10};
  CoverageSource source(context.transientHeap(), clip, imaging::Matrix{}, circle);
  EXPECT_EQ(source.bounds(), (IntRect{1, 1, 9, 9}));
  const std::vector<int> all = counts(source, clip);
  double total = 0;
  for (int value : all) total += value / 255.0;
  // The chords lie inside the arcs, at most 1/16 pixel from them.
  const double pi = 3.14159265;
  EXPECT_LT(total, pi * r * r);
  EXPECT_GT(total, pi * r * r - 2 * pi * r / 16);
  // Rows read again, bottom up, give the same coverage.
  for (int32_t y = clip.y1 - 1; y >= clip.y0; --y) {
    const std::vector<int> row = counts(source, IntRect{clip.x0, y, clip.x1, y + 1});
    EXPECT_TRUE(std::equal(row.begin(), row.end(), all.begin() + (y - clip.y0) * (clip.x1 - clip.x0))) << y;
  }
}

}  // namespace
}  // namespace quorrin::fonts
