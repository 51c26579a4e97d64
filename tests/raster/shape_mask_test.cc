#include "raster/shape_mask.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "raster/path_rasterizer.h"
#include "raster/pixel_stages.h"
#include "raster/raster_pipeline.h"
#include "raster_test_support.h"

namespace quorrin::imaging {
namespace {

using RasterShapeMaskTest = RasterTest;

Path rectangle(TransientHeap& heap, float x0, float y0, float x1, float y1) {
  Path path(heap);
  path.append(x0, y0, kMoveTo);
  path.append(x1, y0, kLineTo);
  path.append(x1, y1, kLineTo);
  path.append(x0, y1, kLineTo);
  path.append(0, 0, kClose);
  return path;
}

TEST_F(RasterShapeMaskTest, MatrixClassesAndSetUp) {
  const struct {
    Matrix m;
    int32_t want;
  } classes[] = {
      {{1, 0, 0, 1, 5, 5}, 1},  {{2, 0, 0, -1, 0, 0}, 2}, {{-1, 0, 0, 3, 0, 0}, 3}, {{-1, 0, 0, -1, 0, 0}, 4},
      {{0, 1, 1, 0, 0, 0}, 5},  {{0, 1, -1, 0, 7, 9}, 6}, {{0, -1, 1, 0, 7, 9}, 7}, {{0, -1, -1, 0, 0, 0}, 8},
      {{1, 0.5f, 0, 1, 0, 0}, 0}, {{0, 0, 0, 1, 0, 0}, 0}, {{0, 0, 0, 0, 0, 0}, 0},
  };
  for (const auto& c : classes) EXPECT_EQ(PathRasterizer::classifyMatrix(c.m), c.want) << c.m.a << c.m.b << c.m.c;

  PathRasterizer r;
  r.scale = 4;
  r.setup(IntRect{10, 20, 30, 40}, Matrix{2, 0, 0, 2, 4, 0}, nullptr, false);
  ASSERT_FALSE(r.failed);
  EXPECT_EQ(r.matrixClass, 1);
  EXPECT_EQ(r.pathClip, (IntRect{2, 9, 14, 21}));  // (3..13, 10..20) widened by one
  EXPECT_FLOAT_EQ(r.centre.x, 8);
  EXPECT_FLOAT_EQ(r.centre.y, 15);
  EXPECT_EQ(r.matrix.e, 0);
  EXPECT_EQ(r.originX, -80);
  EXPECT_EQ(r.originY, -120);
  // Rebased: the clip box at the origin, the translation moved with it.
  r.setup(IntRect{10, 20, 30, 40}, Matrix{2, 0, 0, 2, 4, 0}, nullptr, true);
  EXPECT_EQ(r.clip, (IntRect{0, 0, 20, 20}));
  EXPECT_EQ(r.pathClip, (IntRect{2, 9, 14, 21}));
  EXPECT_EQ(r.originX, 4 * (-10 - 10));
  // A singular matrix, and one whose inverse throws the clip box out of the
  // 32-bit range, fail.
  r.setup(IntRect{0, 0, 10, 10}, Matrix{1, 2, 2, 4, 0, 0}, nullptr, false);
  EXPECT_TRUE(r.failed);
  r.setup(IntRect{0, 0, 1000, 10}, Matrix{2e-7f, 0, 0, 1, 0, 0}, nullptr, false);
  EXPECT_TRUE(r.failed);
}

TEST_F(RasterShapeMaskTest, CurveBoxesAgainstTheClipBox) {
  PathRasterizer r;
  r.setup(IntRect{0, 0, 20, 20}, Matrix{}, nullptr, false);  // path clip box -1..21
  const struct {
    FloatPoint p[4];
    int32_t want;
  } cases[] = {
      {{{2, 2}, {5, 1}, {8, 9}, {12, 18}}, 1},          // inside
      {{{-9, 2}, {-5, 4}, {-4, 9}, {-2, 18}}, 2},       // wholly left
      {{{2, 30}, {5, 31}, {8, 39}, {12, 38}}, 2},       // wholly below
      {{{15, 2}, {25, 1}, {28, 9}, {12, 18}}, 3},       // across the right edge
      {{{5, 5}, {5, 5}, {5, 5}, {5, 5}}, 1},            // an empty box
      {{{NAN, 5}, {5, 5}, {6, 6}, {7, 7}}, 2},          // not a number: nothing to draw
      {{{-3e38f, 5}, {3e38f, 5}, {6, 6}, {7, 9}}, 3},   // saturated coordinates
  };
  for (const auto& c : cases) EXPECT_EQ(r.classifyCurveBox(c.p[0], c.p[1], c.p[2], c.p[3]), c.want) << c.p[0].x;
}

TEST_F(RasterShapeMaskTest, MaskedSolidColour) {
  // A grey source confined to x 1.5 .. 4: pixel 1 half covered (128).
  const int32_t w = 6;
  std::vector<uint8_t> alpha(w, 9), colour(w, 9);
  RasterView alphaView{alpha.data(), IntRect{0, 0, w, 1}, PixelLayout{-1, 0, 0, 1, w, 0}};
  RasterView colourView{colour.data(), IntRect{0, 0, w, 1}, PixelLayout{-1, 0, 0, 1, w, 0}};
  const PlaneTriple destination{nullptr, &alphaView, &colourView};
  const uint8_t grey = 200;
  SolidColorSource source(&grey, 1);
  Path shape = rectangle(heap, 1.5f, 0, 4, 1);
  MaskedSourceStage& masked =
      buildShapeMask(heap, RasterBounds{0, 0, w, 1, 0, w}, shape, Matrix{}, false, destination, source);
  EXPECT_EQ(masked.bounds, (IntRect{1, 0, 4, 1}));
  RasterPipeline::run(context, IntRect{0, 0, w, 1}, destination, nullptr, masked);
  EXPECT_EQ(alpha, (std::vector<uint8_t>{0, 128, 255, 255, 0, 0}));
  EXPECT_EQ(colour, (std::vector<uint8_t>{0, 100, 200, 200, 0, 0}));
}

TEST_F(RasterShapeMaskTest, ConstantShapeIsScaledAndKindsAreDispatched) {
  const int32_t w = 6;
  // A source that is only a constant shape of 200: partly covered pixels get
  // the coverage scaled by it.
  std::vector<uint8_t> shapePlane(w, 9);
  RasterView shapeView{shapePlane.data(), IntRect{0, 0, w, 1}, PixelLayout{-1, 0, 0, 1, w, 0}};
  uint8_t level = 200;
  RasterView constant{&level, kUnboundedRect, kConstantLayout};
  RasterPlanesStage shapeSource(PlaneTriple{&constant, nullptr, nullptr});
  Path shape = rectangle(heap, 1.5f, 0, 4.25f, 1);
  MaskedSourceStage& scaled = buildShapeMask(heap, RasterBounds{0, 0, w, 1, 0, w}, shape, Matrix{}, false,
                                             PlaneTriple{&shapeView, nullptr, nullptr}, shapeSource);
  RasterPipeline::run(context, IntRect{0, 0, w, 1}, PlaneTriple{&shapeView, nullptr, nullptr}, nullptr, scaled);
  EXPECT_EQ(shapePlane, (std::vector<uint8_t>{0, 100, 200, 200, 50, 0}));  // 200·128/255, 200·64/255

  // A source with three run kinds (another shape's coverage: empty, full,
  // partial) masked by a rectangle: each partly masked pixel multiplies the
  // kind's own sample.
  std::vector<uint8_t> out(w, 9);
  RasterView outView{out.data(), IntRect{0, 0, w, 1}, PixelLayout{-1, 0, 0, 1, w, 0}};
  Path inner = rectangle(heap, 0.5f, 0, 3.5f, 1);
  ShapeCoverageStage kinds(heap, RasterBounds{0, 0, w, 1, 0, w}, inner, Matrix{}, false);
  Path mask = rectangle(heap, 0.75f, 0, 5.5f, 1);
  MaskedSourceStage& dispatched = buildShapeMask(heap, RasterBounds{0, 0, w, 1, 0, w}, mask, Matrix{}, false,
                                                 PlaneTriple{nullptr, nullptr, &outView}, kinds);
  RasterPipeline::run(context, IntRect{0, 0, w, 1}, PlaneTriple{nullptr, nullptr, &outView}, nullptr, dispatched);
  // Source 128, 255, 255, 128, 0, 0; mask 64 (1/4), full, full, full, full,
  // 128: 128·64/255, then the source's own samples, then 0·128.
  EXPECT_EQ(out, (std::vector<uint8_t>{32, 255, 255, 128, 0, 0}));
}

TEST_F(RasterShapeMaskTest, SpanLimits) {
  uint8_t level = 1;
  SolidColorSource source(&level, 1);
  Path shape = rectangle(heap, 0, 0, 4, 4);
  std::vector<uint8_t> plane(4, 0);
  RasterView view{plane.data(), IntRect{0, 0, 4, 1}, PixelLayout{-1, 0, 0, 1, 4, 0}};
  EXPECT_EQ(raisedCode([&] {
              (void)buildShapeMask(heap, RasterBounds{0, 0, 4, 4, 4, 2}, shape, Matrix{}, false,
                                   PlaneTriple{nullptr, nullptr, &view}, source);
            }),
            kLimitExceeded);
  EXPECT_EQ(raisedCode([&] {
              (void)buildShapeMask(heap, RasterBounds{0, 0, 4, 4, 3, 3}, shape, Matrix{}, false,
                                   PlaneTriple{nullptr, nullptr, &view}, source);
            }),
            -1);
  // A matrix under which the clip box has no path-space image: nothing covered.
  ShapeCoverageStage none(heap, RasterBounds{0, 0, 1000, 4, 0, 1000}, shape, Matrix{2e-7f, 0, 0, 1, 0, 0}, false);
  none.setRow(1);
  EXPECT_EQ(none.run(0, 1000), 1000);
  EXPECT_EQ(none.currentOutput, kCoverageEmpty);
}

}  // namespace
}  // namespace quorrin::imaging
