#include "fonts/glyph_renderer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "font_test_support.h"
#include "fonts/cff_font_program.h"
#include "fonts/sfnt_font_program.h"

namespace quorrin::fonts {
namespace {

using testing::FontTest;
using testing::readFile;

class GlyphRendererTest : public FontTest {
 protected:
  // The coverage-weighted centre of a bitmap, in pixels.
  static std::pair<double, double> centre(const GlyphBitmap& b) {
    double sum = 0, sx = 0, sy = 0;
    for (int32_t y = 0; y < b.height(); ++y) {
      for (int32_t x = 0; x < b.width(); ++x) {
        double v = b.pixels()[y * b.width() + x];
        sum += v;
        sx += v * (b.x0 + x + 0.5);
        sy += v * (b.y0 + y + 0.5);
      }
    }
    return {sx / sum, sy / sum};
  }
};

TEST_F(GlyphRendererTest, TrueTypeGlyphs) {
  std::vector<uint8_t> bytes = readFile("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
  if (bytes.empty()) GTEST_SKIP();
  auto program = openSfnt(bytes);
  // 20 pixels per em, y down.
  auto renderer = createRenderer(*program, imaging::Matrix{20, 0, 0, -20, 0, 0});
  EXPECT_EQ(renderer->steps(), (SubpixelSteps{4, 1}));
  EXPECT_TRUE(renderer->smallGlyphs());

  GlyphBitmap* notdef = renderer->renderGlyph(*program, 0, 0, nullptr);
  EXPECT_EQ(notdef->width() * notdef->height(), 0);
  EXPECT_EQ(notdef->size, sizeof(GlyphBitmap));

  // Glyph 36 is "A": a solid interior pixel is 255, the edges partial.
  GlyphBitmap* a = renderer->renderGlyph(*program, 36, 0, nullptr);
  ASSERT_GT(a->width(), 8);
  ASSERT_GT(a->height(), 10);
  EXPECT_LE(a->y1, 1);    // above the baseline (y down), touching it at most
  EXPECT_GE(a->y0, -16);  // cap height 0.73 em
  int full = 0, partial = 0;
  for (int32_t i = 0; i < a->width() * a->height(); ++i) {
    full += a->pixels()[i] == 255;
    partial += a->pixels()[i] != 0 && a->pixels()[i] != 255;
  }
  EXPECT_GT(full, 10);
  EXPECT_GT(partial, 10);
  // Variant 1 of 4 steps: a quarter pixel to the right.
  GlyphBitmap* shifted = renderer->renderGlyph(*program, 36, 1, nullptr);
  auto [x0, y0] = centre(*a);
  auto [x1, y1] = centre(*shifted);
  EXPECT_NEAR(x1 - x0, 0.25, 0.03);
  EXPECT_NEAR(y1 - y0, 0, 0.01);
  // A clip wholly above the glyph leaves it empty.
  IntRect above{-50, -100, 50, -60};
  GlyphBitmap* clipped = renderer->renderGlyph(*program, 36, 0, &above);
  EXPECT_EQ(clipped->width() * clipped->height(), 0);
}

TEST_F(GlyphRendererTest, CffGlyphCellAndCoverage) {
  std::vector<uint8_t> bytes = readFile("/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf");
  if (bytes.empty()) GTEST_SKIP();
  auto program = openCff(bytes, false);
  auto renderer = createRenderer(*program, imaging::Matrix{30, 0, 0, -30, 0, 0});
  EXPECT_EQ(renderer->steps(), (SubpixelSteps{2, 1}));
  const IntRect& cell = renderer->glyphCell();
  EXPECT_LT(cell.x0, 0);
  EXPECT_GT(cell.x1, 30 * 8 / 2);
  // The "I" of a sans font: a vertical bar, full in its middle rows.
  uint32_t glyph = program->glyphForStandardCode('I');
  ASSERT_NE(glyph, 0u);
  GlyphBitmap* bar = renderer->renderGlyph(*program, glyph, 0, nullptr);
  ASSERT_GT(bar->height(), 18);
  int middle = bar->height() / 2;
  int full = 0;
  for (int32_t x = 0; x < bar->width(); ++x) full += bar->pixels()[middle * bar->width() + x] == 255;
  EXPECT_GE(full, 1);
  EXPECT_GT(renderer->memoryFootprint(), 200u);
}

TEST_F(GlyphRendererTest, ProgramsCacheRenderersByLinearPart) {
  std::vector<uint8_t> bytes = readFile("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
  if (bytes.empty()) GTEST_SKIP();
  auto program = openSfnt(bytes);
  auto first = program->renderer(imaging::Matrix{12, 0, 0, -12, 0, 0});
  auto moved = program->renderer(imaging::Matrix{12, 0, 0, -12, 5.5f, 3});
  auto other = program->renderer(imaging::Matrix{13, 0, 0, -13, 0, 0});
  EXPECT_EQ(first.get(), moved.get());
  EXPECT_NE(first.get(), other.get());
  EXPECT_EQ(first->refCount(), 3u);  // two holders and the cache
}

}  // namespace
}  // namespace quorrin::fonts
