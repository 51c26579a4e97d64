/*
 * Checks the coverage, bounds, LCD filters, monochrome packing and refusals of the glyph
 * rasterizer. Most tests go through a helper that feeds closed polygons as 16.16 segments in the
 * order reset, moves and lines, finish, bounds, render, and keeps the bytes for reading by device
 * coordinates. Expected values are small hand-worked numbers or the exact area of the shape
 * clipped to a pixel. Errors arrive in the status word handed over at init, which the helper does
 * not clear between fills.
 */
#include "fontscaler/glyph_rasterizer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace mtext::cts {
namespace {

struct Pt {
  double x, y;
};
using Polygon = std::vector<Pt>;

class Rasterizer {
 public:
  // The rasterizer reports later errors through this address, as fill() passes no status of its
  // own; status therefore has to live as long as r.
  Rasterizer() { r.init(mallocClientMemory(), &status); }
  ~Rasterizer() { r.destroy(); }

  // Each polygon needs at least one point, because p[0] is read unconditionally. An empty list is
  // allowed and gives a bitmap of no bytes.
  void fill(const std::vector<Polygon>& polygons) {
    r.reset(true);
    for (const Polygon& p : polygons) {
      // Rounds to the nearest 16.16 value: 0.25 becomes 16384.
      auto fx = [](double v) { return int32_t(std::lround(v * 65536)); };
      PathSegment s{};
      s.kind = PathSegment::kMove;
      s.x1 = fx(p[0].x);
      s.y1 = fx(p[0].y);
      r.moveTo(s);
      // Runs one index past the end so that the modulo returns to point 0 and closes the contour:
      // a square gets lines to points 1, 2, 3 and 0.
      for (size_t i = 1; i <= p.size(); ++i) {
        const Pt& q = p[i % p.size()];
        s.kind = PathSegment::kLine;
        s.x1 = fx(q.x);
        s.y1 = fx(q.y);
        r.lineTo(s);
      }
    }
    r.finish();
    r.bitmapBounds(1, 0, &x0, &y0, &x1, &y1);
    // 0xEE marks bytes that render() has not written, which tells an untouched buffer from one
    // cleared to zero.
    pixels.assign(size_t(r.bitmapSize()), 0xEE);
    bitmap.buffer = pixels.data();
    bitmap.capacity = int32_t(pixels.size());
    bitmap.width = x1 - x0;
    bitmap.height = y1 - y0;
    bitmap.bytesPerRow = bitmap.width;
    r.render(&bitmap);
  }
  // Takes device coordinates inside the bounds and does no range check. With x0 = 2, y0 = 1 and a
  // width of 4, at(3, 2) reads byte 1 * 4 + 1 = 5.
  uint8_t at(int32_t x, int32_t y) const { return pixels[size_t(y - y0) * size_t(x1 - x0) + size_t(x - x0)]; }

  int32_t status = 0;
  GlyphRasterizer r;
  int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  std::vector<uint8_t> pixels;
  GlyphBitmap bitmap;
};

Polygon square(double a, double b, bool clockwise = false) {
  Polygon p{{a, a}, {b, a}, {b, b}, {a, b}};
  if (clockwise) std::reverse(p.begin(), p.end());
  return p;
}

TEST(GlyphRasterizer, CoverageOfSimpleSquares) {
  Rasterizer t;
  t.fill({});
  EXPECT_EQ(t.x1 - t.x0, 0);
  EXPECT_EQ(t.r.bitmapSize(), 0);
  // The square covers 0.5 * 0.5 = 0.25 of one pixel, 0x4000 in 16.16, which is byte 64.
  t.fill({square(0.25, 0.75)});
  ASSERT_EQ(t.pixels.size(), 1u);
  EXPECT_EQ(t.pixels[0], 64);
  t.fill({square(0, 1)});
  EXPECT_EQ(t.pixels[0], 255);
  t.fill({{{0, 0}, {0.5, 0}, {0.5, 1}, {0, 1}}});
  EXPECT_EQ(t.pixels[0], 128);
  // Same direction overlaps count once; opposite directions cancel.
  t.fill({square(0, 2), square(1, 3)});
  EXPECT_EQ(t.at(1, 1), 255);
  t.fill({square(0, 2), square(1, 3, true)});
  EXPECT_EQ(t.at(1, 1), 0);
  EXPECT_EQ(t.at(0, 0), 255);
  EXPECT_EQ(t.status, 0);
}

// The argument is an area in 16.16, with 0x10000 for a whole pixel; values at or just above that
// have to stay at 255.
TEST(GlyphRasterizer, CoverageByteNeverWraps) {
  EXPECT_EQ(coverageByte(0), 0);
  EXPECT_EQ(coverageByte(0x4000), 64);
  EXPECT_EQ(coverageByte(0x8000), 128);
  EXPECT_EQ(coverageByte(0x10000), 255);
  EXPECT_EQ(coverageByte(0x10100), 255);  // the byte formula alone gives 0 here
}

// Area of a polygon clipped to the unit pixel at (px, py), for the
// brute-force reference (Sutherland–Hodgman, then the shoelace formula).
double clippedArea(const Polygon& polygon, double px, double py) {
  Polygon p = polygon;
  // Keeps the part of p on the inner side of one line. An edge coming in adds its crossing and
  // then its end point, an edge going out adds the crossing only, so the points stay in order.
  // cross runs only when the ends lie on different sides, which keeps its divisor from being zero.
  auto clip = [&](auto inside, auto cross) {
    Polygon out;
    for (size_t i = 0; i < p.size(); ++i) {
      Pt a = p[i], b = p[(i + 1) % p.size()];
      if (inside(b)) {
        if (!inside(a)) out.push_back(cross(a, b));
        out.push_back(b);
      } else if (inside(a)) {
        out.push_back(cross(a, b));
      }
    }
    p = out;
  };
  // The edge from (0, 0) to (4, 2) crosses x = 1 at y = 0 + 2 * 1 / 4 = 0.5. The fixed coordinate
  // is set to the line itself, so rounding cannot move it.
  auto atX = [](double x) { return [x](Pt a, Pt b) { return Pt{x, a.y + (b.y - a.y) * (x - a.x) / (b.x - a.x)}; }; };
  auto atY = [](double y) { return [y](Pt a, Pt b) { return Pt{a.x + (b.x - a.x) * (y - a.y) / (b.y - a.y), y}; }; };
  // If the polygon misses the pixel, p becomes empty, the remaining loops run zero times and the
  // area is 0.
  clip([&](Pt q) { return q.x >= px; }, atX(px));
  clip([&](Pt q) { return q.x <= px + 1; }, atX(px + 1));
  clip([&](Pt q) { return q.y >= py; }, atY(py));
  clip([&](Pt q) { return q.y <= py + 1; }, atY(py + 1));
  double area = 0;
  for (size_t i = 0; i < p.size(); ++i) {
    const Pt& a = p[i];
    const Pt& b = p[(i + 1) % p.size()];
    area += a.x * b.y - b.x * a.y;
  }
  // The sign of the sum follows the polygon's direction. Dropping it makes both directions equal,
  // so a caller has to subtract holes itself.
  return std::fabs(area) / 2;
}

TEST(GlyphRasterizer, EqualsExactAreaOfConvexShapes) {
  // The fixed seed repeats the same triangles on each run with a given standard library.
  std::mt19937 random(12345);
  std::uniform_real_distribution<double> coordinate(0.0, 9.0);
  std::vector<Polygon> shapes = {
      {{0.3, 0.2}, {7.7, 1.1}, {2.2, 6.9}},                         // triangle
      {{1, 1}, {6.5, 1}, {6.5, 1.5}, {1, 1.5}},                     // thin bar
      {{4, 0.1}, {8.3, 4.2}, {4.4, 8.8}, {0.2, 4.6}},               // diamond
  };
  Polygon circle;
  for (int i = 0; i < 40; ++i) {
    double a = 2 * M_PI * i / 40;
    circle.push_back({5 + 4.3 * std::cos(a), 5 + 4.3 * std::sin(a)});
  }
  shapes.push_back(circle);
  for (int n = 0; n < 5; ++n) {
    // Random triangles, either direction.
    shapes.push_back({{coordinate(random), coordinate(random)},
                      {coordinate(random), coordinate(random)},
                      {coordinate(random), coordinate(random)}});
  }
  Rasterizer t;
  for (size_t k = 0; k < shapes.size(); ++k) {
    SCOPED_TRACE(k);
    t.fill({shapes[k]});
    for (int32_t y = t.y0; y < t.y1; ++y) {
      for (int32_t x = t.x0; x < t.x1; ++x) {
        // Both sides are compared as bytes: an area of 0.5 becomes 32768 and then 128.
        uint8_t want = coverageByte(std::llround(clippedArea(shapes[k], x, y) * 65536));
        ASSERT_EQ(t.at(x, y), want) << x << "," << y;
      }
    }
  }
}

// Rows wider than a few hundred pixels, with long stretches between their
// edges: the coverage there is the sum carried from the left, inside a
// frame's border as in its hole, and rows taller than one band of cells
// start each band afresh.
TEST(GlyphRasterizer, WideRowsCarryTheirCoverageBetweenEdges) {
  struct Case {
    const char* what;
    Polygon outer;
    Polygon hole;  // of the opposite direction, inside the outer one
  };
  const Case cases[] = {
      {"triangle taller than a band", {{0.3, 0.2}, {2100.6, 3.3}, {7.5, 45.7}}, {}},
      {"frame",
       {{0.5, 0.25}, {1500.5, 0.75}, {1499.2, 9.6}, {1.1, 9.1}},
       {{29.4, 7.0}, {1400.1, 7.4}, {1400.7, 2.6}, {30.3, 2.2}}},
  };
  Rasterizer t;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<Polygon> polygons{c.outer};
    if (!c.hole.empty()) polygons.push_back(c.hole);
    t.fill(polygons);
    ASSERT_EQ(t.status, 0);
    for (int32_t y = t.y0; y < t.y1; ++y) {
      for (int32_t x = t.x0; x < t.x1; ++x) {
        // Both areas are unsigned, so the subtraction is right only because the hole lies wholly
        // inside the outer shape.
        const double area = clippedArea(c.outer, x, y) - (c.hole.empty() ? 0 : clippedArea(c.hole, x, y));
        ASSERT_NEAR(t.at(x, y), coverageByte(std::llround(area * 65536)), 1) << x << "," << y;
      }
    }
  }
}

TEST(GlyphRasterizer, LcdBoundsAndMonochromePacking) {
  Rasterizer t;
  t.fill({{{0, 0}, {32, 0}, {32, 1}, {0, 1}}});
  int32_t x0, y0, x1, y1;
  // The expected edges are multiples of 3. 32 + 2 rounds up to 36 and 32 + 1 is already 33, which
  // matches the reach of filterLcd5 (two samples) and filterLcd3 (one) in the filter test below.
  t.r.bitmapBounds(2, 0, &x0, &y0, &x1, &y1);
  EXPECT_EQ(x0, -3);
  EXPECT_EQ(x1, 36);
  t.fill({{{0, 0}, {32, 0}, {32, 1}, {0, 1}}});
  t.r.bitmapBounds(2, 8, &x0, &y0, &x1, &y1);
  EXPECT_EQ(x0, -3);
  EXPECT_EQ(x1, 33);

  t.fill({{{0, 0}, {10, 0}, {10, 2}, {0, 2}}});
  t.pixels[3] = 100;  // below the threshold
  toMonochrome(128, &t.bitmap);
  EXPECT_EQ(t.bitmap.bytesPerRow, 2);
  // The first pixel goes to the highest bit: with pixel 3 off, 1110 1111 is 0xEF, and pixels 8 and
  // 9 give 1100 0000. Packing is done in place, so the second row moves from byte 10 to byte 2.
  EXPECT_EQ(t.pixels[0], 0xEF);
  EXPECT_EQ(t.pixels[1], 0xC0);
  EXPECT_EQ(t.pixels[2], 0xFF);
  EXPECT_EQ(t.pixels[3], 0xC0);
}

TEST(GlyphRasterizer, LcdFilters) {
  uint8_t row[9] = {0, 0, 0, 0, 255, 0, 0, 0, 0};
  GlyphBitmap b;
  b.buffer = row;
  b.width = 9;
  b.height = 1;
  b.bytesPerRow = 9;
  GlyphRasterizer::filterLcd5(&b);
  // The filter spreads one sample over five and keeps its total: 7 + 78 + 85 + 78 + 7 = 255.
  const uint8_t five[9] = {0, 0, 7, 78, 85, 78, 7, 0, 0};
  for (int i = 0; i < 9; ++i) EXPECT_EQ(row[i], five[i]) << i;
  uint8_t row3[5] = {0, 0, 255, 0, 0};
  b.buffer = row3;
  b.width = 5;
  GlyphRasterizer::filterLcd3(&b);
  const uint8_t three[5] = {0, 85, 85, 85, 0};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(row3[i], three[i]) << i;
}

TEST(GlyphRasterizer, OverlyComplexRowsAreRefused) {
  // 1100 thin slivers in one row: 2200 edges active at once.
  std::vector<Polygon> slivers;
  // At a pitch of 0.01 all slivers fit into 11 pixels, so it is the number of edges that is
  // refused, not the bitmap's size.
  for (int i = 0; i < 1100; ++i) slivers.push_back({{i * 0.01, 0}, {i * 0.01 + 0.005, 0}, {i * 0.01 + 0.005, 1}, {i * 0.01, 1}});
  Rasterizer t;
  t.fill(slivers);
  EXPECT_EQ(t.status, 0x03002F0F);
}

TEST(GlyphRasterizer, OversizedBitmapsAreRefusedBeforeRendering) {
  struct Case {
    double side;
    int32_t status;
  };
  // 4096 pixels square fit 2^24 pixels; one pixel more does not; a
  // 20000-pixel square (400 MB) is refused at once.
  for (const Case c : {Case{4096, 0}, Case{4096.5, 0x03012F0F}, Case{20000, 0x03012F0F}}) {
    SCOPED_TRACE(c.side);
    int32_t status = 0;
    GlyphRasterizer r;
    r.init(mallocClientMemory(), &status);
    r.reset(false);
    PathSegment s{};
    const Polygon p = square(0, c.side);
    // The largest side still fits: 20000 * 65536 is about 1.31e9, below 2^31.
    s.x1 = int32_t(p[0].x * 65536);
    s.y1 = int32_t(p[0].y * 65536);
    r.moveTo(s);
    for (size_t i = 1; i <= p.size(); ++i) {
      s.x1 = int32_t(p[i % p.size()].x * 65536);
      s.y1 = int32_t(p[i % p.size()].y * 65536);
      r.lineTo(s);
    }
    r.finish();
    EXPECT_EQ(status, c.status);
    // A refused path reports size 0, so a caller that allocates by bitmapSize() asks for nothing.
    EXPECT_EQ(r.bitmapSize(), c.status == 0 ? int64_t{4096} * 4096 : 0);
    r.destroy();
  }
}

TEST(GlyphRasterizer, OverfullRowIsRefusedBeforeAnyRowIsWritten) {
  // A square in rows 0-2, then 1100 thin slivers (2200 edges) in row 5.
  std::vector<Polygon> shapes = {square(0, 3)};
  for (int i = 0; i < 1100; ++i) {
    shapes.push_back({{i * 0.01, 5}, {i * 0.01 + 0.005, 5}, {i * 0.01 + 0.005, 6}, {i * 0.01, 6}});
  }
  Rasterizer t;
  t.fill(shapes);
  EXPECT_EQ(t.status, 0x03002F0F);
  // The square's rows come before the overfull one, so a renderer that checked row by row would
  // already have overwritten some of the 0xEE bytes.
  EXPECT_TRUE(std::all_of(t.pixels.begin(), t.pixels.end(), [](uint8_t v) { return v == 0xEE; }));
}

TEST(GlyphRasterizer, SmallBufferIsRefused) {
  Rasterizer t;
  t.fill({square(0, 3)});
  // The 3 by 3 bitmap needs 9 bytes. fill() has rendered it once with enough room; the second
  // render() is offered only 4.
  t.bitmap.capacity = 4;
  t.r.render(&t.bitmap);
  EXPECT_EQ(t.status, 0x02D22F0F);
}

}  // namespace
}  // namespace mtext::cts
