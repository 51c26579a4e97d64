#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "font_test_support.h"
#include "fonts/sfnt_font_program.h"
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

// Implied on-curve points and cubic controls of points far out (26.6 values
// near the 32-bit limits) come out as their exact averages, without overflow.
TEST_F(SfntOutlineTest, ContoursOfFarPointsDoNotOverflow) {
  const int32_t big = 0x7FFFFF00, small = -0x7FFFFF00;
  struct Case {
    const char* name;
    std::vector<int32_t> x, y;
    std::vector<uint8_t> onCurve;
  } cases[] = {
      {"three controls", {big, big, small}, {small, big, big}, {0, 0, 0}},
      {"one point on the curve", {big, big, big}, {small, small, small}, {1, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    imaging::Path path(context.transientHeap());
    uint16_t end = 2;
    SfntFontProgram::emitContours(path, c.x.data(), c.y.data(), c.onCurve.data(), &end, 1);
    std::vector<imaging::PathPoint> points;
    path.forEach([&](const imaging::PathPoint& p) { points.push_back(p); });
    ASSERT_GE(points.size(), 2u);
    for (const imaging::PathPoint& p : points) {
      if (p.kind == imaging::kClose) continue;
      EXPECT_LE(std::abs(p.x), float(big) / 64) << p.x;
      EXPECT_LE(std::abs(p.y), float(big) / 64) << p.y;
    }
    if (c.onCurve[0] == 0) {  // starts at the midpoint of the first two controls
      EXPECT_EQ(points[0].x, float(big) / 64);
      EXPECT_EQ(points[0].y, 0.0f);
    }
  }
}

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
