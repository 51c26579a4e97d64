#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "font_test_support.h"
#include "pdf/fonts/sfnt_font_program.h"
#include "raster/path.h"

namespace quorrin::fonts {
namespace {

using testing::compareOutlines;
using testing::FontTest;
using testing::oracleOutlines;
using testing::pathOutline;
using testing::readFile;
using testing::scaled;
using testing::withoutHinting;

class SfntOutlineTest : public FontTest {
 protected:

  // Compares glyphs first .. first + count - 1 at `ppem` pixels per em with
  // FreeType's unhinted outlines: within two 64ths of a pixel (the engine
  // scales at four times the size, then truncates the cubic controls). The
  // engine rounds the offsets of components that ask for it to its grid of a
  // quarter pixel, FreeType only when hinting: 1/8 more per rounding level.
  void compareWithOracle(SfntFontProgram& program, const std::string& font, int first, int count,
                         float ppem, double tolerance) {
    auto glyphs = oracleOutlines(font, 0, first, count);
    ASSERT_FALSE(glyphs.empty()) << font;
    int failures = 0;
    for (const auto& [glyph, want] : glyphs) {
      if (glyph == 0) continue;  // glyph 0 is never drawn
      double slack = want.snapped * (ppem > 100 ? ppem / 400 : 0.25) / 2;
      std::string difference = compareOutlines(scaled(want, ppem), engineOutline(program, static_cast<uint32_t>(glyph), ppem),
                                               tolerance + slack, tolerance + slack);
      EXPECT_EQ(difference, "") << font << " glyph " << glyph << " at " << ppem;
      if (!difference.empty() && ++failures > 5) return;
    }
  }

};

TEST_F(SfntOutlineTest, SimpleAndCompositeGlyphsMatchFreeType) {
  struct Case {
    std::string font;
    int first, count;
    std::vector<float> sizes;
  };
  std::vector<Case> cases = {
      {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 0, 700, {12, 48}},
      {"/usr/share/fonts/truetype/dejavu/DejaVuSerif-Bold.ttf", 1500, 300, {12}},
      {"/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf", 0, 300, {17}},
  };
#ifdef BOOKENGINE_CORPUS_DIR
  // Glyphs 1200 on include uniEFFD, whose left side bearing (9) differs from
  // its xMin (-34): FreeType then moves the outline by the difference, the
  // engine keeps the font's coordinates.
  cases.push_back({std::string(BOOKENGINE_CORPUS_DIR) + "/fonts/UbuntuMono-R.ttf", 0, 1200, {12}});
  cases.push_back({std::string(BOOKENGINE_CORPUS_DIR) + "/fonts/Ahem.ttf", 0, 300, {12}});
#endif
  for (const Case& c : cases) {
    std::vector<uint8_t> bytes = withoutHinting(readFile(c.font));
    if (bytes.empty()) continue;
    auto program = openSfnt(bytes);
    for (float ppem : c.sizes) {
      compareWithOracle(*program, c.font, c.first, c.count, ppem, 2.0 / 64);
    }
    // Above 100 pixels per em the engine scales at 400 and hands back the
    // rest: 2.5 times coarser.
    compareWithOracle(*program, c.font, c.first, 60, 1000, 6.0 / 64);
  }
}

}  // namespace
}  // namespace quorrin::fonts
