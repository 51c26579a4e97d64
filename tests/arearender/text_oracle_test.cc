// Text elements of area trees, their glyph runs set by the quality text
// engine in the square face of the corpus, painted beside rsvg-convert's
// drawing of the same text in the same face.

#include <gtest/gtest.h>

#ifdef BOOKENGINE_CORPUS_DIR

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "../raster/raster_test_support.h"
#include "../test_io.h"
#include "ahem_lines.h"
#include "area_document.h"
#include "arearender/screen_walk.h"
#include "render_test_support.h"
#include "vocabulary/attribute_ordinals.h"

namespace mrend {
namespace {

uft::Value text(const std::string& s) { return uft::String::fromBytes(s.data(), s.size()); }

struct Case {
  const char* name;
  const char* words;
  double size;
  const char* textAttributes;  // the SVG text's and the area text's presentation attributes
  const char* transform;       // where the area text's baseline starts
  const char* svgPlacement;    // the same for the SVG text
  double minimumIou = 0.98;
};

TEST(TextOracleTest, AhemTextAgreesWithRsvg) {
  const std::string python = quorrin::imaging::svgOraclePython();
  if (python.empty()) GTEST_SKIP() << "rsvg-convert or Pillow missing";
  test::useCorpusFontsInRsvg();
  constexpr int32_t w = 160, h = 90;
  const Case cases[] = {
      {"filled words", "Hello, world.", 10, "fill='#c00000'", "translate(10 30)", "x='10' y='30'"},
      {"a larger size, half opaque", "Ahem", 24, "fill='#0000c0' fill-opacity='0.5'", "translate(20 60)",
       "x='20' y='60'"},
      {"stroked and filled", "Ab", 30, "fill='#ffff00' stroke='#008000' stroke-width='3'", "translate(20 60)",
       "x='20' y='60'"},
      // Glyph images unite by their larger coverage: where the turned
      // squares meet, faint seams stay.
      {"rotated", "Turn", 16, "fill='#000000'", "translate(40 20) rotate(30)",
       "x='0' y='0' transform='translate(40 20) rotate(30)'", 0.97},
  };
  test::AhemLines lines;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string svg = std::string("<svg xmlns='http://www.w3.org/2000/svg' width='160' height='90'><text ") +
                            c.svgPlacement + " font-family='Ahem' font-size='" + std::to_string(c.size) + "' " +
                            c.textAttributes + ">" + c.words + "</text></svg>";
    const std::vector<uint8_t> rgba = quorrin::imaging::renderSvgRgba(python, svg, w, h);
    ASSERT_FALSE(rgba.empty());
    test::AreaDocument document(std::string("<rvt:group xmlns:rvt='http://ns.trelvik.com/2004/rvt'><rvt:text id='t' ") +
                                c.textAttributes + " transform='" + c.transform + "'/></rvt:group>");
    ASSERT_TRUE(document.ok);
    mdom::Node element = test::IdLink::find(document.root(), text("t"));
    element.traversal()->setAttribute(element, xda::attributeConfig(xda::kGlyphsOrdinal), lines.line(c.words, c.size));
    std::vector<std::string> errors;
    const test::Picture got = test::paint(document.root(), w, h, 0, &errors);
    EXPECT_TRUE(errors.empty()) << errors.front();
    const test::Picture want = test::overWhite(rgba, w, h);
    const test::Agreement a = test::compare(got, want, 40);
    EXPECT_GE(a.iou, c.minimumIou) << "off " << a.off << " worst " << a.worst;
    // The ink's colour too: text painted black where it should be red fails.
    test::expectSamePage(c.name, got, want);
  }
}

// The screen walk reports one text run a text element, with the box of its
// line and the element's transform; with flags 0 it reports nothing.
TEST(TextOracleTest, TheScreenWalkReportsTextRuns) {
  struct Recorder final : ScreenWalker {
    void beginItem(ScreenItem& item) override {
      double b[4] = {0, 0, 0, 0}, m[6] = {0, 0, 0, 0, 0, 0};
      EXPECT_TRUE(item.bounds(b));
      EXPECT_TRUE(item.transform(m));
      items.push_back({double(item.kind()), b[0], b[1], b[2], b[3], m[4], m[5]});
    }
    void endItem(ScreenItem&) override { ++ended; }
    std::vector<std::vector<double>> items;
    int ended = 0;
  };
  test::AhemLines lines;
  test::AreaDocument document("<rvt:group xmlns:rvt='http://ns.trelvik.com/2004/rvt' transform='translate(5 0)'>"
                              "<rvt:text id='a' transform='translate(10 30)'/><rvt:text id='b' transform='translate(10 60)'/>"
                              "<rvt:shape d='M0 0 H9 V9 Z'/></rvt:group>");
  for (const char* id : {"a", "b"}) {
    mdom::Node element = test::IdLink::find(document.root(), text(id));
    element.traversal()->setAttribute(element, xda::attributeConfig(xda::kGlyphsOrdinal), lines.line("Ab", 20));
  }
  test::TestSource source(document.root());
  Renderer renderer{quorrin::defaultAppContext()};
  renderer.setTreeSource(&source);
  renderer.setPagePosition(0, 0, 0);
  Recorder none;
  renderer.walkScreen(&none, 0, nullptr);
  EXPECT_TRUE(none.items.empty());
  Recorder texts;
  renderer.walkScreen(&texts, 4, nullptr);
  // Kind 4, the line box of two squares (ascent 16, descent 4), the
  // element's translation under its group's.
  EXPECT_EQ(texts.items, (std::vector<std::vector<double>>{{4, 0, -16, 40, 4, 15, 30}, {4, 0, -16, 40, 4, 15, 60}}));
  EXPECT_EQ(texts.ended, 2);
  EXPECT_TRUE(source.errors.empty());
}

}  // namespace
}  // namespace mrend

#endif  // BOOKENGINE_CORPUS_DIR
