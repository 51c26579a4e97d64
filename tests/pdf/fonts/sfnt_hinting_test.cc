#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "font_test_support.h"
#include "pdf/fonts/sfnt_font_program.h"
#include "raster/path.h"

namespace quorrin::fonts {
namespace {

using testing::normalised;
using testing::Outline;
using testing::pathOutline;
using testing::readFile;
using testing::scaled;

// FreeType's hinted outlines (the font's own instructions) at `ppem` with
// interpreter `version`, in em units.
std::vector<std::pair<int, Outline>> hintedOracle(const std::string& font, int ppem, int first,
                                                  int count, int version) {
  // The same text format as the unhinted oracle: reuse its reader through a
  // temporary file of the script's output.
  const std::string text =
      testing::runScript("hinted_oracle.py", "'" + font + "' " + std::to_string(ppem) + " " +
                                                 std::to_string(first) + " " +
                                                 std::to_string(count) + " " +
                                                 std::to_string(version));
  return testing::parseOutlines(text);
}

// The largest coordinate difference of two outlines with the same contours
// and points beyond what the engine's integer arithmetic on 26.6 values
// gives when it raises quadratic segments to cubic ones (a 64th of a pixel
// on implied on-curve midpoints, two on cubic controls); infinity when their
// structure differs.
double deviation(const Outline& want, const Outline& got) {
  const Outline a = normalised(want, 1e-6), b = normalised(got, 1e-6);
  if (a.size() != b.size()) return std::numeric_limits<double>::infinity();
  double worst = 0;
  for (size_t c = 0; c < a.size(); ++c) {
    if (a[c].size() != b[c].size()) return std::numeric_limits<double>::infinity();
    for (size_t i = 0; i < a[c].size(); ++i) {
      const double d = std::max(std::fabs(a[c][i].x - b[c][i].x), std::fabs(a[c][i].y - b[c][i].y));
      worst = std::max(worst, std::max(0.0, d - (a[c][i].on ? 1.0 : 2.0) / 64));
    }
  }
  return worst;
}

class SfntHintingTest : public testing::FontTest {
 protected:
  RCPtr<SfntFontProgram> open(const std::vector<uint8_t>& bytes) {
    source = memorySource(bytes);
    return RCPtr<SfntFontProgram>::adopt(
        context, constructInBlock<SfntFontProgram>(context, context, *source));
  }

  // The engine's outline of `glyph` in its hinting space (pixels at four
  // times `ppem`).
  Outline engineOutline(SfntFontProgram& program, int glyph, float ppem) {
    TransientHeapMark mark(context.transientHeap());
    imaging::Path path(context.transientHeap());
    imaging::Matrix residual, matrix;
    imaging::concatMatrix(matrix, program.getFontMatrix(), imaging::Matrix{ppem, 0, 0, ppem, 0, 0});
    program.getGlyphOutline(path, residual, static_cast<uint32_t>(glyph), matrix);
    // The hinting space runs y down when the residual flips it back.
    return pathOutline(path, imaging::Matrix{1, 0, 0, residual.d < 0 ? -1.0f : 1.0f, 0, 0});
  }

  RCPtr<pdf::BlockSource> source;
};

// Hinted outlines of real fonts against FreeType's classic interpreter at
// the same hinting size. A glyph agrees when every point lies within what
// the engine's integer degree elevation allows; the figures (hinting-space
// pixels) are printed per font and size, and each case asks for the share
// of agreeing glyphs measured here.
TEST_F(SfntHintingTest, ClassicHintingMatchesFreeType) {
  struct Case {
    std::string font;
    int first, count;
    std::vector<int> sizes;  // requested pixels per em; hinted at four times
    double share;            // of the glyphs that must agree
  };
  const std::vector<Case> cases = {
      {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 1, 400, {3, 4, 6, 9, 12}, 0.85},
      {"/usr/share/fonts/truetype/dejavu/DejaVuSerif-Bold.ttf", 1, 200, {4, 12}, 0.85},
      {"/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf", 1, 300, {3, 5, 12}, 0.8},
      {"/usr/share/fonts/truetype/liberation2/LiberationSerif-Italic.ttf", 1, 200, {4, 10}, 0.75},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> bytes = readFile(c.font);
    if (bytes.empty()) continue;
    auto program = open(bytes);
    for (int ppem : c.sizes) {
      auto glyphs = hintedOracle(c.font, 4 * ppem, c.first, c.count, 35);
      ASSERT_FALSE(glyphs.empty()) << c.font;
      int exact = 0, compared = 0, bins[4] = {};  // agree, 1/64, 1 px, more
      double worst = 0;
      int worstGlyph = -1;
      for (const auto& [glyph, want] : glyphs) {
        const double d = deviation(scaled(want, 4.0 * ppem),
                                   engineOutline(*program, glyph, static_cast<float>(ppem)));
        ++compared;
        if (d <= 1e-6) ++exact;
        bins[d <= 1e-6 ? 0 : d <= 1.0 / 64 + 1e-6 ? 1 : d <= 1 ? 2 : 3]++;
        if (d > worst) {
          worst = d;
          worstGlyph = glyph;
        }
      }
      std::printf("hinted %s at %d ppem: %d of %d glyphs agree; beyond: %d within 1/64 px, "
                  "%d within 1 px, %d more; worst %.4f px (glyph %d)\n",
                  c.font.c_str(), 4 * ppem, bins[0], compared, bins[1], bins[2], bins[3], worst,
                  worstGlyph);
      EXPECT_GE(exact, c.share * compared) << c.font << " at " << 4 * ppem << " ppem";
      EXPECT_LE(worst, 3.0) << c.font << " at " << 4 * ppem << " ppem, glyph " << worstGlyph;
    }
  }
}

}  // namespace
}  // namespace quorrin::fonts
