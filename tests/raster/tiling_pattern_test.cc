#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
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

// A rotated pattern painted directly: each row of copies only over the
// columns that meet the target, and still no pixel left uncovered (the cells
// fill their step).
TEST_F(TilingPatternTest, RotatedDirectPatternsPaintOnlyTheCopiesThatMeetTheTarget) {
  RCPtr<ColorSpace> gray = getDeviceColorSpace(context, kFamilyGray);
  const float c = std::cos(0.5f), s = std::sin(0.5f);
  PatternDescription d{FloatRect{0, 0, 1, 1}, 1, 1, Matrix{6 * c, 6 * s, -6 * s, 6 * c, 3, 1}, false};
  RectCell cell(d, FloatRect{0, 0, 1, 1});
  PatternStage stage;
  TilingPattern pattern(context, stage, cell, IntRect{0, 0, 60, 20}, *gray, true);
  EXPECT_EQ(alphaOf(context, stage, IntRect{0, 0, 60, 20}), std::vector<uint8_t>(1200, 255));
  // The bounding box of the target in cell space holds about 100 copies.
  EXPECT_LT(cell.calls, 80) << cell.calls;
  EXPECT_GT(cell.calls, 33) << cell.calls;  // 1200 / 36 cells of 6 × 6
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

// Paints the user-space rectangle (0, 0, 10, 8) opaque in one RGB colour,
// every target pixel whose centre maps inside.
class RectContent final : public PatternContent {
 public:
  bool paint(const PlaneTriple& target, const Matrix& drawing) override {
    Matrix inverse;
    if (invertMatrix(inverse, drawing) == 0) return false;
    const RasterView& a = *target.alpha;
    for (int32_t y = a.rect.y0; y < a.rect.y1; ++y) {
      for (int32_t x = a.rect.x0; x < a.rect.x1; ++x) {
        FloatPoint p = transformPoint(inverse, FloatPoint{x + 0.5f, y + 0.5f});
        if (p.x < 0 || p.x >= 10 || p.y < 0 || p.y >= 8) continue;
        *a.pixel(x, y) = 255;
        uint8_t* c = target.colour->pixel(x, y);
        c[0] = 0xc0;
        c[target.colour->layout.sampleStep] = 0x30;
        c[2 * target.colour->layout.sampleStep] = 0x20;
      }
    }
    return true;
  }
};

// User-space patterns beside rsvg-convert: the tile grid and its offset, with
// and without a scaling pattern transform. Pixel-aligned tiles agree exactly;
// the scaled tiles start at half pixels, whose anti-aliased edges the two
// renderers weigh differently (up to 32 levels there, everything else within
// 2).
TEST_F(TilingPatternTest, PatternsMatchRsvg) {
  const std::string python = svgOraclePython();
  if (python.empty()) GTEST_SKIP() << "rsvg-convert or Pillow missing";
  const int32_t w = 120, h = 80;
  struct Case {
    const char* transform;
    Matrix matrix;
    int tolerance;
  };
  const Case cases[] = {{"", Matrix{}, 0}, {"patternTransform='scale(1.5)'", Matrix{1.5f, 0, 0, 1.5f, 0, 0}, 32}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.transform);
    TransientHeapMark caseMark(heap);
    std::string svg = std::string("<svg xmlns='http://www.w3.org/2000/svg' width='120' height='80'><defs>") +
                      "<pattern id='p' patternUnits='userSpaceOnUse' x='5' y='3' width='20' height='16' " +
                      c.transform + "><rect width='10' height='8' fill='#c03020'/></pattern></defs>" +
                      "<rect width='120' height='80' fill='url(#p)'/></svg>";
    std::vector<uint8_t> want = renderSvgRgba(python, svg, w, h);
    ASSERT_FALSE(want.empty());

    RectContent content;
    PatternAttributes a;
    a.tileUnitsBox = false;
    a.transform = c.matrix;
    a.x = 5;
    a.y = 3;
    a.width = 20;
    a.height = 16;
    a.content = &content;
    PaintSources sources;
    ASSERT_TRUE(buildPatternSources(context, a, sources, true, Matrix{}, IntRect{0, 0, w, h}, 1, nullptr));
    std::vector<uint8_t> alpha(size_t(w * h)), colour(size_t(w * h * 3));
    RasterView alphaView{alpha.data(), IntRect{0, 0, w, h}, PixelLayout{-1, 0, 0, 1, w, 1}};
    RasterView colourView{colour.data(), IntRect{0, 0, w, h}, PixelLayout{3, 0, 1, 3, w * 3, 1}};
    RasterPipeline::run(context, IntRect{0, 0, w, h}, PlaneTriple{nullptr, &alphaView, &colourView}, nullptr,
                        *sources.colour);
    int worst = 0;
    int32_t off = 0;  // pixels more than 2 levels apart
    for (int32_t i = 0; i < w * h; ++i) {
      // rsvg writes unpremultiplied RGBA: compare alpha and premultiplied colour.
      int wa = want[size_t(i * 4 + 3)];
      int d = std::abs(int(alpha[size_t(i)]) - wa);
      for (int k = 0; k < 3; ++k) {
        int premultiplied = (want[size_t(i * 4 + k)] * wa + 127) / 255;
        d = std::max(d, std::abs(int(colour[size_t(i * 3 + k)]) - premultiplied));
      }
      worst = std::max(worst, d);
      off += d > 2 ? 1 : 0;
    }
    EXPECT_LE(worst, c.tolerance);
    // Only edge pixels differ: a tile edge crosses at most 2 columns and 2 rows
    // of pixels per 30 × 24 tile.
    EXPECT_LE(off, w * h / 6);
    RecordProperty(std::string("off_") + std::to_string(&c - cases), off);
    RecordProperty(std::string("worst_") + std::to_string(&c - cases), worst);
  }
}

TEST_F(TilingPatternTest, TileMarginsRepeatThePeriod) {
  // A 5 × 3 tile of two-sample pixels in a raster widened by 3 columns and 2
  // rows on each side; with a whole-pixel period every margin pixel is an
  // exact periodic copy.
  const IntRect tile{0, 0, 5, 3};
  const IntRect raster{-3, -2, 8, 5};
  constexpr int32_t kBytes = 2;
  const int32_t stride = (raster.x1 - raster.x0) * kBytes;
  std::vector<uint8_t> data(size_t(stride * (raster.y1 - raster.y0)), 0xEE);
  auto at = [&](int32_t x, int32_t y, int32_t c) -> uint8_t& {
    return data[size_t((y - raster.y0) * stride + (x - raster.x0) * kBytes + c)];
  };
  for (int32_t y = 0; y < 3; ++y) {
    for (int32_t x = 0; x < 5; ++x) {
      at(x, y, 0) = uint8_t(17 * x + 50 * y);
      at(x, y, 1) = uint8_t(255 - 9 * x * y);
    }
  }
  wrapTileMargins(data.data(), kBytes, stride, tile, raster, FloatPoint{5, 3});
  for (int32_t y = raster.y0; y < raster.y1; ++y) {
    for (int32_t x = raster.x0; x < raster.x1; ++x) {
      const int32_t tx = ((x % 5) + 5) % 5;
      const int32_t ty = ((y % 3) + 3) % 3;
      for (int32_t c = 0; c < kBytes; ++c) EXPECT_EQ(at(x, y, c), at(tx, ty, c)) << x << "," << y << "," << c;
    }
  }
  // A period of 10.5 over an 11-column tile: the column just left of the
  // tile lies half-way between columns 9 and 10 (weight 128), the one before
  // half-way between 8 and 9; right of the tile the period starts again at
  // 0.5 (columns 0 and 1).
  const IntRect wide{0, 0, 11, 1};
  const IntRect widened{-2, 0, 12, 1};
  std::vector<uint8_t> row(14);
  for (int32_t x = 0; x < 11; ++x) row[size_t(x + 2)] = uint8_t(x * x * 2);
  wrapTileMargins(row.data(), 1, 14, wide, widened, FloatPoint{10.5f, 1});
  struct Margin {
    int32_t x;
    int32_t from;
  };
  for (const Margin& m : {Margin{-1, 9}, Margin{-2, 8}, Margin{11, 0}}) {
    const double want = (row[size_t(m.from + 2)] * 127.0 + row[size_t(m.from + 3)] * 128.0) / 255;
    EXPECT_NEAR(row[size_t(m.x + 2)], want, 0.5 + 1e-9) << m.x;
  }
}

}  // namespace
}  // namespace quorrin::imaging
