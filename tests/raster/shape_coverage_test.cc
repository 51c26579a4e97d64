/*
 * Checks the pixel coverage that ShapeCoverageStage derives from a path, counted in sixteenths on
 * a 4 × 4 grid of sub-samples. Most cases build a path with polygon, select a row with setRow,
 * then compare coverage counts or the runs of equally covered pixels with values worked out by
 * hand or by a brute-force winding count. The last case instead lets the pipeline drive the stage,
 * as the mask that picks a span operation for each run.
 */
#include "raster/shape_coverage_stage.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "raster/pixel_stages.h"
#include "raster/raster_pipeline.h"
#include "raster_test_support.h"

namespace quorrin::imaging {
namespace {

using RasterShapeCoverageTest = RasterTest;

// All contours go into one path, so overlapping ones are combined by the fill rule. Each contour
// needs at least one point, since c[0] is read unchecked.
Path polygon(TransientHeap& heap, const std::vector<std::vector<FloatPoint>>& contours) {
  Path path(heap);
  for (const auto& c : contours) {
    path.append(c[0].x, c[0].y, kMoveTo);
    for (size_t i = 1; i < c.size(); ++i) path.append(c[i].x, c[i].y, kLineTo);
    path.append(0, 0, kClose);
  }
  return path;
}

TEST_F(RasterShapeCoverageTest, SubSampleCounts) {
  // A pixel missing one of its sixteen sub-samples gets 240, not 255.
  Path notch = polygon(heap, {{{0, 0}, {1, 0}, {1, 0.75f}, {0.75f, 0.75f}, {0.75f, 1}, {0, 1}}});
  ShapeCoverageStage s(heap, RasterBounds{0, 0, 4, 4, 0, 4}, notch, Matrix{}, false);
  s.setRow(0);
  // The notch takes away the corner from 0.75 to 1 in x and y, which holds a single sub-sample
  // centre, (0.875, 0.875).
  EXPECT_EQ(s.coverage(0), 15);
  // run returns the column just past the run and sets currentOutput to its kind, so the kind and
  // the triple are read only after it.
  EXPECT_EQ(s.run(0, 4), 1);
  EXPECT_EQ(s.currentOutput, kCoveragePartial);
  EXPECT_EQ(s.currentTriple().colour->pixel(0)[0], 240);
  EXPECT_EQ(s.run(1, 4), 4);
  EXPECT_EQ(s.currentOutput, kCoverageEmpty);

  // 0.3 .. 2.6 in x and y: three of four sub-sample columns in pixel 0, two in
  // pixel 2, rows alike.
  Path rect = polygon(heap, {{{0.3f, 0.3f}, {2.6f, 0.3f}, {2.6f, 2.6f}, {0.3f, 2.6f}}});
  ShapeCoverageStage r(heap, RasterBounds{0, 0, 4, 4, 0, 4}, rect, Matrix{}, false);
  r.setRow(0);
  // Sub-sample centres lie at 0.125, 0.375, 0.625 and 0.875. An edge at 0.3 drops the first,
  // leaving 3 × 3 = 9 here, 4 × 3 = 12 in pixel 1 and 2 × 3 = 6 in pixel 2.
  EXPECT_EQ(r.coverage(0), 9);
  EXPECT_EQ(r.coverage(1), 12);
  EXPECT_EQ(r.coverage(2), 6);
  r.setRow(1);
  EXPECT_EQ(r.coverage(1), 16);
  // The full run stops at column 2, where only two of the four sub-sample columns are inside.
  EXPECT_EQ(r.run(1, 4), 2);
  EXPECT_EQ(r.currentOutput, kCoverageFull);
  r.setRow(3);
  EXPECT_EQ(r.run(0, 4), 4);
  EXPECT_EQ(r.currentOutput, kCoverageEmpty);
}

TEST_F(RasterShapeCoverageTest, FillRulesAndShapesBeyondTheColumns) {
  // Both squares turn the same way, so their overlap has winding 2: filled under non-zero, a hole
  // under even-odd. Opposite directions would cancel to 0 and the two rules would agree.
  Path squares = polygon(heap, {{{0, 0}, {3, 0}, {3, 3}, {0, 3}}, {{1, 1}, {6, 1}, {6, 2}, {1, 2}}});
  ShapeCoverageStage nonZero(heap, RasterBounds{0, 0, 4, 4, 0, 4}, squares, Matrix{}, false);
  ShapeCoverageStage evenOdd(heap, RasterBounds{0, 0, 4, 4, 0, 4}, squares, Matrix{}, true);
  nonZero.setRow(1);
  evenOdd.setRow(1);
  EXPECT_EQ(nonZero.coverage(1), 16);
  EXPECT_EQ(evenOdd.coverage(1), 0);
  // The second square leaves the columns on the right: still covered to the end.
  EXPECT_EQ(nonZero.coverage(3), 16);
  EXPECT_EQ(evenOdd.coverage(3), 16);
}

TEST_F(RasterShapeCoverageTest, RandomPolygonsMatchSubSampleCounts) {
  // Each of the sixteen sub-sample centres counted by the winding of the
  // polygon's edges left of it; rows forwards, then a few backwards.
  std::mt19937 random(4242);
  // Wider than the 16 × 16 grid, so that edges also cross or lie beyond its borders.
  std::uniform_real_distribution<float> coordinate(-3, 19);
  for (int round = 0; round < 20; ++round) {
    std::vector<std::vector<FloatPoint>> contours(1 + random() % 2);
    for (auto& c : contours) {
      const size_t n = 3 + random() % 7;
      for (size_t i = 0; i < n; ++i) c.push_back({coordinate(random), coordinate(random)});
    }
    Path path = polygon(heap, contours);
    for (bool evenOdd : {false, true}) {
      ShapeCoverageStage stage(heap, RasterBounds{0, 0, 16, 16, 0, 16}, path, Matrix{}, evenOdd);
      // The final 9 and 2 return to rows already passed, so the result must not depend on rows
      // being visited in increasing order.
      for (int y : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 9, 2}) {
        stage.setRow(y);
        for (int x = 0; x < 16; ++x) {
          int want = 0;
          for (int k = 0; k < 4; ++k) {
            for (int j = 0; j < 4; ++j) {
              const double sx = x + (j + 0.5) / 4;
              const double sy = y + (k + 0.5) / 4;
              int winding = 0;
              for (const auto& c : contours) {
                for (size_t i = 0; i < c.size(); ++i) {
                  const FloatPoint a = c[i];
                  const FloatPoint b = c[(i + 1) % c.size()];
                  const bool down = b.y > a.y;
                  const double top = down ? a.y : b.y;
                  const double bottom = down ? b.y : a.y;
                  // Half-open in y, so a vertex shared by two edges is not counted twice. A
                  // horizontal edge has top equal to bottom and never passes, which also keeps the
                  // division below from being by zero.
                  if (!(top <= sy && sy < bottom)) continue;
                  const double cx = a.x + (b.x - a.x) * ((sy - a.y) / (double(b.y) - a.y));
                  if (cx < sx) winding += down ? 1 : -1;
                }
              }
              want += (evenOdd ? (winding & 1) != 0 : winding != 0) ? 1 : 0;
            }
          }
          ASSERT_EQ(stage.coverage(x), want) << "round " << round << " rule " << evenOdd << " at " << x << "," << y;
        }
      }
    }
  }
}

TEST_F(RasterShapeCoverageTest, MaskedSourceConfinesAColour) {
  const int32_t w = 6;
  std::vector<uint8_t> alpha(w, 0), colour(w, 0);
  RasterView alphaView{alpha.data(), IntRect{0, 0, w, 1}, PixelLayout{-1, 0, 0, 1, w, 0}};
  RasterView colourView{colour.data(), IntRect{0, 0, w, 1}, PixelLayout{-1, 0, 0, 1, w, 0}};
  // Pixel 1 has two of its four sub-sample columns inside: 8 of 16, or 128 as a byte.
  Path shape = polygon(heap, {{{1.5f, 0}, {4, 0}, {4, 1}, {1.5f, 1}}});
  ShapeCoverageStage coverage(heap, RasterBounds{0, 0, w, 1, 0, w}, shape, Matrix{}, false);
  RasterPlanesStage destination(PlaneTriple{nullptr, &alphaView, &colourView});
  const CursorTriple& d = destination.outputs[0];
  SpanOperation pass(SpanKind::kPass, SpanWorker{}, 0);
  SpanOperation full(SpanKind::kLerpConst, SpanWorker{d, CursorTriple{}, d, nullptr, 255, 200, nullptr}, 0);
  SpanOperation partial(SpanKind::kLerpToFull, SpanWorker{d, CursorTriple{}, d, coverage.outputs[2].colour, 0, 200, nullptr}, 0);
  // In the order of the coverage kinds: empty, full, partial. The partial operation reads its
  // coverage from the stage's own output 2.
  SpanOperation* operations[3] = {&pass, &full, &partial};
  CursorTriple outputs[] = {d};
  MaskedSourceStage masked(coverage, destination, operations, outputs, 1);
  RasterPipeline::run(context, IntRect{0, 0, w, 1}, PlaneTriple{nullptr, &alphaView, &colourView}, nullptr, masked);
  EXPECT_EQ(alpha, (std::vector<uint8_t>{0, 128, 255, 255, 0, 0}));
  // The half covered pixel gets 200 · 128/255, about 100; pixels 2 and 3 get the full 200.
  EXPECT_EQ(colour, (std::vector<uint8_t>{0, 100, 200, 200, 0, 0}));
}

}  // namespace
}  // namespace quorrin::imaging
