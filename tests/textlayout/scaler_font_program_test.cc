/*
 * Checks the font programs made from font records and the glyph renderers they hand out. A test
 * turns a file or a byte string into a record, asks renderingProgram for its program, then asks
 * the program for a renderer of a matrix and the renderer for glyph bitmaps. The checks cover
 * subpixel steps, renderer sharing, outlines, extreme scales and pixel agreement with an external
 * rendering. Each test builds its own record, and those that use an installed font skip or pass
 * over it when it is absent.
 */
#include "textlayout/scaler_font_program.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "../test_io.h"
#include "foundation/buffer.h"
#include "foundation/string.h"
#include "foundation/url.h"
#include "raster/path.h"
#include "runtime/app_context.h"
#include "runtime/transient_heap.h"
#include "textlayout/font_dict.h"

namespace mtext::cts {
namespace {

using quorrin::fonts::FontProgram;
using quorrin::fonts::GlyphBitmap;
using quorrin::fonts::GlyphRenderer;
using quorrin::imaging::Matrix;

uft::Value recordOf(const std::string& path) {
  const std::string bytes = testio::readFile(path);
  return makeFontDict(uft::Buffer::fromBytes(bytes.data(), uint32_t(bytes.size())),
                      uft::URL::parse(uft::String::fromCString(("file://" + path).c_str())));
}

TEST(ScalerFontProgram, SubpixelPositionsShrinkWithTheSize) {
  const uft::Value record = recordOf("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
  quorrin::RCPtr<FontProgram> program = renderingProgram(record);
  if (!program) GTEST_SKIP() << "fonts-dejavu-core is not installed";
  struct Case {
    Matrix matrix;
    int32_t x, y;
  };
  // The steps follow the direction of the baseline. A quarter turn maps (1, 0) to (0, 12), so its
  // four steps are in y. The diagonal case has about the same size, 8.5 times the square root of 2
  // or 12.02, but lies along neither axis and gets one step each way.
  const Case cases[] = {
      {{12, 0, 0, 12, 0, 0}, 4, 1},      {{30, 0, 0, 30, 0, 0}, 2, 1},
      {{32, 0, 0, 32, 0, 0}, 1, 1},      {{0, 12, -12, 0, 0, 0}, 1, 4},
      {{8.5f, 8.5f, -8.5f, 8.5f, 0, 0}, 1, 1},
  };
  for (const Case& c : cases) {
    const quorrin::fonts::SubpixelSteps steps = program->getSubpixelSteps(c.matrix);
    EXPECT_EQ(steps.x, c.x) << c.matrix.a;
    EXPECT_EQ(steps.y, c.y) << c.matrix.a;
  }
  // The program is made once per record.
  EXPECT_EQ(renderingProgram(record).get(), program.get());
}

TEST(ScalerFontProgram, GlyphsOfSmallFontBoxesAreCachedUpTo200Pixels) {
  const uft::Value record = recordOf("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
  quorrin::RCPtr<FontProgram> program = renderingProgram(record);
  if (!program) GTEST_SKIP() << "fonts-dejavu-core is not installed";
  const quorrin::FloatRect& box = program->getFontBBox();
  // The larger side of the box decides, so a font that is wide but low is measured by its width.
  const float span = std::max(box.x1 - box.x0, box.y1 - box.y0);
  // The largest scale whose box spans less than 200 pixels, and the next.
  const float limit = std::floor(200 / span);
  // With a span of 3 the limit is 66: 66 * 3 = 198 is below 200 and 67 * 3 = 201 is not. If the
  // span divides 200 exactly, both scales expect false, as the comparison is strict.
  for (float scale : {limit, limit + 1}) {
    quorrin::RCPtr<GlyphRenderer> renderer = program->renderer(Matrix{scale, 0, 0, -scale, 0, 0});
    EXPECT_EQ(renderer->smallGlyphs(), scale * span < 200) << scale;
  }
}

TEST(ScalerFontProgram, TranslationsShareOneScaledFontAndLeaveNoOffset) {
  const uft::Value record = recordOf("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
  quorrin::RCPtr<FontProgram> program = renderingProgram(record);
  if (!program) GTEST_SKIP() << "fonts-dejavu-core is not installed";
  // The translated matrix is asked for first, so the renderer is made from it. An offset taken
  // into the scaled font would then show in the comparison with fresh below.
  quorrin::RCPtr<GlyphRenderer> moved = program->renderer(Matrix{40, 0, 0, -40, 5, 7});
  quorrin::RCPtr<GlyphRenderer> plain = program->renderer(Matrix{40, 0, 0, -40, 0, 0});
  EXPECT_EQ(moved.get(), plain.get());
  quorrin::RCPtr<FontProgram> other = renderingProgram(recordOf("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"));
  // This program is asked for the untranslated matrix alone, so its glyph box is the reference for
  // one without an offset.
  quorrin::RCPtr<GlyphRenderer> fresh = other->renderer(Matrix{40, 0, 0, -40, 0, 0});
  const GlyphBitmap* a = moved->renderGlyph(*program, 40, 0, nullptr);
  const GlyphBitmap* b = fresh->renderGlyph(*other, 40, 0, nullptr);
  EXPECT_EQ(a->x0, b->x0);
  EXPECT_EQ(a->y0, b->y0);
  // -0 and +0 are one key; another scale is another.
  EXPECT_EQ(program->renderer(Matrix{40, -0.0f, 0, -40, 0, 0}).get(), plain.get());
  // Just the first element differs here, so a key built from the vertical scale alone would fail.
  EXPECT_NE(program->renderer(Matrix{41, 0, 0, -40, 0, 0}).get(), plain.get());
}

// Outlines come under the matrix in device units and closed: the square of
// the corpus's square face spans its em, 0.8 of it above the baseline.
TEST(ScalerFontProgram, GlyphOutlinesUnderTheMatrix) {
#ifdef BOOKENGINE_CORPUS_DIR
  quorrin::RCPtr<FontProgram> square = renderingProgram(recordOf(BOOKENGINE_CORPUS_DIR "/fonts/Ahem.ttf"));
  // Unlike the installed fonts, the corpus face is required once its directory is configured: a
  // null program fails the test instead of skipping it.
  ASSERT_TRUE(square);
  quorrin::TransientHeap& heap = quorrin::defaultAppContext().transientHeap();
  // Locals are destroyed in reverse order, so the path goes before the mark on the heap it was
  // given.
  quorrin::TransientHeapMark mark(heap);
  quorrin::imaging::Path path(heap);
  // Starts away from the default matrix, so the check after the call passes only if
  // getGlyphOutline overwrites it.
  Matrix residual{2, 0, 0, 2, 3, 3};
  square->getGlyphOutline(path, residual, 35, Matrix{20, 0, 0, -20, 0, 0});
  EXPECT_EQ(residual, Matrix{});
  // The box starts inside out, so the first point sets all four sides. An outline without points
  // would keep these values and fail below.
  float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
  int32_t closes = 0;
  path.forEach([&](const quorrin::imaging::PathPoint& p) {
    // A close is counted but not measured; whatever coordinates it carries must not stretch the
    // box.
    if (p.kind == quorrin::imaging::kClose) {
      ++closes;
      return;
    }
    x0 = std::min(x0, p.x), y0 = std::min(y0, p.y), x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
  });
  EXPECT_EQ(closes, 1);
  EXPECT_EQ(path.at(path.count() - 1).kind, quorrin::imaging::kClose);
  // At 20 units per em the square is 20 wide. It reaches 0.8 * 20 = 16 above the baseline, which
  // is negative with y down, and the remaining 0.2 * 20 = 4 below it.
  EXPECT_NEAR(x0, 0, 1e-3);
  EXPECT_NEAR(x1, 20, 1e-3);
  EXPECT_NEAR(y0, -16, 1e-3);  // ascent 0.8 em, y down
  EXPECT_NEAR(y1, 4, 1e-3);
#endif
}

// A style may ask for any size: scales past the 16.16 range, infinite or
// not a number, make a renderer and glyphs without overflowing.
TEST(ScalerFontProgram, HugeAndInvalidScalesRenderSafely) {
  const uft::Value record = recordOf("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
  quorrin::RCPtr<FontProgram> program = renderingProgram(record);
  if (!program) GTEST_SKIP() << "fonts-dejavu-core is not installed";
  for (float scale : {2e32f, -2e32f, 40000.0f, INFINITY, NAN}) {
    SCOPED_TRACE(scale);
    quorrin::RCPtr<GlyphRenderer> renderer = program->renderer(Matrix{scale, 0, 0, -scale, 0, 0});
    // A null renderer is an accepted answer to such a scale. The glyph is not inspected; the test
    // asks only that the calls return.
    if (renderer) (void)renderer->renderGlyph(*program, 40, 0, nullptr);
  }
}

TEST(ScalerFontProgram, BytesThatAreNoFontGiveNoProgram) {
  const uft::Value record =
      makeFontDict(uft::Buffer::fromBytes("not a font", 10), uft::URL::parse(uft::String::fromCString("file:///x")));
  EXPECT_FALSE(renderingProgram(record));
  // A null value in place of a record must also give a null program.
  EXPECT_FALSE(renderingProgram(uft::Value()));
}

// Coverage of a glyph record against FreeType's unhinted rendering (the
// fontscaler's oracle script), over the union of both boxes.
struct Agreement {
  // Sum of the absolute level differences, at most 255 for a pixel.
  int64_t difference = 0;
  int64_t pixels = 0;
  int32_t glyphs = 0;
};

// Adds to the total instead of returning it, because the fatal ASSERT macros need a function that
// returns void. Such a failure leaves this function but not the calling test, which therefore
// checks the glyph count itself.
void compareWithFreeType(const std::string& path, int32_t ppem, Agreement* total) {
  SCOPED_TRACE(path + " at " + std::to_string(ppem));
  const uft::Value record = recordOf(path);
  quorrin::RCPtr<FontProgram> program = renderingProgram(record);
  ASSERT_TRUE(program);
  std::string arguments = "coverage '" + path + "' 0 " + std::to_string(ppem);
  // Samples eleven glyphs: 3, 40, 77 and so on up to 373.
  for (uint32_t g = 3; g < 400; g += 37) arguments += " " + std::to_string(g);
  const testio::CommandResult oracle = testio::runCommand(
      "/usr/bin/python3 " BOOKENGINE_TEST_DATA "/../fontscaler/cff_oracle.py " + arguments +
      " 2>/dev/null");
  ASSERT_EQ(oracle.status, 0);
  quorrin::RCPtr<GlyphRenderer> renderer =
      program->renderer(Matrix{float(ppem), 0, 0, -float(ppem), 0, 0});
  std::istringstream in(oracle.output);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] != 'B') continue;
    std::istringstream fields(line.substr(1));
    uint32_t glyph;
    int32_t left, top, width, rows;
    fields >> glyph >> left >> top >> width >> rows;
    // The pixel rows follow their header in the same stream, so they must be read here before the
    // outer loop looks for the next header.
    std::vector<std::string> want(static_cast<size_t>(rows));
    for (auto& row : want) std::getline(in, row);
    const GlyphBitmap* ours = renderer->renderGlyph(*program, glyph, 0, nullptr);
    // Hinting moves edges by at most two pixels.
    if (width > 0 && rows > 0) {
      EXPECT_NEAR(ours->x0, left, 2) << "glyph " << glyph;
      // The oracle's top counts upward from the baseline and our boxes run downward, hence the
      // sign: top 9 with 12 rows covers y from -9 up to 3.
      EXPECT_NEAR(ours->y0, -top, 2) << "glyph " << glyph;
      EXPECT_NEAR(ours->x1, left + width, 2) << "glyph " << glyph;
      EXPECT_NEAR(ours->y1, -top + rows, 2) << "glyph " << glyph;
    }
    const int32_t x0 = std::min(left, ours->x0), x1 = std::max(left + width, ours->x1);
    const int32_t y0 = std::min(-top, ours->y0), y1 = std::max(-top + rows, ours->y1);
    for (int32_t y = y0; y < y1; ++y) {
      for (int32_t x = x0; x < x1; ++x) {
        int32_t theirs = 0, mine = 0;
        if (x >= left && x < left + width && y >= -top && y < -top + rows) {
          // Two hex digits a pixel: the fourth pixel of a row is at characters 6 and 7, and "ff"
          // reads as 255.
          theirs = std::stoi(want[size_t(y + top)].substr(size_t(2 * (x - left)), 2), nullptr, 16);
        }
        if (x >= ours->x0 && x < ours->x1 && y >= ours->y0 && y < ours->y1) {
          mine = ours->pixels()[size_t(y - ours->y0) * size_t(ours->width()) + size_t(x - ours->x0)];
        }
        // Outside its own box a side counts as 0, so ink that only one renderer drew adds its full
        // level.
        total->difference += std::abs(mine - theirs);
      }
    }
    total->pixels += int64_t(x1 - x0) * (y1 - y0);
    ++total->glyphs;
  }
}

TEST(ScalerFontProgram, GlyphBitmapsAgreeWithFreeTypeUnhinted) {
  const char* fonts[] = {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                         "/usr/share/fonts/opentype/urw-base35/C059-Roman.otf"};
  for (const char* path : fonts) {
    if (testio::readFile(path).empty()) continue;
    for (int32_t ppem : {12, 16, 24, 40}) {
      // A fresh total for each font and size keeps a bad size from being averaged away by good
      // ones.
      Agreement agreement;
      compareWithFreeType(path, ppem, &agreement);
      ASSERT_GT(agreement.glyphs, 0);
      // Stated tolerance: the engine's renderer hints, the oracle does not,
      // so hinted stems differ by up to a pixel; the mean difference over
      // the glyph boxes stays below 24 of 255 levels per pixel (it is below
      // 2.3 with hinting off).
      const double mean = double(agreement.difference) / double(agreement.pixels);
      EXPECT_LT(mean, 24.0) << path << " at " << ppem;
    }
  }
}

TEST(ScalerFontProgram, SubpixelPositionsMoveTheGlyph) {
  const uft::Value record = recordOf("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
  quorrin::RCPtr<FontProgram> program = renderingProgram(record);
  if (!program) GTEST_SKIP() << "fonts-dejavu-core is not installed";
  quorrin::RCPtr<GlyphRenderer> renderer = program->renderer(Matrix{12, 0, 0, -12, 0, 0});
  // The variants 0 to 3 used below are steps of a quarter pixel only while there are four of them.
  ASSERT_EQ(renderer->steps().x, 4);
  // The coverage-weighted x of a glyph moves by a quarter pixel a step.
  auto centroid = [&](uint32_t variant) {
    const GlyphBitmap* b = renderer->renderGlyph(*program, 40, variant, nullptr);
    double sum = 0, weighted = 0;
    for (int32_t y = 0; y < b->height(); ++y) {
      for (int32_t x = 0; x < b->width(); ++x) {
        const double v = b->pixels()[size_t(y) * size_t(b->width()) + size_t(x)];
        sum += v;
        // Measured from the glyph origin to the pixel centre. Adding x0 matters because the box
        // itself may move by a whole pixel between variants.
        weighted += v * (b->x0 + x + 0.5);
      }
    }
    return weighted / sum;
  };
  // Three quarter steps make 0.75. The tolerance of 0.2 is less than one step, so a neighbouring
  // variant would not pass.
  EXPECT_NEAR(centroid(3) - centroid(0), 0.75, 0.2);
  EXPECT_NEAR(centroid(2) - centroid(0), 0.5, 0.2);
}

}  // namespace
}  // namespace mtext::cts
