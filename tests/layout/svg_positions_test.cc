// Explicit character positions of SVG text: the values each run of
// characters takes from the x, y, dx, dy and rotate lists of the elements
// around it, and where the glyphs stand then, against rsvg-convert's and
// chromium's pixels of the same text.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "block_layout_harness.h"
#include "foundation/vector.h"
#include "layout/inline_positions.h"
#include "textlayout/glyph_set.h"

namespace layout {
namespace {

constexpr char kSvg[] = " xmlns:svg='http://www.w3.org/2000/svg'";

std::vector<float> floats(const uft::Value& vector) {
  std::vector<float> out;
  for (uint32_t i = 0; !vector.isNull() && i < uft::Vector::length(vector); ++i) {
    out.push_back(static_cast<float>(uft::Vector::at(vector, i)->toDouble()));
  }
  return out;
}

TEST(SvgPositionsTest, RunsTakeTheValuesOfTheInnermostElement) {
  test::LayoutFixture f(std::string("<svg:text") + kSvg +
                        " x='10 20 30' dy='1 2 3' rotate='45'><svg:tspan dy='5'/></svg:text>");
  f.pushPath({0});
  LayoutContext& context = *f.context;
  uft::Value lists[5];
  textCharPositions(context.elements(), 2, lists);
  EXPECT_EQ(floats(lists[0]), (std::vector<float>{10, 20}));
  EXPECT_TRUE(lists[2].isNull());
  EXPECT_EQ(floats(lists[3]), (std::vector<float>{1, 2}));
  EXPECT_EQ(floats(lists[4]), (std::vector<float>{45}));
  // The list runs out after the third character.
  textCharPositions(context.elements(), 2, lists);
  EXPECT_EQ(floats(lists[0]), (std::vector<float>{30}));
  EXPECT_TRUE(lists[4].isNull());

  // A tspan's single dy covers its first character; the text's list the
  // next, from the text's own position; both indexes advance.
  test::LayoutFixture g(std::string("<svg:text") + kSvg + " dy='1 2 3'><svg:tspan dy='5'/></svg:text>");
  g.pushPath({0, 0});
  textCharPositions(g.context->elements(), 2, lists);
  EXPECT_EQ(floats(lists[3]), (std::vector<float>{5, 2}));
  EXPECT_EQ(g.context->elements().frame(2).svgCharIndex, 2);
  EXPECT_EQ(g.context->elements().frame(1).svgCharIndex, 2);
  EXPECT_EQ(g.context->elements().frame(0).svgCharIndex, 0);
}

#ifdef BOOKENGINE_CORPUS_DIR

struct Box {
  float left, top, right, bottom;
};

// The squares of the glyphs below node (20px letters of the square face,
// 16px above their baseline), touching ones joined as the oracles' pixels
// join them.
void glyphBoxes(AreaTreeNode* node, float x, float y, std::vector<Box>* boxes) {
  x += node->x;
  y += node->y;
  const uft::Value sets = attribute(node, uft::predefinedAtom(uft::atoms::k_glyphs));
  if (const mtext::GlyphSetListAccessor* list = mtext::glyphSetListAccessorOf(sets)) {
    for (int32_t s = 0; s < list->getGlyphSetCount(sets); ++s) {
      const uft::Value set = list->getGlyphSet(sets, s);
      const mtext::GlyphSetAccessor* glyphs = mtext::glyphSetAccessorOf(set);
      for (int32_t g = 0; glyphs != nullptr && g < glyphs->getGlyphCount(set); ++g) {
        const float gx = x + glyphs->getGlyphX(set, g);
        const float gy = y + glyphs->getGlyphY(set, g);
        boxes->push_back(Box{gx, gy - 16, gx + 20, gy + 4});
      }
    }
  }
  for (int32_t i = 0; i < childCount(node); ++i) glyphBoxes(childAt(node, i), x, y, boxes);
}

std::vector<Box> joined(std::vector<Box> boxes) {
  std::sort(boxes.begin(), boxes.end(), [](const Box& a, const Box& b) { return a.left < b.left; });
  std::vector<Box> out;
  for (const Box& b : boxes) {
    if (!out.empty() && out.back().right == b.left && out.back().top < b.bottom && b.top < out.back().bottom) {
      Box& last = out.back();
      last = Box{last.left, std::min(last.top, b.top), b.right, std::max(last.bottom, b.bottom)};
    } else {
      out.push_back(b);
    }
  }
  return out;
}

// The cases of oracle/svg_positions.svg, by band.
const char* const kCases[] = {
    "<svg:text x='10 40 90' y='30'>XXXX</svg:text>",
    "<svg:text x='10' y='70' dx='0 5 10'>XXX</svg:text>",
    "<svg:text x='10 40 70 100' y='110'>X<svg:tspan dy='-6 4'>XX</svg:tspan>X</svg:text>",
    "<svg:text x='10 40' y='150 140'>XX</svg:text>",
    "<svg:text x='10 40 70' y='190'>X<svg:tspan x='130'>X</svg:tspan>X</svg:text>",
    "<svg:text x='10' y='230' dx='3'>X<svg:tspan dx='30'>XX</svg:tspan></svg:text>",
    "<svg:text x='10' y='270' dy='-4'>X<svg:tspan dy='8' dx='10'>X</svg:tspan>X</svg:text>",
};

// Glyphs stand where chromium paints them (tests/data/layout/
// svg_positions.txt, written by oracle/svg_positions.sh) within half a
// pixel; rsvg-convert takes only the first value of a list, so it is an
// oracle for the cases without lists (5 and 6) alone.
TEST(SvgPositionsTest, GlyphsStandWhereChromiumAndRsvgPaintThem) {
  std::ifstream table(BOOKENGINE_TEST_DATA "/layout/svg_positions.txt");
  ASSERT_TRUE(table.good());
  std::map<std::string, std::map<int, std::vector<Box>>> oracles;
  std::string line;
  while (std::getline(table, line)) {
    std::istringstream fields(line);
    std::string renderer;
    int band = 0;
    Box box{};
    if (fields >> renderer >> band >> box.left >> box.top >> box.right >> box.bottom) {
      oracles[renderer][band].push_back(box);
    }
  }
  for (int band = 0; band < static_cast<int>(std::size(kCases)); ++band) {
    SCOPED_TRACE(kCases[band]);
    std::string text = kCases[band];
    text.insert(std::string("<svg:text").size(), std::string(kSvg) + " font-family='Ahem' font-size='20px'");
    test::LayoutFixture fixture(text, true);
    fixture.processor.fonts = test::ahemTextContext(BOOKENGINE_CORPUS_DIR);
    fixture.context =
        std::make_unique<LayoutContext>(&fixture.processor, documentTextEngines(), true, -1, &fixture.reporter);
    fixture.context->pushElement(fixture.element({}), 0);
    AreaTreeNode* group = fixture.context->areas().openContainerArea(xda::nameIdOf(xda::kRvtGroup), 0, 0);
    fixture.context->pushElement(fixture.element({0}), 0);
    FlowProcessor flow(*fixture.context);
    flow.inlineSize = FlowProcessor::kUnbounded;
    flow.runInline();
    std::vector<Box> boxes;
    glyphBoxes(group, 0, 0, &boxes);
    const std::vector<Box> got = joined(boxes);
    for (const char* renderer : {"chromium", "rsvg"}) {
      if (std::string(renderer) == "rsvg" && band < 5) continue;
      SCOPED_TRACE(renderer);
      const std::vector<Box>& expected = oracles[renderer][band];
      ASSERT_EQ(got.size(), expected.size());
      for (size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(got[i].left, expected[i].left, 0.5);
        EXPECT_NEAR(got[i].top, expected[i].top, 0.5);
        EXPECT_NEAR(got[i].right, expected[i].right, 0.5);
        EXPECT_NEAR(got[i].bottom, expected[i].bottom, 0.5);
      }
    }
  }
}

#endif  // BOOKENGINE_CORPUS_DIR

}  // namespace
}  // namespace layout
