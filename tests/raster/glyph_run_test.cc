#include "raster/glyph_run_source.h"

#include <gtest/gtest.h>

#include <vector>

#include "raster/raster_pipeline.h"
#include "raster/span_operations.h"
#include "raster_test_support.h"

namespace quorrin::imaging {
namespace {

// Every glyph is a 2 × 2 block above its origin whose bytes tell its phase.
class BlockStrike final : public GlyphStrike {
 public:
  BlockStrike(uint32_t nx, uint32_t ny, bool cache) : GlyphStrike(nx, ny, cache) {}
  GlyphImage* renderGlyph(TransientHeap& heap, int32_t glyphId, int32_t phaseX, int32_t, const IntRect* clip) override {
    ++renders;
    lastClip = clip != nullptr ? *clip : IntRect{0, 0, 0, 0};
    auto* pixels = static_cast<uint8_t*>(heap.alloc(4));
    std::fill(pixels, pixels + 4, static_cast<uint8_t>(100 + 10 * phaseX));
    auto* image = static_cast<GlyphImage*>(heap.alloc(sizeof(GlyphImage)));
    *image = GlyphImage{{}, glyphId, 0, 0, -2, 2, 0, 2, pixels};
    return image;
  }
  int renders = 0;
  IntRect lastClip{};
};

using RasterGlyphRunTest = RasterTest;

TEST_F(RasterGlyphRunTest, PlacementPhasesAndCarries) {
  BlockStrike strike(4, 1, true);
  const GlyphPosition glyphs[] = {{10.9f, 5, 1}, {3.3f, 5, 1}, {3.3f, 5, 1}, {500, 5, 2}, {1e20f, 5, 3}};
  GlyphRunSource run(heap, IntRect{0, 0, 100, 100}, strike, Matrix{}, glyphs, 5);
  ASSERT_EQ(run.placedCount(), 3);  // off-clip and far-away glyphs are not placed
  EXPECT_EQ(run.placed(0).box, (IntRect{11, 3, 13, 5}));  // px 4: phase 0, carry 1
  EXPECT_EQ(run.placed(0).image->pixels[0], 100);
  EXPECT_EQ(run.placed(1).box, (IntRect{3, 3, 5, 5}));  // 0.3 · 4 rounds to phase 1
  EXPECT_EQ(run.placed(1).image->pixels[0], 110);
  EXPECT_EQ(strike.renders, 4);  // the third glyph reuses the image of the second
  EXPECT_EQ(run.bounds, (IntRect{3, 3, 13, 5}));
}

TEST_F(RasterGlyphRunTest, NoPhasesAndUncachedGlyphs) {
  BlockStrike strike(0, 0, false);
  const GlyphPosition glyphs[] = {{7.6f, 9.2f, 4}};
  GlyphRunSource run(heap, IntRect{0, 0, 50, 50}, strike, Matrix{}, glyphs, 1);
  ASSERT_EQ(run.placedCount(), 1);
  EXPECT_EQ(run.placed(0).box, (IntRect{8, 7, 10, 9}));  // one phase: rounds to the next pixel
  EXPECT_EQ(strike.lastClip, (IntRect{-9, -11, 45, 43}));  // the clip around the origin, widened by 2
}

TEST_F(RasterGlyphRunTest, CoverageInThePipeline) {
  BlockStrike strike(1, 1, true);
  const GlyphPosition glyphs[] = {{1, 2, 1}, {2, 2, 1}};  // overlapping blocks unite their coverage
  GlyphRunSource run(heap, IntRect{0, 0, 6, 3}, strike, Matrix{}, glyphs, 2);
  std::vector<uint8_t> shape(6 * 3, 7);
  RasterView view{shape.data(), IntRect{0, 0, 6, 3}, PixelLayout{-1, 0, 0, 1, 6, 0}};
  RasterPipeline::run(context, IntRect{0, 0, 6, 3}, PlaneTriple{&view, nullptr, nullptr}, nullptr, run);
  const uint8_t u = unite<ByteWeights>(100, 100);
  const std::vector<uint8_t> want = {0, 100, u, 100, 0, 0, 0, 100, u, 100, 0, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(shape, want);
}

// Every glyph is one row of 19 bytes above its origin, some of them 0, the
// others telling the glyph and the column.
class RowStrike final : public GlyphStrike {
 public:
  static constexpr int32_t kWidth = 19;
  RowStrike() : GlyphStrike(1, 1, true) {}
  GlyphImage* renderGlyph(TransientHeap& heap, int32_t glyphId, int32_t, int32_t, const IntRect*) override {
    auto* pixels = static_cast<uint8_t*>(heap.alloc(kWidth));
    for (int32_t x = 0; x < kWidth; ++x) pixels[x] = x % 6 == 0 ? 0 : static_cast<uint8_t>(glyphId * 40 + x * 13);
    auto* image = static_cast<GlyphImage*>(heap.alloc(sizeof(GlyphImage)));
    *image = GlyphImage{{}, glyphId, 0, 0, -1, kWidth, 0, kWidth, pixels};
    return image;
  }
};

// Glyphs wider than a word, apart, side by side, overlapping partly and
// almost whole, give the row the union of their coverage byte by byte.
TEST_F(RasterGlyphRunTest, WideGlyphsUniteWhereTheyMeet) {
  RowStrike strike;
  const GlyphPosition glyphs[] = {{0, 1, 1}, {12, 1, 2}, {31, 1, 3}, {50, 1, 4}, {51, 1, 5}};
  GlyphRunSource run(heap, IntRect{0, 0, 100, 2}, strike, Matrix{}, glyphs, 5);
  ASSERT_EQ(run.placedCount(), 5);
  std::vector<uint8_t> want(size_t(run.bounds.x1 - run.bounds.x0), 0);
  for (int32_t i = 0; i < run.placedCount(); ++i) {
    const GlyphRunSource::Placed& p = run.placed(i);
    for (int32_t x = 0; x < RowStrike::kWidth; ++x) {
      uint8_t& held = want[size_t(p.box.x0 - run.bounds.x0 + x)];
      held = unite<ByteWeights>(held, p.image->pixels[x]);
    }
  }
  run.setRow(0);
  EXPECT_EQ(std::vector<uint8_t>(run.rowCoverage(), run.rowCoverage() + want.size()), want);
}

}  // namespace
}  // namespace quorrin::imaging
