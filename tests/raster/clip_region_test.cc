/*
 * Checks region building and set operations against hand-worked rows, path coverage and a bitmap
 * model. Regions come from rectangles, from combine or from fromCoverage, and are then read back
 * through bounds, row boundaries or a row walker. The random test keeps a region and a bit vector
 * side by side, applies the same operation to both and compares them pixel by pixel. Results go
 * back into the pool, so later steps combine shapes more complex than rectangles.
 */
#include "raster/clip_region.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "raster/path_fill_source.h"
#include "raster_test_support.h"

namespace quorrin::imaging {
namespace {

using RasterClipRegionTest = RasterTest;

// A row is a flat list of x positions in pairs, start then exclusive end, so {0, 10} covers
// columns 0 to 9.
std::vector<int32_t> rowOf(const ClipRegion& r, int32_t y) {
  return std::vector<int32_t>(r.rowBegin(y), r.rowEnd(y));
}

TEST_F(RasterClipRegionTest, RectangularForms) {
  ClipRegion flat(IntRect{5, 5, 5, 9});
  EXPECT_EQ(flat.bounds(), (IntRect{5, 5, 5, 5}));
  EXPECT_TRUE(flat.isRectangular());
  EXPECT_EQ(flat.boundaries().size(), 0u);

  ClipRegion a(IntRect{0, 0, 10, 10});
  ClipRegion b(IntRect{5, 5, 20, 20});
  ClipRegion both = ClipRegion::combine(ClipRegion::kIntersection, a, b);
  EXPECT_TRUE(both.isRectangular());
  EXPECT_EQ(both.bounds(), (IntRect{5, 5, 10, 10}));
  EXPECT_EQ(std::vector<int32_t>(both.boundaries().begin(), both.boundaries().end()),
            (std::vector<int32_t>{5, 10}));

  // The larger starts are (15, 15) and the smaller ends (10, 10), so nothing overlaps and the
  // bounds collapse to an empty rectangle at the start corner.
  ClipRegion apart = ClipRegion::combine(ClipRegion::kIntersection, a, ClipRegion(IntRect{15, 15, 20, 20}));
  EXPECT_EQ(apart.bounds(), (IntRect{15, 15, 15, 15}));
  EXPECT_TRUE(apart.isRectangular());
  EXPECT_EQ(apart.boundaries().size(), 0u);
}

TEST_F(RasterClipRegionTest, UnionOfTwoRectanglesRowByRow) {
  ClipRegion a(IntRect{0, 0, 10, 10});
  ClipRegion b(IntRect{5, 5, 20, 20});
  ClipRegion u = ClipRegion::combine(ClipRegion::kUnion, a, b);
  EXPECT_FALSE(u.isRectangular());
  EXPECT_EQ(u.bounds(), (IntRect{0, 0, 20, 20}));
  for (int32_t y = 0; y < 20; ++y) {
    std::vector<int32_t> want = y < 5 ? std::vector<int32_t>{0, 10}
                                : y < 10 ? std::vector<int32_t>{0, 20}
                                         : std::vector<int32_t>{5, 20};
    EXPECT_EQ(rowOf(u, y), want) << y;
  }
  // One offset per row plus a closing one: 20 rows of two boundaries give 0, 2, ... 40, and row 9
  // occupies entries 18 and 19.
  ASSERT_EQ(u.rowStarts().size(), 21u);
  for (size_t i = 0; i < 21; ++i) EXPECT_EQ(u.rowStarts()[i], static_cast<int32_t>(2 * i));

  ClipRegion withEmpty = ClipRegion::combine(ClipRegion::kUnion, a, ClipRegion(IntRect{3, 3, 3, 3}));
  EXPECT_EQ(withEmpty.bounds(), a.bounds());
  // isRectangular tells of the stored form, not the shape: this union covers just a's rectangle
  // yet keeps per-row boundaries.
  EXPECT_FALSE(withEmpty.isRectangular());
  EXPECT_EQ(rowOf(withEmpty, 9), (std::vector<int32_t>{0, 10}));
}

// The pixels a filled path covers at all, edge pixels included: a
// triangle's rows end where its coverage ends, and the region never leaves
// the given bounds.
TEST_F(RasterClipRegionTest, RegionOfAPathCoverage) {
  // The slanted edge is x + y = 9, and a row reaches furthest right at its top: row 3 ends at x =
  // 6, which is 9 - 3.
  const Path triangle = polygonPath(heap, {{{0.5, 0.5}, {8.5, 0.5}, {0.5, 8.5}}});
  PathFillSource coverage(heap, RasterBounds{0, 0, 20, 20, 0, 20}, triangle, Matrix{}, false);
  const ClipRegion r = ClipRegion::fromCoverage(IntRect{0, 0, 20, 20}, coverage);
  EXPECT_FALSE(r.isRectangular());
  EXPECT_EQ(r.bounds(), (IntRect{0, 0, 9, 9}));
  for (int32_t y = 0; y < 9; ++y) EXPECT_EQ(rowOf(r, y), (std::vector<int32_t>{0, 9 - y})) << y;

  PathFillSource again(heap, RasterBounds{0, 0, 20, 20, 0, 20}, triangle, Matrix{}, false);
  const ClipRegion cut = ClipRegion::fromCoverage(IntRect{2, 3, 20, 20}, again);
  // The right bound stays 9 although the widest remaining row ends at 6, so bounds may be looser
  // than the rows inside them.
  EXPECT_EQ(cut.bounds(), (IntRect{2, 3, 9, 9}));
  EXPECT_EQ(rowOf(cut, 3), (std::vector<int32_t>{2, 6}));
  EXPECT_EQ(rowOf(cut, 7), (std::vector<int32_t>{}));
}

// A region and its bitmap model over a 40 × 30 field.
struct Modelled {
  ClipRegion region;
  std::vector<bool> bits;
};

constexpr int32_t kW = 40;
constexpr int32_t kH = 30;

// The range test must come before the index, since callers probe one pixel outside the field.
bool modelAt(const std::vector<bool>& bits, int32_t x, int32_t y) {
  return x >= 0 && x < kW && y >= 0 && y < kH && bits[static_cast<size_t>(y * kW + x)];
}

// Whether (x, y) lies in the region, through a row walk.
bool regionAt(const ClipRegion& r, int32_t x, int32_t y) {
  ClipRowWalker walker(r);
  walker.setRow(y);
  if (!walker.rowInside()) return false;
  return walker.query(x).inside;
}

TEST_F(RasterClipRegionTest, RandomUnionsAndIntersectionsMatchABitmapModel) {
  std::mt19937 random(20261217);
  // Edges may fall up to two pixels outside the field, and two equal draws give an empty
  // rectangle.
  std::uniform_int_distribution<int32_t> xs(-2, kW + 2);
  std::uniform_int_distribution<int32_t> ys(-2, kH + 2);
  auto randomRect = [&] {
    int32_t x0 = xs(random), x1 = xs(random), y0 = ys(random), y1 = ys(random);
    return IntRect{std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1)};
  };
  auto rectModel = [](const IntRect& r) {
    std::vector<bool> bits(kW * kH);
    for (int32_t y = 0; y < kH; ++y)
      for (int32_t x = 0; x < kW; ++x) bits[static_cast<size_t>(y * kW + x)] = x >= r.x0 && x < r.x1 && y >= r.y0 && y < r.y1;
    return bits;
  };
  for (int round = 0; round < 60; ++round) {
    // Clip everything to the field so the model covers every pixel.
    ClipRegion field(IntRect{0, 0, kW, kH});
    std::vector<Modelled> pool;
    for (int i = 0; i < 4; ++i) {
      IntRect r = randomRect();
      pool.push_back({ClipRegion::combine(ClipRegion::kIntersection, ClipRegion(r), field), rectModel(r)});
    }
    for (int step = 0; step < 6; ++step) {
      // The same entry may be drawn twice. These references hold only until the push_back below,
      // which can reallocate the pool.
      const Modelled& a = pool[random() % pool.size()];
      const Modelled& b = pool[random() % pool.size()];
      bool unite = random() % 2 == 0;
      ClipRegion::Operation op = unite ? ClipRegion::kUnion : ClipRegion::kIntersection;
      ClipRegion r = ClipRegion::combine(op, a.region, b.region);
      std::vector<bool> bits(kW * kH);
      for (size_t i = 0; i < bits.size(); ++i) bits[i] = unite ? (a.bits[i] || b.bits[i]) : (a.bits[i] && b.bits[i]);
      for (int32_t y = -1; y <= kH; ++y) {
        for (int32_t x = -1; x <= kW; ++x) {
          ASSERT_EQ(regionAt(r, x, y), modelAt(bits, x, y)) << "round " << round << " step " << step << " at " << x << "," << y;
        }
      }
      // Every row's boundaries come in increasing pairs.
      if (!r.isRectangular() && !r.isEmpty()) {
        for (int32_t y = r.bounds().y0; y < r.bounds().y1; ++y) {
          std::vector<int32_t> row = rowOf(r, y);
          ASSERT_EQ(row.size() % 2, 0u);
          // Strict order also rules out touching spans: {0, 5, 5, 10} would fail where {0, 10}
          // passes.
          for (size_t i = 1; i < row.size(); ++i) ASSERT_LT(row[i - 1], row[i]);
        }
      }
      pool.push_back({r, bits});
    }
  }
}

}  // namespace
}  // namespace quorrin::imaging
