// Curved fills compared with FreeType's anti-aliasing outline renderer, an
// independent implementation used here only as a reference.
#ifdef BOOKENGINE_HAVE_FREETYPE

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "raster/rasterizer.h"
#include "raster_test_support.h"

namespace quorrin::imaging {
namespace {

// A contour of one start point and cubic pieces (three points each).
struct Contour {
  FloatPoint start;
  std::vector<FloatPoint> cubics;
};

constexpr int kSize = 48;

// Coverage bytes of the contours by FreeType (rows top down, y flipped).
std::vector<uint8_t> freetypeCoverage(FT_Library library, const std::vector<Contour>& contours, bool evenOdd) {
  int points = 0;
  for (const Contour& c : contours) points += 1 + static_cast<int>(c.cubics.size());
  FT_Outline outline;
  EXPECT_EQ(FT_Outline_New(library, points, static_cast<FT_Int>(contours.size()), &outline), 0);
  int i = 0;
  int k = 0;
  for (const Contour& c : contours) {
    auto put = [&](FloatPoint p, char tag) {
      outline.points[i].x = std::lround(p.x * 64);
      outline.points[i].y = std::lround((kSize - p.y) * 64);
      outline.tags[i] = tag;
      ++i;
    };
    put(c.start, FT_CURVE_TAG_ON);
    for (size_t j = 0; j < c.cubics.size(); ++j) put(c.cubics[j], j % 3 == 2 ? FT_CURVE_TAG_ON : FT_CURVE_TAG_CUBIC);
    // The last point repeats the start: drop it so the contour closes on it.
    outline.contours[k++] = static_cast<short>(i - 2);
    --i;
  }
  outline.n_points = static_cast<short>(i);
  outline.flags = (outline.flags & FT_OUTLINE_OWNER) | (evenOdd ? FT_OUTLINE_EVEN_ODD_FILL : 0);
  std::vector<uint8_t> pixels(kSize * kSize, 0);
  FT_Bitmap bitmap;
  std::memset(&bitmap, 0, sizeof bitmap);
  bitmap.rows = kSize;
  bitmap.width = kSize;
  bitmap.pitch = kSize;
  bitmap.buffer = pixels.data();
  bitmap.num_grays = 256;
  bitmap.pixel_mode = FT_PIXEL_MODE_GRAY;
  EXPECT_EQ(FT_Outline_Get_Bitmap(library, &outline, &bitmap), 0);
  FT_Outline_Done(library, &outline);
  return pixels;
}

Path contoursPath(TransientHeap& heap, const std::vector<Contour>& contours) {
  Path path(heap);
  for (const Contour& c : contours) {
    path.append(c.start.x, c.start.y, kMoveTo);
    for (const FloatPoint& p : c.cubics) path.append(p.x, p.y, kCurve);
    path.append(0, 0, kClose);
  }
  return path;
}

// A circle of four cubics; `clockwise` picks the orientation.
Contour circle(float cx, float cy, float r, bool clockwise) {
  const float k = 0.5522848f * r;
  Contour c{{cx + r, cy}, {}};
  auto arc = [&](FloatPoint a, FloatPoint b, FloatPoint end) {
    c.cubics.push_back(a);
    c.cubics.push_back(b);
    c.cubics.push_back(end);
  };
  float s = clockwise ? 1.0f : -1.0f;
  arc({cx + r, cy + s * k}, {cx + k, cy + s * r}, {cx, cy + s * r});
  arc({cx - k, cy + s * r}, {cx - r, cy + s * k}, {cx - r, cy});
  arc({cx - r, cy - s * k}, {cx - k, cy - s * r}, {cx, cy - s * r});
  arc({cx + k, cy - s * r}, {cx + r, cy - s * k}, {cx + r, cy});
  return c;
}

using RasterFreetypeTest = RasterTest;

TEST_F(RasterFreetypeTest, CurvedOutlinesAgreeWithFreetype) {
  FT_Library library;
  ASSERT_EQ(FT_Init_FreeType(&library), 0);
  // Glyph-like outlines without overlapping contours: where contours overlap
  // FreeType sums the windings of a pixel before applying the rule, which is
  // not the exact area, so those are left to the exact-area tests.
  std::vector<std::vector<Contour>> shapes = {
      {circle(24, 24, 18.3f, true), circle(24.5f, 23.7f, 9.1f, false)},  // an "O"
      {circle(12.4f, 30.1f, 7.7f, true), circle(35.2f, 14.9f, 10.6f, false)},
  };
  // A wavy blob: a circle whose arc controls are pushed in and out.
  Contour wavy = circle(24, 24, 15, true);
  for (size_t j = 0; j < wavy.cubics.size(); ++j) {
    if (j % 3 == 2) continue;
    float dx = wavy.cubics[j].x - 24;
    float dy = wavy.cubics[j].y - 24;
    float f = j % 2 == 0 ? 1.35f : 0.7f;
    wavy.cubics[j] = {24 + dx * f, 24 + dy * f};
  }
  shapes.push_back({wavy});
  // Both renderers see the same points on the 1/64 pixel grid.
  for (auto& shape : shapes) {
    for (Contour& c : shape) {
      auto snap = [](FloatPoint& p) {
        p.x = std::round(p.x * 64) / 64;
        p.y = std::round(p.y * 64) / 64;
      };
      snap(c.start);
      for (FloatPoint& p : c.cubics) snap(p);
    }
  }
  // Tolerance: FreeType flattens cubics into chords that may lie about a
  // tenth of a pixel inside a convex curve (on a circle of radius 18 it
  // gives 36 where the exact area is about 0.24, 61), while this renderer
  // keeps within a hundredth of a pixel; so a pixel on a curve may differ by
  // up to 48 levels, and the mean over the image stays within one level.
  constexpr int kMaxDifference = 48;
  constexpr double kMaxMeanDifference = 1.0;
  for (size_t s = 0; s < shapes.size(); ++s) {
    for (bool evenOdd : {false, true}) {
      SCOPED_TRACE("shape " + std::to_string(s) + (evenOdd ? " even-odd" : " non-zero"));
      std::vector<uint8_t> want = freetypeCoverage(library, shapes[s], evenOdd);
      Path path = contoursPath(heap, shapes[s]);
      Rasterizer r(heap, path, RasterBounds{0, 0, kSize, kSize, 0, kSize}, Matrix{}, evenOdd);
      int worst = 0;
      double total = 0;
      for (int y = 0; y < kSize; ++y) {
        r.scanRow(y);
        for (int x = 0; x < kSize; ++x) {
          int got = Rasterizer::coverageByte(r.coverage(x));
          int diff = std::abs(got - want[static_cast<size_t>(y * kSize + x)]);
          worst = std::max(worst, diff);
          total += diff;
        }
      }
      EXPECT_LE(worst, kMaxDifference);
      EXPECT_LE(total / (kSize * kSize), kMaxMeanDifference);
    }
  }
  FT_Done_FreeType(library);
}

// Straight outlines on the 1/64 pixel grid: no flattening on either side, so
// the two agree to within rounding.
TEST_F(RasterFreetypeTest, PolygonsAgreeWithFreetype) {
  FT_Library library;
  ASSERT_EQ(FT_Init_FreeType(&library), 0);
  std::mt19937 random(99);
  std::uniform_int_distribution<int> coordinate(2 * 64, (kSize - 2) * 64);
  for (int n = 0; n < 12; ++n) {
    // A star-shaped simple polygon around the centre: angles in order.
    Contour c{{0, 0}, {}};
    std::vector<FloatPoint> ring;
    int corners = 5 + n % 6;
    for (int i = 0; i < corners; ++i) {
      double angle = 2 * M_PI * (i + 0.3 * (random() % 3)) / corners;
      double radius = (coordinate(random) / 64.0) / 2.2;
      ring.push_back({static_cast<float>(std::round((24 + radius * std::cos(angle)) * 64) / 64),
                      static_cast<float>(std::round((24 + radius * std::sin(angle)) * 64) / 64)});
    }
    c.start = ring[0];
    // Lines written as degenerate cubics (controls on the end points).
    for (size_t i = 1; i <= ring.size(); ++i) {
      FloatPoint a = ring[i - 1];
      FloatPoint b = ring[i % ring.size()];
      c.cubics.push_back(a);
      c.cubics.push_back(b);
      c.cubics.push_back(b);
    }
    std::vector<Contour> shape = {c};
    std::vector<uint8_t> want = freetypeCoverage(library, shape, false);
    Path path = contoursPath(heap, shape);
    Rasterizer r(heap, path, RasterBounds{0, 0, kSize, kSize, 0, kSize}, Matrix{}, false);
    for (int y = 0; y < kSize; ++y) {
      r.scanRow(y);
      for (int x = 0; x < kSize; ++x) {
        ASSERT_NEAR(Rasterizer::coverageByte(r.coverage(x)), want[static_cast<size_t>(y * kSize + x)], 2)
            << "polygon " << n << " at " << x << "," << y;
      }
    }
  }
  FT_Done_FreeType(library);
}

}  // namespace
}  // namespace quorrin::imaging

#endif  // BOOKENGINE_HAVE_FREETYPE
