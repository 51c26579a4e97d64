#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "raster/color_space.h"
#include "raster/pattern_source.h"
#include "raster/raster_pipeline.h"
#include "raster/tiling_pattern.h"
#include "raster_test_support.h"

namespace quorrin::imaging {
namespace {

// Paints the cell-space rectangle `rect` of a cell opaque in `colour` (every
// target pixel whose centre maps inside), counting its calls.
class RectCell final : public CellPainter {
 public:
  RectCell(const PatternDescription& d, FloatRect rect) : m_description(d), m_rect(rect) {}
  const PatternDescription& description() const override { return m_description; }
  bool paintCell(const PlaneTriple& target, const Matrix& cellMatrix) override {
    ++calls;
    Matrix inverse;
    if (invertMatrix(inverse, cellMatrix) == 0) return false;
    const RasterView& a = *target.alpha;
    for (int32_t y = a.rect.y0; y < a.rect.y1; ++y) {
      for (int32_t x = a.rect.x0; x < a.rect.x1; ++x) {
        FloatPoint p = transformPoint(inverse, FloatPoint{x + 0.5f, y + 0.5f});
        if (p.x < m_rect.x0 || p.x >= m_rect.x1 || p.y < m_rect.y0 || p.y >= m_rect.y1) continue;
        *a.pixel(x, y) = 255;
        if (target.colour != nullptr) *target.colour->pixel(x, y) = 200;
      }
    }
    return result;
  }
  int calls = 0;
  bool result = true;

 private:
  PatternDescription m_description;
  FloatRect m_rect;
};

using TilingPatternTest = RasterTest;

// The alpha the stage gives over `rect`, row by row.
std::vector<uint8_t> alphaOf(AppContext& context, PixelStage& stage, const IntRect& rect) {
  int32_t w = rect.x1 - rect.x0, h = rect.y1 - rect.y0;
  std::vector<uint8_t> alpha(size_t(w * h), 7);
  RasterView view{alpha.data(), rect, PixelLayout{-1, 0, 0, 1, w, 1}};
  RasterPipeline::run(context, rect, PlaneTriple{nullptr, &view, nullptr}, nullptr, stage);
  return alpha;
}

TEST_F(TilingPatternTest, SmallCellIsCachedInAnEightPixelTile) {
  RCPtr<ColorSpace> gray = getDeviceColorSpace(context, kFamilyGray);
  // A 4 × 4 device-pixel cell whose left half is painted.
  PatternDescription d{FloatRect{0, 0, 1, 1}, 1, 1, Matrix{4, 0, 0, 4, 0, 0}, false};
  RectCell cell(d, FloatRect{0, 0, 0.5f, 1});
  PatternStage stage;
  TilingPattern pattern(context, stage, cell, IntRect{0, 0, 16, 4}, *gray, false);
  ASSERT_TRUE(pattern.cached());
  EXPECT_EQ(pattern.tileWidth(), 8);
  EXPECT_EQ(pattern.tileHeight(), 8);
  std::vector<uint8_t> alpha = alphaOf(context, stage, IntRect{0, 0, 16, 4});
  for (int32_t y = 0; y < 4; ++y) {
    for (int32_t x = 0; x < 16; ++x) EXPECT_EQ(alpha[size_t(y * 16 + x)], x % 4 < 2 ? 255 : 0) << x << "," << y;
  }
  // A 2 × 2 device-pixel cell still gets an 8 × 8 tile.
  PatternDescription tiny{FloatRect{0, 0, 1, 1}, 1, 1, Matrix{2, 0, 0, 2, 0, 0}, false};
  RectCell tinyCell(tiny, FloatRect{0, 0, 1, 1});
  PatternStage tinyStage;
  TilingPattern small(context, tinyStage, tinyCell, IntRect{0, 0, 8, 8}, *gray, false);
  EXPECT_EQ(small.tileWidth(), 8);
  EXPECT_EQ(small.tileHeight(), 8);
}

TEST_F(TilingPatternTest, LargeTilesArePaintedDirectlyAndNegativeStepsAgree) {
  RCPtr<ColorSpace> rgb = getDeviceColorSpace(context, kFamilyRgb);
  // 2000 × 2000 device pixels per cell: a 4000² tile of 4 bytes (64 MB).
  PatternDescription big{FloatRect{0, 0, 1, 1}, 1, 1, Matrix{2000, 0, 0, 2000, 0, 0}, false};
  RectCell bigCell(big, FloatRect{0, 0, 1, 1});
  PatternStage bigStage;
  TilingPattern direct(context, bigStage, bigCell, IntRect{0, 0, 8, 8}, *rgb, false);
  EXPECT_FALSE(direct.cached());
  EXPECT_FALSE(direct.failed());
  EXPECT_EQ(alphaOf(context, bigStage, IntRect{0, 0, 8, 8}), std::vector<uint8_t>(64, 255));

  std::vector<uint8_t> results[2];
  for (int sign = 0; sign < 2; ++sign) {
    float step = sign == 0 ? 5.0f : -5.0f;
    PatternDescription d{FloatRect{0, 0, 2, 3}, step, step, Matrix{1, 0, 0, 1, 1, 2}, false};
    RectCell cell(d, FloatRect{0, 0, 2, 3});
    PatternStage stage;
    TilingPattern pattern(context, stage, cell, IntRect{0, 0, 23, 17}, *rgb, true);
    results[sign] = alphaOf(context, stage, IntRect{0, 0, 23, 17});
  }
  EXPECT_EQ(results[0], results[1]);
  EXPECT_EQ(results[0][size_t(2 * 23 + 1)], 255);  // (1, 2) is a cell origin
  EXPECT_EQ(results[0][size_t(2 * 23 + 4)], 0);
}

TEST_F(TilingPatternTest, DegenerateFailedAndUnboundedPatterns) {
  RCPtr<ColorSpace> gray = getDeviceColorSpace(context, kFamilyGray);
  // An empty cell box paints nothing.
  PatternDescription empty{FloatRect{3, 0, 3, 1}, 1, 1, Matrix{}, false};
  RectCell emptyCell(empty, FloatRect{0, 0, 1, 1});
  PatternStage emptyStage;
  TilingPattern none(context, emptyStage, emptyCell, IntRect{0, 0, 4, 4}, *gray, false);
  EXPECT_TRUE(none.degenerate());
  EXPECT_TRUE(emptyStage.isEmpty());
  EXPECT_EQ(alphaOf(context, emptyStage, IntRect{0, 0, 4, 4}), std::vector<uint8_t>(16, 0));
  // A cell painter that fails makes the cached pattern fail.
  PatternDescription d{FloatRect{0, 0, 1, 1}, 1, 1, Matrix{4, 0, 0, 4, 0, 0}, false};
  RectCell failing(d, FloatRect{0, 0, 1, 1});
  failing.result = false;
  PatternStage failedStage;
  TilingPattern failed(context, failedStage, failing, IntRect{0, 0, 4, 4}, *gray, false);
  EXPECT_TRUE(failed.failed());
  // Cells of a hundredth of a pixel over a large area: refused, not painted
  // a billion times.
  PatternDescription dust{FloatRect{0, 0, 1, 1}, 1, 1, Matrix{0.01f, 0, 0, 0.01f, 0, 0}, false};
  RectCell dustCell(dust, FloatRect{0, 0, 1, 1});
  PatternStage dustStage;
  TilingPattern hostile(context, dustStage, dustCell, IntRect{0, 0, 1000, 1000}, *gray, true);
  EXPECT_TRUE(hostile.failed());
  EXPECT_EQ(dustCell.calls, 0);
}

// Records the drawing matrices of the pattern content.
class RecordingContent final : public PatternContent {
 public:
  bool paint(const PlaneTriple&, const Matrix& drawing) override {
    drawings.push_back(drawing);
    return true;
  }
  std::vector<Matrix> drawings;
};

struct Box final : BoundsProvider {
  FloatRect bounds() override { return FloatRect{10, 20, 110, 70}; }
};

// Default units: the tile in box units, the content in user space from the
// tile's origin. Width and height 0.5 of a 100 × 50 box at (10, 20): a cell of
// 50 × 25 starting at the box origin.
TEST_F(TilingPatternTest, PatternSourcesUnits) {
  Box box;
  RecordingContent content;
  PatternAttributes a;
  a.width = 0.5f;
  a.height = 0.5f;
  a.content = &content;
  PaintSources out;
  ASSERT_TRUE(buildPatternSources(context, a, out, true, Matrix{}, IntRect{0, 0, 120, 80}, 1, &box));
  ASSERT_FALSE(content.drawings.empty());
  // Direct painting is not needed: the copies overlap the tile's first period,
  // under the tile matrix; the content's user origin is the tile origin.
  const Matrix& first = content.drawings.back();
  FloatPoint origin = transformPoint(first, FloatPoint{0, 0});
  FloatPoint corner = transformPoint(first, FloatPoint{50, 25});
  // In tile pixels: a 50 × 25 cell at twice its size is 100 × 50.
  EXPECT_NEAR(corner.x - origin.x, 100, 1e-3);
  EXPECT_NEAR(corner.y - origin.y, 50, 1e-3);
  EXPECT_EQ(out.opacity->outputs[0].alpha->view.data, fullSample());
  // Both in box units: the content is drawn in cell units (content matrix
  // identity): the cell's (1, 1) is the tile's far corner.
  RecordingContent boxContent;
  a.contentUnitsBox = true;
  a.content = &boxContent;
  ASSERT_TRUE(buildPatternSources(context, a, out, true, Matrix{}, IntRect{0, 0, 120, 80}, 1, &box));
  FloatPoint far = transformPoint(boxContent.drawings.back(), FloatPoint{0.5f, 0.5f});
  FloatPoint near = transformPoint(boxContent.drawings.back(), FloatPoint{0, 0});
  EXPECT_NEAR(far.x - near.x, 100, 1e-3);
  // No area: no sources.
  a.width = 0;
  EXPECT_FALSE(buildPatternSources(context, a, out, true, Matrix{}, IntRect{0, 0, 120, 80}, 1, &box));
}

}  // namespace
}  // namespace quorrin::imaging
