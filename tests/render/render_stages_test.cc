/*
 * Runs small hand-built rasters through a canvas paint and two pipeline stages, then compares
 * every output byte with a value worked out in the test. The first two tests share one pair of
 * overlapping glyph masks as coverage: one weighs the ink by the mask byte, the other only asks
 * whether a pixel lies inside. The third multiplies planes by a mask. Planes are passed in the
 * order shape, alpha, colour, and a null entry means that plane is absent.
 */
#include <gtest/gtest.h>

#include <vector>

#include "composite_test_support.h"
#include "raster/canvas.h"
#include "raster/pixel_stages.h"
#include "raster/raster_pipeline.h"
#include "render/glyph_mask_coverage.h"
#include "render/mask_multiply_stage.h"
#include "render/selector_stage.h"
#include "runtime/app_context.h"
#include "runtime/transient_heap.h"

namespace mrend {
namespace {

namespace imaging = quorrin::imaging;
using imaging::PixelLayout;
using imaging::RasterView;

// A packed one-byte-per-sample buffer of `width` x `height` pixels.
RasterView packedView(std::vector<uint8_t>& bytes, int32_t width, int32_t height, int32_t samples) {
  // The returned view keeps a raw pointer into `bytes`, so the caller must keep the vector alive
  // and must not resize it while the view is in use.
  bytes.assign(size_t(width * height * samples), 0);
  return RasterView{bytes.data(), {0, 0, width, height},
                    PixelLayout{samples == 1 ? -1 : samples, 0, 1, samples, width * samples, 0}};
}

// Two overlapping glyphs: 0x0F over columns 1-2 of rows 0-1, 0xF0 over
// columns 2-3 of rows 1-2.
struct TwoGlyphs {
  // `a` and `b` come before `glyphs` because members are initialised in declaration order and the
  // glyphs take their data pointers. A copy of the struct would still point at the original's
  // bytes.
  std::vector<uint8_t> a = std::vector<uint8_t>(4, 0x0F), b = std::vector<uint8_t>(4, 0xF0);
  GlyphMaskCoverage::Glyph glyphs[2] = {{1, 0, 3, 2, a.data()}, {2, 1, 4, 3, b.data()}};
  // The united mask byte of pixel (x, y).
  static uint8_t at(int32_t x, int32_t y) {
    // Both boxes cover pixel (2, 1), where 0x0F | 0xF0 gives a full 0xFF; elsewhere at most one of
    // them contributes.
    uint8_t v = 0;
    if (x >= 1 && x < 3 && y >= 0 && y < 2) v |= 0x0F;
    if (x >= 2 && x < 4 && y >= 1 && y < 3) v |= 0xF0;
    return v;
  }
};

TEST(RenderStagesTest, GlyphMasksPaintIntoAGreyCanvas) {
  quorrin::AppContext& context = quorrin::defaultAppContext();
  const quorrin::RCPtr<imaging::ColorSpace> gray = imaging::getDeviceColorSpace(context, imaging::kFamilyGray);
  std::vector<uint8_t> bytes;
  RasterView grey = packedView(bytes, 5, 4, 1);
  // Every pixel starts at a different level, 20 to 39, so a result written to the wrong place
  // shows up.
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t(20 + i);
  const std::vector<uint8_t> before = bytes;
  PlanesSourceMaker client(context, {nullptr, nullptr, &grey});
  imaging::PlaneSetRequest layout;
  Canvas canvas(context, {0, 0, 5, 4, 0, 5}, {nullptr, nullptr, &grey}, *gray, layout, client, false);
  // Declared ahead of the coverage that takes memory from the same heap, so the mark is destroyed
  // after it.
  quorrin::TransientHeapMark mark(context.transientHeap());
  TwoGlyphs run;
  GlyphMaskCoverage coverage(context.transientHeap(), run.glyphs, 2);
  const uint8_t ink = 200;
  imaging::SolidColorSource colour(&ink, 1);
  canvas.paint({0, 0, 5, 4}, nullptr, coverage, nullptr, colour);
  for (int32_t y = 0; y < 4; ++y) {
    for (int32_t x = 0; x < 5; ++x) {
      EXPECT_EQ(bytes[size_t(y * 5 + x)], compositetest::moveTowards(before[size_t(y * 5 + x)], 200, TwoGlyphs::at(x, y)))
          << x << "," << y;
    }
  }
}

TEST(RenderStagesTest, SelectorTakesTheInsideStageWhereTheCoverageIsInside) {
  quorrin::AppContext& context = quorrin::defaultAppContext();
  quorrin::TransientHeapMark mark(context.transientHeap());
  TwoGlyphs run;
  GlyphMaskCoverage coverage(context.transientHeap(), run.glyphs, 2);
  const uint8_t outsideColour[3] = {1, 2, 3}, insideColour[3] = {200, 100, 50};
  imaging::SolidColorSource outside(outsideColour, 3), inside(insideColour, 3);
  SelectorStage selector(context.transientHeap(), coverage, outside, inside);
  ASSERT_EQ(selector.outputCount, 2);
  std::vector<uint8_t> bytes;
  RasterView rgb = packedView(bytes, 6, 4, 3);
  imaging::RasterPipeline::run(context, {0, 0, 6, 4}, {nullptr, nullptr, &rgb}, nullptr, selector);
  for (int32_t y = 0; y < 4; ++y) {
    for (int32_t x = 0; x < 6; ++x) {
      // Inside: the union's columns 1..3 on its rows 0..2, whatever the mask bytes.
      const uint8_t* expected = y < 3 && x >= 1 && x < 4 ? insideColour : outsideColour;
      // Pixel (3, 0) has mask byte 0, since neither glyph's box reaches it, yet it lies in the
      // union's bounds and must show the inside colour.
      for (int32_t k = 0; k < 3; ++k) EXPECT_EQ(bytes[size_t((y * 6 + x) * 3 + k)], expected[k]) << x << "," << y;
    }
  }
}

TEST(RenderStagesTest, MaskMultiplyScalesEveryGroupByTheMask) {
  quorrin::AppContext& context = quorrin::defaultAppContext();
  quorrin::TransientHeapMark mark(context.transientHeap());
  const std::vector<uint8_t> values = {255, 0, 255, 128, 200, 1};
  const std::vector<uint8_t> masks = {255, 255, 0, 255, 128, 254};
  // Alpha is the colour row reversed, so a stage that mixed up the two planes would fail.
  std::vector<uint8_t> colourBytes(values), alphaBytes(values.rbegin(), values.rend()), maskBytes(masks);
  const quorrin::IntRect rect{0, 0, 6, 1};
  RasterView colour{colourBytes.data(), rect, PixelLayout{-1, 0, 1, 1, 6, 0}};
  RasterView alpha{alphaBytes.data(), rect, PixelLayout{-1, 0, 1, 1, 6, 0}};
  RasterView mask{maskBytes.data(), rect, PixelLayout{-1, 0, 1, 1, 6, 0}};
  imaging::RasterPlanesStage source({nullptr, &alpha, &colour});
  imaging::RasterPlanesStage maskStage({nullptr, nullptr, &mask});
  MaskMultiplyStage multiplied(context.transientHeap(), source, maskStage, rect);
  std::vector<uint8_t> shapeOut(6), alphaOut(6), colourOut(6);
  RasterView s{shapeOut.data(), rect, PixelLayout{-1, 0, 1, 1, 6, 0}};
  RasterView a{alphaOut.data(), rect, PixelLayout{-1, 0, 1, 1, 6, 0}};
  RasterView c{colourOut.data(), rect, PixelLayout{-1, 0, 1, 1, 6, 0}};
  imaging::RasterPipeline::run(context, rect, {&s, &a, &c}, nullptr, multiplied);
  // Integer form of v * m / 255, rounded down: 200 by 128 gives 3302400 >> 15 = 100, and 1 by 254
  // gives 32766 >> 15 = 0. A mask of 255 leaves each byte value as it is.
  auto times = [](int v, int m) { return uint8_t((v * m * 129) >> 15); };
  for (size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(colourOut[i], times(values[i], masks[i])) << i;
    EXPECT_EQ(alphaOut[i], times(values[5 - i], masks[i])) << i;
    EXPECT_EQ(shapeOut[i], times(255, masks[i])) << i;  // no shape: the unit constant
  }
  EXPECT_EQ(colourOut[0], 255);  // 255 x 255 stays 255
  EXPECT_EQ(colourOut[2], 0);
  EXPECT_EQ(colourOut[1], 0);
}

}  // namespace
}  // namespace mrend
