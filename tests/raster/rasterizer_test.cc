#include "raster/rasterizer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "raster/path_fill_source.h"
#include "raster/raster_pipeline.h"
#include "raster/row_sums_internal.h"
#include "raster_test_support.h"
#include "runtime/cooperative_scheduler.h"
#include "runtime/cooperative_thread.h"

namespace quorrin::imaging {
namespace {

using RasterRasterizerTest = RasterTest;

// The exact covered area of pixel (px, py) by vertical decomposition: the
// pixel's x range is cut at every vertex, every crossing of two edges and
// every crossing of an edge with the pixel's top or bottom; inside each slab
// the edges keep their vertical order, so the covered height is linear in x
// and its value at the slab's middle times the slab's width is exact. The
// winding counts edges below a point, each by its x direction.
struct Seg {
  Pt a;
  Pt b;
};

// The same from the outline's segments (those that pass the pixel's columns
// are enough).
double exactPixelArea(const std::vector<Seg>& segs, bool evenOdd, int px, int py) {
  const double x0 = px;
  const double x1 = px + 1;
  std::vector<double> xs = {x0, x1};
  auto addX = [&](double x) {
    if (x > x0 && x < x1) xs.push_back(x);
  };
  for (const Seg& s : segs) {
    addX(s.a.x);
    for (double yLine : {double(py), double(py + 1)}) {
      if ((s.a.y - yLine) * (s.b.y - yLine) < 0) addX(s.a.x + (s.b.x - s.a.x) * (yLine - s.a.y) / (s.b.y - s.a.y));
    }
  }
  // Only two segments that pass through the pixel can cross inside it.
  std::vector<const Seg*> through;
  for (const Seg& s : segs) {
    double low = 0;
    double high = 1;
    if (s.a.x != s.b.x) {
      const double t0 = (x0 - s.a.x) / (s.b.x - s.a.x);
      const double t1 = (x1 - s.a.x) / (s.b.x - s.a.x);
      low = std::max(low, std::min(t0, t1));
      high = std::min(high, std::max(t0, t1));
    }
    const double ya = s.a.y + (s.b.y - s.a.y) * low;
    const double yb = s.a.y + (s.b.y - s.a.y) * high;
    constexpr double kMargin = 1e-9;
    if (low <= high + kMargin && std::max(ya, yb) >= py - kMargin && std::min(ya, yb) <= py + 1 + kMargin) {
      through.push_back(&s);
    }
  }
  for (size_t i = 0; i < through.size(); ++i) {
    for (size_t j = i + 1; j < through.size(); ++j) {
      const Seg& p = *through[i];
      const Seg& q = *through[j];
      double d = (p.b.x - p.a.x) * (q.b.y - q.a.y) - (p.b.y - p.a.y) * (q.b.x - q.a.x);
      if (d == 0) continue;
      double t = ((q.a.x - p.a.x) * (q.b.y - q.a.y) - (q.a.y - p.a.y) * (q.b.x - q.a.x)) / d;
      double u = ((q.a.x - p.a.x) * (p.b.y - p.a.y) - (q.a.y - p.a.y) * (p.b.x - p.a.x)) / d;
      // Only a crossing inside the pixel's rows changes the order there.
      if (t > 0 && t < 1 && u > 0 && u < 1 && std::fabs(p.a.y + t * (p.b.y - p.a.y) - (py + 0.5)) < 0.5) {
        addX(p.a.x + t * (p.b.x - p.a.x));
      }
    }
  }
  std::sort(xs.begin(), xs.end());
  // Edges over the slab's middle: their y there, their x direction and
  // index, in y order. Kept from one slab to the next, where few edges come
  // or go or change places, and sorted again by insertion.
  struct Hit {
    double y;
    int direction;
    size_t seg;
  };
  std::vector<Hit> hits;
  std::vector<char> over(segs.size(), 0);
  double area = 0;
  for (size_t k = 0; k + 1 < xs.size(); ++k) {
    double xm = (xs[k] + xs[k + 1]) / 2;
    double w = xs[k + 1] - xs[k];
    if (w <= 0) continue;
    auto passes = [&](const Seg& s) { return (s.a.x < xm) != (s.b.x < xm); };
    auto yAt = [&](const Seg& s) { return s.a.y + (s.b.y - s.a.y) * (xm - s.a.x) / (s.b.x - s.a.x); };
    // (Through raw pointers: the loops run often, unoptimised in the
    // sanitizer build.)
    const Seg* seg = segs.data();
    char* isOver = over.data();
    size_t kept = 0;
    for (size_t i = 0; i < hits.size(); ++i) {
      Hit* h = hits.data() + i;
      isOver[h->seg] = passes(seg[h->seg]);
      if (isOver[h->seg]) hits.data()[kept++] = Hit{yAt(seg[h->seg]), h->direction, h->seg};
    }
    hits.resize(kept);
    for (size_t i = 0; i < segs.size(); ++i) {
      if (isOver[i] || !passes(seg[i])) continue;
      isOver[i] = 1;
      hits.push_back(Hit{yAt(seg[i]), seg[i].b.x > seg[i].a.x ? 1 : -1, i});
    }
    Hit* sorted = hits.data();
    for (size_t i = 1; i < hits.size(); ++i) {
      for (size_t j = i; j > 0 && sorted[j].y < sorted[j - 1].y; --j) std::swap(sorted[j], sorted[j - 1]);
    }
    int winding = 0;
    double covered = 0;
    double from = -1e300;
    for (const Hit& hit : hits) {
      bool inside = evenOdd ? (winding & 1) != 0 : winding != 0;
      if (inside) covered += std::max(0.0, std::min(hit.y, py + 1.0) - std::max(from, double(py)));
      winding += hit.direction;
      from = hit.y;
    }
    area += covered * w;
  }
  return area;
}

std::vector<Seg> outlineSegments(const std::vector<std::vector<Pt>>& contours) {
  std::vector<Seg> segs;
  for (const auto& c : contours) {
    for (size_t i = 0; i < c.size(); ++i) segs.push_back({c[i], c[(i + 1) % c.size()]});
  }
  return segs;
}

double exactPixelArea(const std::vector<std::vector<Pt>>& contours, bool evenOdd, int px, int py) {
  return exactPixelArea(outlineSegments(contours), evenOdd, px, py);
}

// The segments that pass each of the columns 0..width-1 (the others leave
// its area alone), so that the exact area of a pixel of a large outline
// looks at a few of them.
std::vector<std::vector<Seg>> segmentsByColumn(const std::vector<std::vector<Pt>>& contours, int width) {
  std::vector<std::vector<Seg>> columns(static_cast<size_t>(width));
  for (const Seg& s : outlineSegments(contours)) {
    for (int x = 0; x < width; ++x) {
      if (std::max(s.a.x, s.b.x) > x && std::min(s.a.x, s.b.x) < x + 1) columns[size_t(x)].push_back(s);
    }
  }
  return columns;
}

// Scans the polygon (points rounded to single precision, as the path keeps
// them) over 16 × 16 pixels with both rules, each row once and then row 3
// again backwards, and compares every pixel with the exact area.
void expectExactCoverage(TransientHeap& heap, std::vector<std::vector<Pt>> contours, const std::string& label) {
  for (auto& c : contours)
    for (Pt& p : c) p = {double(float(p.x)), double(float(p.y))};
  Path path = polygonPath(heap, contours);
  const std::vector<std::vector<Seg>> columns = segmentsByColumn(contours, 16);
  for (bool evenOdd : {false, true}) {
    Rasterizer r(heap, path, RasterBounds{0, 0, 16, 16, 0, 16}, Matrix{}, evenOdd);
    for (int y : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 3}) {
      r.scanRow(y);
      for (int x = 0; x < 16; ++x) {
        ASSERT_NEAR(r.coverage(x), exactPixelArea(columns[size_t(x)], evenOdd, x, y), 1.0 / 255)
            << label << " rule " << evenOdd << " at " << x << "," << y;
      }
    }
  }
}

TEST_F(RasterRasterizerTest, RectangleRuns) {
  Path rect = polygonPath(heap, {{{10.25, 0}, {20.75, 0}, {20.75, 4}, {10.25, 4}}});
  Rasterizer r(heap, rect, RasterBounds{0, 0, 40, 10, 0, 40}, Matrix{}, false);
  r.scanRow(1);
  const std::vector<std::pair<int32_t, int32_t>> want = {{10, 0}, {11, 2}, {20, 1}, {21, 2}, {INT32_MAX, 0}};
  std::vector<std::pair<int32_t, int32_t>> got;
  for (const CoverageRun& run : r.runs()) got.push_back({run.end, run.kind});
  EXPECT_EQ(got, want);
  EXPECT_FLOAT_EQ(r.coverage(10), 0.75f);
  EXPECT_FLOAT_EQ(r.coverage(20), 0.75f);
  EXPECT_EQ(r.bounds(), (IntRect{10, 0, 21, 4}));

  Path half = polygonPath(heap, {{{10, 0.5}, {20, 0.5}, {20, 4}, {10, 4}}});
  Rasterizer h(heap, half, RasterBounds{0, 0, 40, 10, 0, 40}, Matrix{}, false);
  h.scanRow(0);
  ASSERT_EQ(h.runs().size(), 3u);
  EXPECT_EQ(h.runs()[1].end, 20);
  EXPECT_EQ(h.runs()[1].kind, kCoveragePartial);
  EXPECT_FLOAT_EQ(h.coverage(15), 0.5f);
  EXPECT_EQ(Rasterizer::coverageByte(h.coverage(15)), 128);
  h.scanRow(1);
  EXPECT_EQ(h.runs()[1].kind, kCoverageFull);
}

TEST_F(RasterRasterizerTest, SidesCutIntoManyPiecesInARowKeepFullAndEmptyColumnsExact) {
  // A rectangle over columns 3.25..20.5 whose left or right side zigzags
  // through row 1 in n pieces (a dense polyline's): the columns between the
  // sides stay exactly full and those past the shape exactly empty, however
  // many pieces the side's height is cut into.
  for (const int n : {1, 40, 100, 1000}) {
    for (const bool right : {false, true}) {
      std::vector<Pt> side;  // top to bottom
      const double x = right ? 20.5 : 3.25;
      side.push_back({x, 0});
      for (int k = 0; k <= n; ++k) side.push_back({x + (k % 2 == 0 ? 0.0 : (right ? -0.25 : 0.25)), 1 + k / double(n)});
      side.push_back({x, 4});
      std::vector<Pt> contour = {{right ? 3.25 : 20.5, 4}, {right ? 3.25 : 20.5, 0}};
      if (right) std::reverse(side.begin(), side.end());
      contour.insert(right ? contour.begin() + 1 : contour.end(), side.begin(), side.end());
      Path path = polygonPath(heap, {contour});
      Rasterizer r(heap, path, RasterBounds{0, 0, 40, 10, 0, 40}, Matrix{}, false);
      r.scanRow(1);
      const std::vector<std::pair<int32_t, int32_t>> want = {
          {3, kCoverageEmpty}, {4, kCoveragePartial}, {20, kCoverageFull}, {21, kCoveragePartial}, {INT32_MAX, 0}};
      std::vector<std::pair<int32_t, int32_t>> got;
      for (const CoverageRun& run : r.runs()) got.push_back({run.end, run.kind});
      EXPECT_EQ(got, want) << n << " pieces, " << (right ? "right" : "left") << " side";
      EXPECT_EQ(r.coverage(10), 1.0f) << n << " pieces";
      EXPECT_EQ(r.coverage(30), 0.0f) << n << " pieces";
    }
  }
}

TEST_F(RasterRasterizerTest, CoverageBytesAreTheRoundedCoverage) {
  // Every byte a row writes is coverageByte of its column's coverage: on
  // random, often self-intersecting polygons under both rules, reaching
  // past the columns on both sides, in a narrow row and in a wide one.
  std::mt19937 random(4242);
  for (const int32_t width : {24, 600}) {
    std::uniform_real_distribution<double> x(-4, width + 4);
    std::uniform_real_distribution<double> y(-2, 14);
    for (int round = 0; round < 20; ++round) {
      std::vector<std::vector<Pt>> contours(1 + random() % 2);
      for (auto& c : contours) {
        const size_t n = 3 + random() % 6;
        for (size_t i = 0; i < n; ++i) c.push_back({x(random), y(random)});
      }
      Path path = polygonPath(heap, contours);
      for (bool evenOdd : {false, true}) {
        Rasterizer r(heap, path, RasterBounds{0, 0, width, 12, 0, width}, Matrix{}, evenOdd);
        std::vector<uint8_t> bytes(static_cast<size_t>(width));
        for (int32_t row = 0; row < 12; ++row) {
          r.scanRow(row);
          r.writeCoverageBytes(0, width, bytes.data());
          for (int32_t column = 0; column < width; ++column) {
            ASSERT_EQ(bytes[static_cast<size_t>(column)], Rasterizer::coverageByte(r.coverage(column)))
                << "width " << width << " round " << round << " rule " << evenOdd << " at " << column << "," << row;
          }
        }
      }
    }
  }
}

TEST(RasterRowSums, VectorAndScalarSumsGiveTheSameBitsAndStayInTheirColumns) {
  // Runs of cells of every length around the vector width (groups of four,
  // two at a time) and beyond: cells that step the sum in and out of 0..1,
  // far past both ends, cancel exactly and leave a residue.
  // Both ways give the same bytes, coverage and final sum, each column's
  // sum being the exact running sum of the cells; they write only their n
  // columns, and give the same bytes without the coverage.
  const auto full = static_cast<int64_t>(rowsums::kFullCell);
  std::mt19937 random(77);
  std::uniform_int_distribution<int64_t> step(-3 * full / 2, 3 * full / 2);
  for (int32_t n = 0; n <= 20; ++n) {
    for (int round = 0; round < 40; ++round) {
      std::vector<uint32_t> cells(static_cast<size_t>(n));
      for (uint32_t& c : cells) {
        const int kind = static_cast<int>(random() % 6);
        const int64_t value = kind == 0   ? 0
                              : kind == 1 ? full / 4 * (static_cast<int64_t>(random() % 9) - 4)
                              : kind == 2 ? 3 * step(random)
                                          : step(random) / kind;
        c = static_cast<uint32_t>(value);
      }
      const uint32_t start = round % 3 == 0 ? 0 : round % 3 == 1 ? static_cast<uint32_t>(-full / 2) : full / 2;
      constexpr size_t kGuard = 8;
      std::vector<uint8_t> bytes[2];
      std::vector<float> coverage[2];
      uint32_t sum[2];
      for (int vector = 0; vector < 2; ++vector) {
        bytes[vector].assign(static_cast<size_t>(n) + kGuard, 0xA5);
        coverage[vector].assign(static_cast<size_t>(n) + kGuard, -7.0f);
        sum[vector] =
            rowsums::sumRowCells(cells.data(), n, start, bytes[vector].data(), coverage[vector].data(), vector == 1);
        std::vector<uint8_t> alone(static_cast<size_t>(n) + kGuard, 0x5A);
        ASSERT_EQ(rowsums::sumRowCells(cells.data(), n, start, alone.data(), nullptr, vector == 1), sum[vector])
            << "n " << n << " round " << round;
        for (size_t i = 0; i < alone.size(); ++i) {
          ASSERT_EQ(alone[i], i < static_cast<size_t>(n) ? bytes[vector][i] : 0x5A) << "n " << n << " at " << i;
        }
      }
      ASSERT_EQ(bytes[0], bytes[1]) << "n " << n << " round " << round;
      ASSERT_EQ(std::memcmp(coverage[0].data(), coverage[1].data(), coverage[0].size() * sizeof(float)), 0)
          << "n " << n << " round " << round;
      ASSERT_EQ(sum[0], sum[1]) << "n " << n << " round " << round;
      // Each column: its coverage is the running sum in full units, rounded
      // to single precision, and its byte 255 times that sum rounded and
      // clamped.
      uint32_t plain = start;
      for (int32_t i = 0; i < n; ++i) {
        plain += cells[static_cast<size_t>(i)];
        const auto c = static_cast<size_t>(i);
        const double exact = static_cast<int32_t>(plain) / rowsums::kFullCell;
        ASSERT_NEAR(coverage[1][c], exact, std::abs(exact) * std::numeric_limits<float>::epsilon())
            << "n " << n << " at " << i;
        const double level = std::floor(exact * 255 + 0.5);
        ASSERT_EQ(bytes[1][c], static_cast<uint8_t>(std::clamp(level, 0.0, 255.0))) << "n " << n << " at " << i;
      }
      EXPECT_EQ(sum[1], plain) << "n " << n << " round " << round;
      for (size_t i = static_cast<size_t>(n); i < bytes[1].size(); ++i) {
        ASSERT_EQ(bytes[1][i], 0xA5) << "n " << n << " past the cells at " << i;
        ASSERT_EQ(coverage[1][i], -7.0f) << "n " << n << " past the cells at " << i;
      }
    }
  }
  // Sums that pass 32 bits on the way (many edges of one direction in a few
  // columns) wrap and come back, both ways.
  const auto big = static_cast<uint32_t>(100 * full);
  const uint32_t cells[] = {big, big, 0U - big, 0U - big + static_cast<uint32_t>(full / 2)};
  for (const bool vector : {false, true}) {
    uint8_t bytes[4];
    float coverage[4];
    EXPECT_EQ(rowsums::sumRowCells(cells, 4, 0, bytes, coverage, vector), static_cast<uint32_t>(full / 2));
    EXPECT_EQ(bytes[2], 255);
    EXPECT_EQ(bytes[3], 128);
    EXPECT_EQ(coverage[3], 0.5f);
  }
}

TEST_F(RasterRasterizerTest, ColumnsBetweenEdgesTakeTheSumOfTheSteps) {
  // The columns between the cells a row writes are finished in one step:
  // wide partial rows (a top edge inside the row), holes, crossing bars
  // whose bands cut a row in several, a star whose bands are too many to
  // keep apart, steps past the last column, and rows scanned again out of
  // order all keep the exact coverage, and every byte is the rounded
  // coverage of its column.
  // A star of 41 points whose edges all cross each other: rows cut into
  // hundreds of bands.
  std::vector<Pt> star;
  for (int i = 0; i < 41; ++i) {
    const double angle = 2 * M_PI * ((i * 20) % 41) / 41;
    star.push_back({12 + 11.5 * std::sin(angle), 4 - 3.75 * std::cos(angle)});
  }
  for (const double w : {40.0, 300.0}) {
    const std::vector<std::vector<std::vector<Pt>>> cases = {
        {{{2.5, 0.25}, {w - 3.5, 0.25}, {w - 3.5, 6}, {2.5, 6}}, {{10, 2.5}, {10, 4}, {w - 12, 4}, {w - 12, 2.5}}},
        {{{1, 0.5}, {w - 2, 5.5}, {w - 2, 6.25}, {1, 1.25}}, {{1, 5.5}, {w - 2, 0.5}, {w - 2, 1.25}, {1, 6.25}}},
        {{{w - 5.5, 0.75}, {w + 5, 0.75}, {w + 5, 2.5}, {w - 5.5, 2.5}}, {{3.25, 4.5}, {7.75, 4.5}, {6, 5.5}}},
        {star},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
      Path path = polygonPath(heap, cases[i]);
      const auto width = static_cast<int32_t>(w);
      for (bool evenOdd : {false, true}) {
        Rasterizer r(heap, path, RasterBounds{0, 0, width, 8, 0, width}, Matrix{}, evenOdd);
        std::vector<uint8_t> bytes(static_cast<size_t>(width));
        for (int32_t y : {0, 1, 2, 3, 4, 5, 6, 7, 5, 2}) {
          r.scanRow(y);
          r.writeCoverageBytes(0, width, bytes.data());
          for (int32_t x = 0; x < width; ++x) {
            ASSERT_NEAR(r.coverage(x), exactPixelArea(cases[i], evenOdd, x, y), 1e-5)
                << "width " << width << " case " << i << " rule " << evenOdd << " at " << x << "," << y;
            ASSERT_EQ(bytes[static_cast<size_t>(x)], Rasterizer::coverageByte(r.coverage(x)))
                << "width " << width << " case " << i << " rule " << evenOdd << " at " << x << "," << y;
          }
        }
      }
    }
  }
}

TEST_F(RasterRasterizerTest, CellsWrittenNextToWholeColumnsAreCleared) {
  // A block of rows keeps the cells its chains may write, and clears only
  // those: chains whose x extent ends on a whole column, and whose x at row
  // boundaries is found between vertices with rounding, write the column at
  // that end and the one past it. Shapes near the origin and moved far right
  // keep the exact coverage in every row of the block, and in rows scanned
  // again, with columns read around them. (The rounding stays far inside the
  // written spans' slack, which no input here reaches.)
  const std::vector<std::vector<std::vector<Pt>>> shapes = {
      {{{3, 0}, {9, 15.875}, {3, 15.875}}},
      {{{8, 0.125}, {5, 15.5}, {5, 7}, {2, 3}}},
      {{{4, 0}, {4.125, 16}, {11, 16}, {7, 9}, {11, 0}}},
      {{{1, 1}, {12, 14}, {12, 15}, {1, 2}}, {{12, 1}, {1, 14}, {1, 15}, {12, 2}}},
      // Cut at the clip's top and bottom and at the first column: vertices
      // found in double precision.
      {{{-3.375, -2.125}, {9, 18.75}, {-1, 17}}, {{14.625, -1.5}, {15, 17.25}, {10.5, 8}}},
  };
  for (const int32_t offset : {0, 1 << 20}) {
    for (size_t i = 0; i < shapes.size(); ++i) {
      std::vector<std::vector<Pt>> moved = shapes[i];
      for (auto& c : moved)
        for (Pt& p : c) p.x += offset;
      Path path = polygonPath(heap, moved);
      for (bool evenOdd : {false, true}) {
        Rasterizer r(heap, path, RasterBounds{offset, 0, offset + 16, 16, offset, offset + 16}, Matrix{}, evenOdd);
        for (int32_t y : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 7, 0}) {
          r.scanRow(y);
          for (int32_t x = 0; x < 16; ++x) {
            ASSERT_NEAR(r.coverage(offset + x), exactPixelArea(shapes[i], evenOdd, x, y), 1e-6)
                << "offset " << offset << " shape " << i << " rule " << evenOdd << " at " << x << "," << y;
          }
        }
      }
    }
  }
}

TEST_F(RasterRasterizerTest, FillRulesOnOverlapsAndCrossings) {
  // Two squares, same orientation, overlapping in 4..6 × 4..6.
  Path squares = polygonPath(heap, {{{0, 0}, {6, 0}, {6, 6}, {0, 6}}, {{4, 4}, {10, 4}, {10, 10}, {4, 10}}});
  Rasterizer nonZero(heap, squares, RasterBounds{0, 0, 12, 12, 0, 12}, Matrix{}, false);
  Rasterizer evenOdd(heap, squares, RasterBounds{0, 0, 12, 12, 0, 12}, Matrix{}, true);
  nonZero.scanRow(5);
  evenOdd.scanRow(5);
  EXPECT_EQ(nonZero.coverage(5), 1);
  EXPECT_EQ(evenOdd.coverage(5), 0);
  EXPECT_EQ(evenOdd.coverage(3), 1);
  EXPECT_EQ(evenOdd.coverage(7), 1);
  // A bow-tie whose edges cross inside row 2: both triangles exact.
  std::vector<std::vector<Pt>> bowTie = {{{0, 0}, {6, 5}, {6, 0}, {0, 5}}};
  Path tie = polygonPath(heap, bowTie);
  Rasterizer t(heap, tie, RasterBounds{0, 0, 8, 8, 0, 8}, Matrix{}, false);
  for (int y = 0; y < 6; ++y) {
    t.scanRow(y);
    for (int x = 0; x < 7; ++x) EXPECT_NEAR(t.coverage(x), exactPixelArea(bowTie, false, x, y), 1e-5) << x << "," << y;
  }
}

TEST_F(RasterRasterizerTest, BoundsReachTheLastColumnWhenTheShapeRunsPastIt) {
  // Shapes whose right side lies beyond the coverage columns (its edges there
  // carry no coverage of their own): the bounds and the runs reach the last
  // column, and a fill source paints it.
  struct Case {
    std::vector<std::vector<Pt>> contours;
    IntRect want;
  };
  const std::vector<Case> cases = {
      {{{{5, 1}, {200, 1}, {200, 3}, {5, 3}}}, IntRect{5, 1, 20, 3}},
      {{{{12.5, 0}, {30, 2}, {12.5, 4}}}, IntRect{12, 0, 20, 4}},
      {{{{-4, 2}, {40, 2}, {40, 6}, {-4, 6}}}, IntRect{0, 2, 20, 6}},
  };
  for (const Case& c : cases) {
    Path path = polygonPath(heap, c.contours);
    Rasterizer r(heap, path, RasterBounds{0, 0, 20, 10, 0, 20}, Matrix{}, false);
    EXPECT_EQ(r.bounds(), c.want);
    const int32_t y = c.want.y0 + 1;
    r.scanRow(y);
    EXPECT_NEAR(r.coverage(19), exactPixelArea(c.contours, false, 19, y), 1e-5);
    PathFillSource fill(heap, RasterBounds{0, 0, 20, 10, 0, 20}, path, Matrix{}, false);
    std::vector<uint8_t> plane(20 * 10, 0);
    RasterView view{plane.data(), IntRect{0, 0, 20, 10}, PixelLayout{-1, 0, 0, 1, 20, 0}};
    RasterPipeline::run(context, IntRect{0, 0, 20, 10}, PlaneTriple{nullptr, nullptr, &view}, nullptr, fill);
    EXPECT_EQ(plane[static_cast<size_t>(y * 20 + 19)], 255);
  }
}

TEST_F(RasterRasterizerTest, BoundsKeepTheColumnsUpToTheClipsRightEnd) {
  // Pictures' outlines (a rectangle under a matrix) whose right side lies on,
  // inside or past the clip's right end: the bounds cover every column the
  // shape reaches within the clip, and every pixel there gets its exact area.
  struct Case {
    const char* label;
    IntRect clip;
    std::vector<Pt> square;
    Matrix matrix;
    IntRect want;
  };
  const std::vector<Pt> unit = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  const std::vector<Case> cases = {
      {"on, integer", {0, 0, 3, 3}, {{0, 0}, {3, 0}, {3, 3}, {0, 3}}, Matrix{}, {0, 0, 3, 3}},
      {"on, offset clip", {10, 20, 13, 23}, {{10, 20}, {13, 20}, {13, 23}, {10, 23}}, Matrix{}, {10, 20, 13, 23}},
      {"on, scaled", {0, 0, 3, 3}, unit, Matrix{3, 0, 0, 3, 0, 0}, {0, 0, 3, 3}},
      {"on, flipped x", {0, 0, 3, 3}, unit, Matrix{-3, 0, 0, 3, 3, 0}, {0, 0, 3, 3}},
      {"on, flipped y", {0, 0, 3, 3}, unit, Matrix{3, 0, 0, -3, 0, 3}, {0, 0, 3, 3}},
      {"on, turned", {0, 0, 3, 3}, unit, Matrix{0, 3, -3, 0, 3, 0}, {0, 0, 3, 3}},
      {"on, from inside", {0, 0, 6, 4}, {{2.5, 0.5}, {6, 0.5}, {6, 3.5}, {2.5, 3.5}}, Matrix{}, {2, 0, 6, 4}},
      {"inside, integer", {0, 0, 6, 4}, {{1, 1}, {4, 1}, {4, 3}, {1, 3}}, Matrix{}, {1, 1, 4, 3}},
      {"inside, fractional", {0, 0, 6, 4}, {{1, 1}, {5.25, 1}, {5.25, 3}, {1, 3}}, Matrix{}, {1, 1, 6, 3}},
      {"past, integer", {0, 0, 6, 4}, {{1, 0}, {9, 0}, {9, 4}, {1, 4}}, Matrix{}, {1, 0, 6, 4}},
      {"past, fractional", {0, 0, 6, 4}, {{1, 0}, {6.5, 0}, {6.5, 4}, {1, 4}}, Matrix{}, {1, 0, 6, 4}},
      {"past, slanted", {0, 0, 6, 4}, {{1, 0}, {5, 0}, {8, 4}, {1, 4}}, Matrix{}, {1, 0, 6, 4}},
  };
  for (const Case& c : cases) {
    std::vector<std::vector<Pt>> device = {{}};
    for (const Pt& p : c.square) {
      const Matrix& m = c.matrix;
      device[0].push_back({double(m.a) * p.x + double(m.c) * p.y + m.e, double(m.b) * p.x + double(m.d) * p.y + m.f});
    }
    Path path = polygonPath(heap, {c.square});
    const RasterBounds bounds{c.clip.x0, c.clip.y0, c.clip.x1, c.clip.y1, c.clip.x0, c.clip.x1};
    Rasterizer r(heap, path, bounds, c.matrix, false);
    EXPECT_EQ(r.bounds(), c.want) << c.label;
    for (int32_t y = c.clip.y0; y < c.clip.y1; ++y) {
      r.scanRow(y);
      for (int32_t x = c.clip.x0; x < c.clip.x1; ++x) {
        EXPECT_NEAR(r.coverage(x), exactPixelArea(device, false, x, y), 1e-5) << c.label << " " << x << "," << y;
      }
    }
  }
}

TEST_F(RasterRasterizerTest, DegenerateInput) {
  Path lineFirst(heap);
  lineFirst.append(0, 0, kLineTo);
  lineFirst.append(5, 5, kLineTo);
  lineFirst.append(0, 5, kLineTo);
  Rasterizer none(heap, lineFirst, RasterBounds{0, 0, 8, 8, 0, 8}, Matrix{}, false);
  EXPECT_EQ(none.bounds().y0, none.bounds().y1);
  Path infinite = polygonPath(heap, {{{0, 0}, {INFINITY, 0}, {4, 4}}});
  Rasterizer inf(heap, infinite, RasterBounds{0, 0, 8, 8, 0, 8}, Matrix{}, false);
  EXPECT_EQ(inf.bounds().y0, inf.bounds().y1);
  Path nan = polygonPath(heap, {{{0, 0}, {4, NAN}, {4, 4}}});
  Rasterizer n(heap, nan, RasterBounds{0, 0, 8, 8, 0, 8}, Matrix{}, false);
  EXPECT_EQ(n.bounds().y0, n.bounds().y1);
  Path square = polygonPath(heap, {{{1, 1}, {5, 1}, {5, 5}, {1, 5}}});
  Rasterizer flat(heap, square, RasterBounds{3, 0, 3, 8, 0, 8}, Matrix{}, false);
  EXPECT_TRUE(flat.isEmpty());
  ASSERT_EQ(flat.runs().size(), 1u);
  EXPECT_EQ(flat.runs()[0].end, INT32_MAX);
  // A huge coverage row is refused.
  EXPECT_EQ(raisedCode([&] { Rasterizer big(heap, square, RasterBounds{0, 0, 1 << 30, 8, 0, 1 << 30}, Matrix{}, false); }),
            kMalformedData);
}

TEST_F(RasterRasterizerTest, RandomPolygonsMatchTheExactArea) {
  std::mt19937 random(1217);
  std::uniform_real_distribution<double> coordinate(-3, 19);
  for (int round = 0; round < 40; ++round) {
    std::vector<std::vector<Pt>> contours(1 + random() % 2);
    for (auto& c : contours) {
      size_t n = 3 + random() % 6;
      for (size_t i = 0; i < n; ++i) c.push_back({coordinate(random), coordinate(random)});
    }
    expectExactCoverage(heap, contours, "round " + std::to_string(round));
  }
}

TEST_F(RasterRasterizerTest, DegeneratePolygonsMatchTheExactArea) {
  // Vertices on a half-pixel grid: shared vertices, overlapping collinear
  // edges, crossings on row boundaries and at vertices, long chains with many
  // vertices in one row; and star polygons whose edges all cross each other.
  std::vector<std::vector<std::vector<Pt>>> shapes;
  std::mt19937 random(2026);
  for (int round = 0; round < 30; ++round) {
    std::vector<std::vector<Pt>> contours(1 + random() % 3);
    for (auto& c : contours) {
      size_t n = 3 + random() % 10;
      for (size_t i = 0; i < n; ++i) c.push_back({(int(random() % 40) - 4) * 0.5, (int(random() % 40) - 4) * 0.5});
    }
    shapes.push_back(contours);
  }
  for (int points : {5, 7, 11}) {
    std::vector<Pt> star;
    for (int i = 0; i < points; ++i) {
      double angle = 2 * M_PI * ((i * (points / 2)) % points) / points;
      star.push_back({8 + 7.5 * std::sin(angle), 8 - 7.5 * std::cos(angle)});
    }
    shapes.push_back({star});
  }
  // A zigzag chain: one monotone side with a vertex every tenth of a row,
  // crossed by a straight edge several times within one row.
  std::vector<Pt> zigzag = {{2, 1}};
  for (int i = 1; i <= 60; ++i) zigzag.push_back({i % 2 ? 9.0 : 7.0, 1 + i * 0.1});
  zigzag.push_back({2, 7});
  shapes.push_back({zigzag, {{8, 0.5}, {8.2, 7.5}, {14, 4}}});
  // A chain that jumps left over both sides of a strip at y = 2.25 and runs
  // back right across them before any vertex or row end: it passes each side
  // twice within the row.
  shapes.push_back({{{5, 0}, {6, 0}, {6, 10}, {5, 10}}, {{10, 2.75}, {1, 2.25}, {10, 2.25}, {10.5, 2.5}}});
  for (size_t i = 0; i < shapes.size(); ++i) expectExactCoverage(heap, shapes[i], "shape " + std::to_string(i));
}

TEST_F(RasterRasterizerTest, DenseGridPolygonsMatchTheExactArea) {
  // One closed polyline of many points on a whole or half-pixel grid: its
  // long edges cross each other many times in every row, so that a band's
  // pending crossings are pruned over and over (while the band stays within
  // its budgets): every pixel keeps its exact area with both rules. A
  // pruning that kept records of chains no longer neighbours goes wrong on
  // the polygons of 120 points and more.
  struct Case {
    uint32_t seed;
    int points;
    double grid;
  };
  const Case cases[] = {{11, 40, 1}, {47, 120, 1}, {56, 160, 0.5}, {60, 200, 1}};
  for (const Case& c : cases) {
    std::mt19937 random(c.seed);
    const auto steps = uint32_t(16 / c.grid) + 1;
    std::vector<Pt> polygon;
    for (int i = 0; i < c.points; ++i) polygon.push_back({(random() % steps) * c.grid, (random() % steps) * c.grid});
    expectExactCoverage(heap, {polygon}, "seed " + std::to_string(c.seed));
  }
}

TEST_F(RasterRasterizerTest, ExtremeCoordinatesStayBounded) {
  // Coordinates far outside the clip (clamped onto its edges), tiny
  // features, and huge contours around the clip: coverage stays within 0..1,
  // and a clip-sized window of a huge square is fully covered.
  std::mt19937 random(77);
  const float magnitudes[] = {1e-30f, 1e-3f, 4, 1e6f, 1e30f, 3e38f};
  for (int round = 0; round < 60; ++round) {
    Path path(heap);
    const int n = 3 + static_cast<int>(random() % 12);
    for (int i = 0; i < n; ++i) {
      auto value = [&] {
        float m = magnitudes[random() % 6];
        return (random() % 2 ? m : -m) * static_cast<float>(random() % 1000) / 500.0f + 4;
      };
      const float x = value();
      const float y = value();
      path.append(x, y, i == 0 ? kMoveTo : (random() % 4 == 0 ? kCurve : kLineTo));
    }
    path.append(0, 0, kClose);
    for (bool evenOdd : {false, true}) {
      Rasterizer r(heap, path, RasterBounds{0, 0, 8, 8, 0, 8}, Matrix{}, evenOdd);
      for (int y = 0; y < 8; ++y) {
        r.scanRow(y);
        for (int x = 0; x < 8; ++x) ASSERT_TRUE(r.coverage(x) >= 0 && r.coverage(x) <= 1) << round;
      }
    }
  }
  Path huge = polygonPath(heap, {{{-1e30, -1e30}, {1e30, -1e30}, {1e30, 1e30}, {-1e30, 1e30}}});
  Rasterizer r(heap, huge, RasterBounds{0, 0, 8, 8, 0, 8}, Matrix{}, false);
  EXPECT_EQ(r.bounds(), (IntRect{0, 0, 8, 8}));
  r.scanRow(5);
  ASSERT_EQ(r.runs().size(), 2u);
  EXPECT_EQ(r.runs()[0].end, 8);
  EXPECT_EQ(r.runs()[0].kind, kCoverageFull);
}

TEST_F(RasterRasterizerTest, EdgesAHairAboveTheBlocksBottomStayInItsLastRow) {
  // A y this close below 0 lies in row -1, though y + 1 rounds to 1: the
  // coverage goes to row -1 and no cell outside the rows is written (before,
  // the cell past the block overwrote the next record, and the row's finish
  // then ran off its columns).
  for (const double hair : {-1e-17, -1e-30, -1e-40}) {
    // Its left edge in the first column: the cells past the block would be
    // the first of the next record.
    Path path = polygonPath(heap, {{{0.5, -0.5}, {5, -0.5}, {5, hair}, {0.5, hair}}});
    for (bool evenOdd : {false, true}) {
      Rasterizer r(heap, path, RasterBounds{0, -1, 8, 1, 0, 8}, Matrix{}, evenOdd);
      ASSERT_EQ(r.bounds(), (IntRect{0, -1, 5, 0})) << hair;
      r.scanRow(-1);
      for (int x = 0; x < 8; ++x) {
        EXPECT_NEAR(r.coverage(x), x == 0 ? 0.25 : x < 5 ? 0.5 : 0.0, 1e-6) << hair << " " << x;
      }
    }
  }
}

TEST_F(RasterRasterizerTest, PiecesOnAndBesideRowBoundariesKeepTheirRows) {
  // A chain's walk finds its row once and follows it down its pieces: a
  // piece that starts on a row boundary (at 8, at 16 after a jump there)
  // goes to the row below it, one that ends a single-precision step above
  // a boundary stays in the row above it, the next one passes on. Alone,
  // the outline is narrow and scanned in blocks of 16 rows; with a far
  // square beside it (past the columns checked) it is wide and scanned in
  // blocks of 8, and the square's top cuts one at row 8, so that its
  // boundary at 16 lies among those vertices.
  const float below8 = 8 - 1.0f / (1 << 21);
  const float below16 = 16 - 1.0f / (1 << 20);
  const float above16 = 16 + 1.0f / (1 << 19);
  const std::vector<Pt> zigzag = {{1, 0.5}, {3.5, below8}, {2, 8},    {4.25, 12},     {1.5, below16}, {3, 16},
                                  {1, 16},  {2.5, 23.5},   {9, 23.5}, {9.5, above16}, {7, 8},         {10, 0.5}};
  const std::vector<std::vector<Pt>> contours = {zigzag, {{5, below8}, {6, 9}, {5.5, above16}}};
  const std::vector<Pt> farSquare = {{50, 8.25}, {51, 8.25}, {51, 23.5}, {50, 23.5}};
  const std::vector<std::vector<Seg>> columns = segmentsByColumn(contours, 12);
  for (const bool wide : {false, true}) {
    std::vector<std::vector<Pt>> drawn = contours;
    if (wide) drawn.push_back(farSquare);
    Path path = polygonPath(heap, drawn);
    for (bool evenOdd : {false, true}) {
      Rasterizer r(heap, path, RasterBounds{0, 0, 64, 24, 0, 64}, Matrix{}, evenOdd);
      for (int y : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 15, 7}) {
        r.scanRow(y);
        for (int x = 0; x < 12; ++x) {
          ASSERT_NEAR(r.coverage(x), exactPixelArea(columns[size_t(x)], evenOdd, x, y), 1e-5)
              << "wide " << wide << " rule " << evenOdd << " at " << x << "," << y;
        }
      }
    }
  }
}

TEST_F(RasterRasterizerTest, StarWhoseCrossingsFillOneRowIsExact) {
  // A star of 121 points, each joined to the one nearly opposite: its edges
  // pass within 0.1 of the centre, and nine in ten of their 7,000
  // crossings lie within half a pixel of it, in row 8, more than the
  // chains' returns into their order allowed a row. Each crossing is
  // followed: every pixel has its exact area with both rules.
  constexpr int kPoints = 121;
  std::vector<Pt> star;
  for (int i = 0; i < kPoints; ++i) {
    const double angle = 2 * M_PI * ((i * (kPoints / 2)) % kPoints) / kPoints;
    star.push_back({double(float(8 + 7.5 * std::sin(angle))), double(float(8.5 - 7.5 * std::cos(angle)))});
  }
  const std::vector<std::vector<Pt>> contours{star};
  Path path = polygonPath(heap, contours);
  const std::vector<std::vector<Seg>> columns = segmentsByColumn(contours, 16);
  for (bool evenOdd : {false, true}) {
    Rasterizer r(heap, path, RasterBounds{0, 0, 16, 16, 0, 16}, Matrix{}, evenOdd);
    double worst = 0;
    for (int y = 0; y < 16; ++y) {
      r.scanRow(y);
      for (int x = 0; x < 16; ++x) {
        worst = std::max(worst, std::fabs(r.coverage(x) - exactPixelArea(columns[size_t(x)], evenOdd, x, y)));
      }
    }
    EXPECT_LE(worst, 1e-5) << "rule " << evenOdd;
  }
}

TEST_F(RasterRasterizerTest, StarOfThousandsOfEdgesCostsLinearWorkARow) {
  // A star of 1,001 points, each joined to the one nearly opposite, scanned
  // in the one row that holds its centre: its half a million crossings lie
  // there. The band follows crossings only up to its budget, 64 · n + 4096
  // for n chains, and samples the rest. What the scan may charge: 500 a
  // point and 100 a chain (n at most the points), 1000 for the row, 200
  // for each test of neighbours (n - 1 at the band's top, at most three for
  // each crossing followed) and 200 a chain at each of the row's 64 sample
  // lines. Following every crossing would charge about five times as much.
  constexpr int kPoints = 1001;
  std::vector<Pt> star;
  for (int i = 0; i < kPoints; ++i) {
    const double angle = 2 * M_PI * ((i * (kPoints / 2)) % kPoints) / kPoints;
    star.push_back({8 + 7.5 * std::sin(angle), 8.5 - 7.5 * std::cos(angle)});
  }
  Path path = polygonPath(heap, {star});
  constexpr int64_t n = kPoints;
  constexpr int64_t kBound = 600 * n + 1000 + 200 * n + 3 * 200 * (64 * n + 4096) + 64 * 200 * n;
  CooperativeThread& self = *context.scheduler().mainThread();
  self.setYieldEnabled(false);
  for (bool evenOdd : {false, true}) {
    const int32_t before = context.scheduler().workBudget();
    Rasterizer r(heap, path, RasterBounds{0, 8, 16, 9, 0, 16}, Matrix{}, evenOdd);
    r.scanRow(8);
    for (int x = 0; x < 16; ++x) EXPECT_TRUE(r.coverage(x) >= 0 && r.coverage(x) <= 1) << x;
    EXPECT_LE(int64_t{before} - context.scheduler().workBudget(), kBound) << "rule " << evenOdd;
  }
  self.setYieldEnabled(true);
}

TEST_F(RasterRasterizerTest, RowsScannedAnyWayMatchTheExactArea) {
  // A self-crossing star read row by row in the ways a consumer may: rows
  // scanned and not read, rows skipped inside a block, rows wide enough
  // that blocks hold fewer rows, and a restart by startRow before the last
  // scanned row is read.
  std::vector<Pt> star;
  for (int k = 0; k < 5; ++k) {
    const double angle = M_PI / 2 + k * 4 * M_PI / 5;
    star.push_back({double(float(8 + 7.3 * std::cos(angle))), double(float(8 + 7.3 * std::sin(angle)))});
  }
  const std::vector<std::vector<Pt>> contours{star};
  Path path = polygonPath(heap, contours);
  const struct {
    const char* label;
    int32_t width;
    std::vector<int> rows;   // scanned in this order
    std::vector<int> reads;  // the rows whose coverage is checked
  } cases[] = {
      {"every other row read", 16, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}, {0, 2, 4, 6, 8, 10, 12, 14}},
      {"rows skipped", 16, {0, 5, 11, 15}, {0, 5, 11, 15}},
      {"wide rows", 3000, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}, {1, 4, 8, 13}},
  };
  for (bool evenOdd : {false, true}) {
    for (const auto& c : cases) {
      Rasterizer r(heap, path, RasterBounds{0, 0, c.width, 16, 0, c.width}, Matrix{}, evenOdd);
      for (int y : c.rows) {
        r.scanRow(y);
        if (std::find(c.reads.begin(), c.reads.end(), y) == c.reads.end()) continue;
        for (int x = 0; x < 16; ++x) {
          ASSERT_NEAR(r.coverage(x), exactPixelArea(contours, evenOdd, x, y), 1.0 / 255)
              << c.label << " rule " << evenOdd << " at " << x << "," << y;
        }
        for (int x = 16; x < c.width; x += 97) ASSERT_EQ(r.coverage(x), 0.0f) << c.label << " at " << x << "," << y;
      }
    }
    Rasterizer r(heap, path, RasterBounds{0, 0, 16, 16, 0, 16}, Matrix{}, evenOdd);
    r.scanRow(5);
    r.startRow(2);
    for (int x = 0; x < 16; ++x) ASSERT_NEAR(r.coverage(x), exactPixelArea(contours, evenOdd, x, 5), 1.0 / 255) << x;
    r.scanRow(9);
    for (int x = 0; x < 16; ++x) ASSERT_NEAR(r.coverage(x), exactPixelArea(contours, evenOdd, x, 9), 1.0 / 255) << x;
  }
}

TEST_F(RasterRasterizerTest, CoverageIgnoresWhatTheHeapHeldBefore) {
  // A block clears only the cells its chains may write, just before writing
  // them: memory the heap hands out again, here full of NaN bytes, must give
  // the exact area, in rows scanned forward and again after a restart. The
  // shape is narrow, so that every buffer comes from the reused chunk, and
  // its edges wander, so that the blocks write different columns.
  std::vector<Pt> star;
  for (int k = 0; k < 5; ++k) {
    const double angle = M_PI / 2 + k * 4 * M_PI / 5;
    star.push_back({double(float(5 + 4.6 * std::cos(angle))), double(float(8 + 7.3 * std::sin(angle)))});
  }
  const std::vector<std::vector<Pt>> contours{star, {{1.5, 2.25}, {3.25, 13.5}, {0.5, 9.75}}};
  for (bool evenOdd : {false, true}) {
    TransientHeapMark reused(heap);
    {
      TransientHeapMark dirty(heap);
      for (int i = 0; i < 64; ++i) std::memset(heap.alloc(1000), 0xff, 1000);
    }
    Path path = polygonPath(heap, contours);
    Rasterizer r(heap, path, RasterBounds{0, 0, 10, 16, 0, 10}, Matrix{}, evenOdd);
    std::vector<int> rows;
    for (int y = 0; y < 16; ++y) rows.push_back(y);
    for (int y = 3; y < 16; y += 2) rows.push_back(y);
    for (int y : rows) {
      r.scanRow(y);
      for (int x = 0; x < 10; ++x) {
        ASSERT_NEAR(r.coverage(x), exactPixelArea(contours, evenOdd, x, y), 1.0 / 255)
            << "rule " << evenOdd << " at " << x << "," << y;
      }
    }
  }
}

TEST_F(RasterRasterizerTest, ContourStartedInsideAChainCoversWhatItCoversFromItsTop) {
  // A contour that starts partway down a chain closes by running on into
  // its first chain: that chain's vertices are copied after the last one's
  // (in reverse for a contour drawn upwards first), the vertex list growing
  // when it is full. The chain is then the one the contour started at its
  // top makes, and so is the coverage. The cubic on the other side takes
  // more chords the wider it bulges (up to about 70), so that some widths
  // leave the list just short of room for the copy.
  constexpr int kSize = 64;
  std::vector<Pt> side;  // down the left, wavering in x
  for (int k = 0; k < 31; ++k) side.push_back({2 + 0.5 * (k % 2), 2.0 + 2 * k});
  auto contour = [&](size_t start, double bulge, bool upwards) {
    // From side[start] round the contour, down the side first (or up).
    Path path(heap);
    const Pt& bottom = side.back();
    const Pt& top = side.front();
    auto cubic = [&](const Pt& from, const Pt& to) {
      path.append(float(from.x + bulge), float(from.y), kCurve);
      path.append(float(to.x + bulge), float(to.y), kCurve);
      path.append(float(to.x), float(to.y), kCurve);
    };
    path.append(float(side[start].x), float(side[start].y), kMoveTo);
    if (!upwards) {
      for (size_t k = start + 1; k < side.size(); ++k) path.append(float(side[k].x), float(side[k].y), kLineTo);
      cubic(bottom, top);
      for (size_t k = 1; k <= start; ++k) path.append(float(side[k].x), float(side[k].y), kLineTo);
    } else {
      for (size_t k = start; k-- > 0;) path.append(float(side[k].x), float(side[k].y), kLineTo);
      cubic(top, bottom);
      for (size_t k = side.size() - 1; k-- > start;) path.append(float(side[k].x), float(side[k].y), kLineTo);
    }
    path.append(0, 0, kClose);
    return path;
  };
  for (bool upwards : {false, true}) {
    for (double bulge = 0; bulge <= 200; bulge += 4) {
      for (bool evenOdd : {false, true}) {
        TransientHeapMark scope(heap);
        // Started at the top, or three points down (or up from the bottom).
        const Path fromTop = contour(upwards ? side.size() - 1 : 0, bulge, upwards);
        const Path inside = contour(upwards ? side.size() - 4 : 3, bulge, upwards);
        const RasterBounds bounds{0, 0, kSize, kSize, 0, kSize};
        Rasterizer expected(heap, fromTop, bounds, Matrix{}, evenOdd);
        Rasterizer r(heap, inside, bounds, Matrix{}, evenOdd);
        ASSERT_EQ(r.bounds(), expected.bounds());
        for (int y = 0; y < kSize; ++y) {
          uint8_t want[kSize];
          uint8_t got[kSize];
          expected.scanRow(y);
          expected.writeCoverageBytes(0, kSize, want);
          r.scanRow(y);
          r.writeCoverageBytes(0, kSize, got);
          ASSERT_EQ(std::memcmp(want, got, kSize), 0)
              << "bulge " << bulge << (upwards ? " upwards" : "") << " rule " << evenOdd << " row " << y;
        }
      }
    }
  }
}

TEST_F(RasterRasterizerTest, SweepOrderings) {
  // Events by y; crossings by y with a crossing at the top of its band last.
  const ScanEvent e1{1.5, 0, kEventChainStart};
  const ScanEvent e2{2.5, 1, kEventChainEnd};
  EXPECT_EQ(compareEventY(&e1, &e2, nullptr), -1);
  EXPECT_EQ(compareEventY(&e2, &e1, nullptr), 1);
  EXPECT_EQ(compareEventY(&e1, &e1, nullptr), 0);
  const ActiveEdge a1{3.0, 0, 0, 0, 0, 1, 0, 0};
  const ActiveEdge a2{-1.0, 0, 0, 0, 1, 1, 0, 0};
  EXPECT_EQ(compareActiveX(&a1, &a2, nullptr), 1);
  const struct {
    CrossingRecord a;
    CrossingRecord b;
    int want;
  } cases[] = {
      {{1, 0, 1, kCrossingInside}, {2, 0, 1, kCrossingAtTop}, -1},
      {{2, 0, 1, kCrossingAtTop}, {1, 0, 1, kCrossingInside}, 1},
      {{2, 0, 1, kCrossingAtTop}, {2, 0, 1, kCrossingInside}, 1},
      {{2, 0, 1, kCrossingInside}, {2, 0, 1, kCrossingAtTop}, -1},
      {{2, 0, 1, kCrossingInside}, {2, 3, 4, kCrossingInside}, 0},
      {{2, 0, 1, kCrossingAtTop}, {2, 3, 4, kCrossingAtTop}, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(compareEventYKind(&c.a, &c.b, nullptr), c.want) << c.a.y << " " << c.a.kind;
}

TEST_F(RasterRasterizerTest, WorkIsChargedToTheContextBudget) {
  // A 10 × 6 rectangle: 5 path points (500 each), 2 chains (100 each), and
  // per row of the rectangle 1000 for its band, and one test of its two
  // chains (200) for the block of rows scanned together (the rectangle's six
  // rows, no chain starting or ending between them); rows outside the
  // rectangle cost nothing.
  CooperativeScheduler& scheduler = context.scheduler();
  Path rectangle = Path::rectangle(heap, 10, 10, 10, 6);
  const int32_t before = scheduler.workBudget();
  Rasterizer r(heap, rectangle, RasterBounds{0, 0, 40, 40, 0, 40}, Matrix{}, false);
  EXPECT_EQ(before - scheduler.workBudget(), 5 * 500 + 2 * 100);
  const int32_t built = scheduler.workBudget();
  for (int32_t y = 0; y < 40; ++y) r.scanRow(y);
  EXPECT_EQ(built - scheduler.workBudget(), 6 * 1000 + 200);

  // With another core thread runnable, a conversion that spends the budget
  // hands it the turn: 3000 points cost 1,500,000 units, more than a slice.
  class CountingThread final : public CooperativeThread {
   public:
    using CooperativeThread::CooperativeThread;
    int turns = 0;

   protected:
    void run() override {
      for (;;) {
        ++turns;
        context().scheduler().switchTo(*context().scheduler().mainThread());
      }
    }
  };
  CountingThread other(context);
  other.start(CooperativeThread::stackSizeFor(64 * 1024));
  Path star(heap);
  for (int i = 0; i < 3000; ++i) {
    const double angle = i * 2.39996;
    const double radius = i % 2 == 0 ? 18 : 6;
    star.append(float(20 + radius * std::cos(angle)), float(20 + radius * std::sin(angle)), i == 0 ? kMoveTo : kLineTo);
  }
  star.append(0, 0, kClose);
  EXPECT_EQ(other.turns, 0);
  Rasterizer busy(heap, star, RasterBounds{0, 0, 40, 40, 0, 40}, Matrix{}, false);
  EXPECT_GE(other.turns, 1);
}

TEST_F(RasterRasterizerTest, FillSourceInAPipeline) {
  // A triangle through a matrix, painted as coverage bytes into a plane.
  Path triangle = polygonPath(heap, {{{0, 0}, {8, 0}, {0, 8}}});
  Matrix m{1, 0, 0, 1, 1.5f, 0.5f};
  PathFillSource fill(heap, RasterBounds{0, 0, 12, 12, 0, 12}, triangle, m, false);
  EXPECT_EQ(fill.bounds, (IntRect{1, 0, 10, 9}));
  std::vector<uint8_t> plane(12 * 12, 7);
  RasterView view{plane.data(), IntRect{0, 0, 12, 12}, PixelLayout{-1, 0, 0, 1, 12, 0}};
  RasterPipeline::run(context, IntRect{0, 0, 12, 12}, PlaneTriple{nullptr, nullptr, &view}, nullptr, fill);
  std::vector<std::vector<Pt>> moved = {{{1.5, 0.5}, {9.5, 0.5}, {1.5, 8.5}}};
  for (int y = 0; y < 12; ++y) {
    for (int x = 0; x < 12; ++x) {
      double want = exactPixelArea(moved, false, x, y);
      EXPECT_NEAR(plane[static_cast<size_t>(y * 12 + x)], std::floor(want * 255 + 0.5), 1) << x << "," << y;
    }
  }
}

TEST_F(RasterRasterizerTest, WholePixelRectanglesMatchTheScan) {
  // A 6 x 4 picture's rectangle under each matrix, clipped to 0..16 x 0..12.
  // When its pixels are whole, the scan of its outline must cover exactly
  // those, each fully; tilted or fractional placements keep the scan.
  struct Case {
    Matrix m;
    bool whole;
    IntRect covered;
  };
  const Case cases[] = {
      {Matrix{1, 0, 0, 1, 2, 3}, true, {2, 3, 8, 7}},
      {Matrix{2, 0, 0, 2, -1, 0}, true, {0, 0, 11, 8}},  // runs past the left edge
      {Matrix{-1, 0, 0, -2, 10, 12}, true, {4, 4, 10, 12}},
      {Matrix{0, 1, 1, 0, 3, 1}, true, {3, 1, 7, 7}},  // a quarter turn
      {Matrix{1.5f, 0, 0, 0.5f, 1, 1}, true, {1, 1, 10, 3}},
      {Matrix{0.25f, 0, 0, 1, 0, 0}, false, {}},  // 1.5 columns wide
      {Matrix{1, 0, 0, 1, 0.5f, 0}, false, {}},
      {Matrix{1, 0.5f, 0, 1, 0, 0}, false, {}},
      {Matrix{1, 0, 0, 1, 20, 0}, true, {20, 0, 20, 4}},  // wholly outside: empty
  };
  const IntRect clip{0, 0, 16, 12};
  const Path outline = Path::rectangle(heap, 0, 0, 6, 4);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.m.a) + " " + std::to_string(c.m.b) + " " + std::to_string(c.m.c) + " " +
                 std::to_string(c.m.d) + " " + std::to_string(c.m.e) + " " + std::to_string(c.m.f));
    IntRect covered{};
    ASSERT_EQ(wholePixelRectangle(c.m, 6, 4, clip, covered), c.whole);
    if (!c.whole) continue;
    EXPECT_EQ(covered, c.covered);
    Rasterizer r(heap, outline, RasterBounds{clip.x0, clip.y0, clip.x1, clip.y1, clip.x0, clip.x1}, c.m, false);
    for (int32_t y = clip.y0; y < clip.y1; ++y) {
      r.scanRow(y);
      const bool rowInside = y >= covered.y0 && y < covered.y1;
      int32_t start = clip.x0;
      for (const CoverageRun& run : r.runs()) {
        for (int32_t x = start; x < std::min(run.end, clip.x1); ++x) {
          const bool inside = rowInside && x >= covered.x0 && x < covered.x1;
          ASSERT_EQ(run.kind, inside ? kCoverageFull : kCoverageEmpty) << x << "," << y;
        }
        start = run.end;
      }
    }
  }
}

// Copies of a box from 17,-2 to 94,20, to be turned by crossingBoxesTurn,
// each side a zigzag of short segments, the copies a few millionths apart
// along the diagonal: their nearly parallel chains differ only by the
// rounding of their points and exchange places over and over in every row.
// The union of the copies lies within 2e-4 of the first.
const Matrix crossingBoxesTurn{
    float(std::cos(0.0034)), float(std::sin(0.0034)), float(-std::sin(0.0034)), float(std::cos(0.0034)), 0, 0};

std::vector<std::vector<Pt>> crossingBoxes(int count) {
  constexpr double kSway = 0.05;  // the zigzag's depth
  constexpr double kStep = 1e-6;  // from one copy to the next
  constexpr int kPerPixel = 4;    // zigzag points a pixel of side
  auto copy = [&](int k) {
    const double inset = k * kStep;
    const Pt corners[4] = {
        {17 + inset, -2 + inset}, {17 + inset, 20 - inset}, {94 - inset, 20 - inset}, {94 - inset, -2 + inset}};
    std::vector<Pt> points;
    for (int side = 0; side < 4; ++side) {
      const Pt a = corners[side];
      const Pt b = corners[(side + 1) % 4];
      const double length = std::hypot(b.x - a.x, b.y - a.y);
      const int steps = int(std::ceil(length)) * kPerPixel;
      for (int i = 0; i < steps; ++i) {
        const double t = double(i) / steps;
        const double sway = i % 2 == 0 ? 0 : kSway;
        points.push_back(
            {a.x + (b.x - a.x) * t + sway * (b.y - a.y) / length, a.y + (b.y - a.y) * t - sway * (b.x - a.x) / length});
      }
    }
    return points;
  };
  std::vector<std::vector<Pt>> copies;
  for (int k = 0; k < count; ++k) copies.push_back(copy(k));
  return copies;
}

TEST_F(RasterRasterizerTest, ChainsThatCrossWithoutEndMatchTheExactArea) {
  // Each pixel's coverage of the crossing boxes is its exact area under the
  // first copy to within the rasterizer's 1/255 (and 2e-4 for each side
  // passing the pixel), and the work the scan charges stays within what
  // its bands' budgets give.
  const Matrix& turn = crossingBoxesTurn;
  const std::vector<std::vector<Pt>> copies = crossingBoxes(32);
  Path path = polygonPath(heap, copies);
  // The first copy as the rasterizer takes it: turned, in single precision.
  std::vector<std::vector<Pt>> first = {copies[0]};
  for (Pt& p : first[0]) {
    const FloatPoint q = transformPoint(turn, {float(p.x), float(p.y)});
    p = {q.x, q.y};
  }
  const std::vector<std::vector<Seg>> columns = segmentsByColumn(first, 100);
  Rasterizer r(heap, path, RasterBounds{0, 0, 100, 24, 0, 100}, turn, false);
  CooperativeThread& self = *context.scheduler().mainThread();
  self.setYieldEnabled(false);
  const int32_t before = context.scheduler().workBudget();
  double worst = 0;
  for (int y = 0; y < 24; ++y) {
    r.scanRow(y);
    for (int x = 0; x < 100; ++x) {
      worst = std::max(worst, std::fabs(r.coverage(x) - exactPixelArea(columns[size_t(x)], false, x, y)));
    }
  }
  EXPECT_LE(worst, 1.0 / 255 + 4e-4);
  // A guard against a scan that follows the chains' exchanges without end,
  // or samples at more lines than it needs: the work the scan charged (with
  // the thread kept from yielding, the budget only falls). Nearly all of it
  // is row 20, where the zigzag bottom sides' 9,900 short chains lie: 200 a
  // chain at each of its 65 sample pieces (129 million), the tests of its
  // neighbours at its top (2 million) and three tests of 200 for each of
  // the 90,000 or so crossings followed there before the band is sampled
  // (54 million); the 20 rows of the upright sides above take 6.4 million.
  // The limit leaves room for half as many crossings more to be followed
  // before sampling, as a retuning of the budgets may; following without
  // end, or sampling at twice the lines, goes far past it.
  const int64_t charged = int64_t{before} - context.scheduler().workBudget();
  self.setYieldEnabled(true);
  EXPECT_LE(charged, 220000000);
}

}  // namespace
}  // namespace quorrin::imaging
