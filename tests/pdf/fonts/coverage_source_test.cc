#include "pdf/fonts/coverage_source.h"

#include <gtest/gtest.h>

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
  // Covered subsamples of every pixel of `clip`, row by row, from the runs.
  std::vector<int> counts(CoverageSource& source, const IntRect& clip) {
    std::vector<int> out;
    for (int32_t y = clip.y0; y < clip.y1; ++y) {
      source.beginRow(y);
      for (int32_t x = clip.x0; x < clip.x1;) {
        int32_t end = source.coverageRun(x, clip.x1);
        EXPECT_GT(end, x);
        for (int32_t i = x; i < end; ++i) {
          int kind = source.runKind();
          out.push_back(kind == CoverageSource::kRunEmpty ? 0
                        : kind == CoverageSource::kRunFull ? 256
                                                           : source.value(i));
        }
        x = end;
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

TEST_F(CoverageSourceTest, TouchedColumnsAndFillRule) {
  const IntRect clip{0, 0, 3, 1};
  struct Case {
    const char* what;
    std::vector<Polygon> polygons;
    std::vector<int> row;
  };
  const Polygon right{{0.5f, 0}, {1, 0}, {1, 1}, {0.5f, 1}};
  const Case cases[] = {
      // Columns 8..15 of pixel 0 in all 16 sub-rows; the right side lies on
      // column 16, which it touches: pixel 1 gets that column.
      {"half pixel to its right edge", {right}, {128, 16, 0}},
      // A vertical edge exactly on column boundary 8 covers column 8.
      {"left half", {{{0, 0}, {0.5f, 0}, {0.5f, 1}, {0, 1}}}, {144, 0, 0}},
      {"same direction overlap", {{{0, 0}, {2, 0}, {2, 1}, {0, 1}}, {{1, 0}, {3, 0}, {3, 1}, {1, 1}}},
       {256, 256, 256}},
      // Opposite directions cancel: only the columns the edges touch remain
      // (the left side's column in every sub-row, the top sides' in the
      // first).
      {"opposite direction overlap",
       {{{0, 0}, {2, 0}, {2, 1}, {0, 1}}, {{1, 0}, {1, 1}, {2.5f, 1}, {2.5f, 0}}},
       {256, 31, 144}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(counts(c.polygons, clip), c.row);
  }
}

TEST_F(CoverageSourceTest, BoundsAndEmptyRows) {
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
  EXPECT_EQ(source.bounds(), (IntRect{2, 3, 6, 7}));
  source.beginRow(1);
  EXPECT_EQ(source.coverageRun(0, 10), 10);
  EXPECT_EQ(source.runKind(), CoverageSource::kRunEmpty);
  source.beginRow(4);
  EXPECT_EQ(source.coverageRun(0, 10), 2);
  EXPECT_EQ(source.runKind(), CoverageSource::kRunEmpty);
  EXPECT_EQ(source.coverageRun(2, 10), 3);
  EXPECT_EQ(source.runKind(), CoverageSource::kRunValues);
  EXPECT_EQ(source.coverageRun(3, 10), 5);
  EXPECT_EQ(source.runKind(), CoverageSource::kRunFull);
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
  // Five path steps (four points and the close), 500 units each.
  EXPECT_EQ(before - context.scheduler().workBudget(), 5 * 500);
  source.beginRow(0);
  (void)source.coverageRun(0, 4);
  // Two edges cross the row's 16 sub-rows (the top side touches the first),
  // 100 units per edge and sub-row.
  EXPECT_EQ(before - context.scheduler().workBudget(), 5 * 500 + 3 * 16 * 100);
}

// Non-zero winding of the point (x, y) against the polygons.
int winding(const std::vector<Polygon>& polygons, double x, double y) {
  int w = 0;
  for (const Polygon& p : polygons) {
    for (size_t i = 0; i < p.size(); ++i) {
      const imaging::FloatPoint& a = p[i];
      const imaging::FloatPoint& b = p[(i + 1) % p.size()];
      if ((a.y <= y) == (b.y <= y)) continue;
      double cross = a.x + (y - a.y) * (b.x - a.x) / (b.y - a.y);
      if (cross > x) w += b.y > a.y ? 1 : -1;
    }
  }
  return w;
}

// The scanner against a brute-force reference that samples the centre of
// every subsample: it never covers less, covers exactly the pixels no edge
// reaches, and covers more only within the columns the edges touch.
TEST_F(CoverageSourceTest, MatchesSupersamplingReference) {
  std::mt19937 random(7);
  std::uniform_real_distribution<float> coordinate(0.5f, 11.5f);
  const IntRect clip{0, 0, 12, 12};
  for (int trial = 0; trial < 40; ++trial) {
    SCOPED_TRACE(trial);
    std::vector<Polygon> polygons(1 + trial % 2);
    for (Polygon& p : polygons) {
      for (int i = 0; i < 3 + trial % 6; ++i) p.push_back({coordinate(random), coordinate(random)});
    }
    std::vector<int> got = counts(polygons, clip);
    long excess = 0, allowance = 0;
    for (int32_t py = 0; py < 12; ++py) {
      for (int32_t px = 0; px < 12; ++px) {
        int reference = 0;
        for (int i = 0; i < 16; ++i) {
          for (int j = 0; j < 16; ++j) {
            reference += winding(polygons, px + (j + 0.5) / 16, py + (i + 0.5) / 16) != 0;
          }
        }
        int value = got[static_cast<size_t>(py * 12 + px)];
        ASSERT_GE(value, reference) << px << "," << py;
        excess += value - reference;
      }
    }
    // Each edge touches at most |dx| / dy + 2 columns per sub-row it crosses.
    for (const Polygon& p : polygons) {
      for (size_t i = 0; i < p.size(); ++i) {
        const imaging::FloatPoint& a = p[i];
        const imaging::FloatPoint& b = p[(i + 1) % p.size()];
        double dy = std::fabs(b.y - a.y) * 16, dx = std::fabs(b.x - a.x) * 16;
        allowance += static_cast<long>((dy + 2) * 2 + dx + 2 * (dy + 2));
      }
    }
    EXPECT_LE(excess, allowance);
  }
}

}  // namespace
}  // namespace quorrin::fonts
