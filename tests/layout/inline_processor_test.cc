// The inline processor lays a block's inline content out through the
// quality engine over the square face: one line per step, broken where the
// engine breaks, placed and aligned in the flow.

#include "layout/inline_processor.h"

#include <gtest/gtest.h>

#ifdef BOOKENGINE_CORPUS_DIR

#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "ahem_text_context.h"
#include "foundation/predefined_atoms.h"
#include "layout/area_tree_node.h"
#include "layout/flow_processor.h"
#include "layout/line_geometry.h"
#include "layout/lookahead_processor.h"
#include "layout/property_ordinals.h"
#include "layout/text_engine_adapter.h"
#include "layout_test_util.h"
#include "textlayout/glyph_set.h"
#include "vocabulary/known_name_table.h"

namespace layout {
namespace {

// The extent of the glyphs of one text area in the block: the line box of
// its text.
struct TextBox {
  float left;
  float right;
  float top;
  bool operator==(const TextBox& o) const { return left == o.left && right == o.right && top == o.top; }
};

std::string describe(const std::vector<TextBox>& boxes) {
  std::string out;
  for (const TextBox& b : boxes) {
    out += "[" + std::to_string(int(b.left)) + "," + std::to_string(int(b.right)) + " @" +
           std::to_string(int(b.top)) + "]";
  }
  return out;
}

void collectBoxes(AreaTreeNode* node, std::vector<TextBox>* out) {
  const uft::Value sets = attribute(node, uft::predefinedAtom(uft::atoms::k_glyphs));
  if (const mtext::GlyphSetListAccessor* lists = mtext::glyphSetListAccessorOf(sets)) {
    for (int32_t s = 0; s < lists->getGlyphSetCount(sets); ++s) {
      const uft::Value set = lists->getGlyphSet(sets, s);
      const mtext::GlyphSetAccessor* glyphs = mtext::glyphSetAccessorOf(set);
      const float* box = glyphs->getBoundingBox(set);
      out->push_back({node->x + box[0], node->x + box[2], node->y + box[1]});
    }
  }
  for (AreaTreeNode* child = childAt(node, 0); child != nullptr; child = child->next) collectBoxes(child, out);
}

// A block of the square face at 20px in a flow of a given width.
struct LineFixture {
  LineFixture(const std::string& attributes, const std::string& content, float width)
      : fixture("<atf:block font-family='Ahem' font-size='20px' line-height='20px' " + attributes + ">" +
                content + "</atf:block>") {
    fixture.processor.fonts = test::ahemTextContext(BOOKENGINE_CORPUS_DIR);
    context = std::make_unique<LayoutContext>(&fixture.processor, documentTextEngines(), false, -1,
                                              &fixture.reporter);
    context->pushElement(fixture.element({}), 0);
    root = context->openContainerArea(xda::nameIdOf(xda::kRvtGroup), 0, 0);
    context->pushElement(fixture.element({0}), 0);
    flow = std::make_unique<FlowProcessor>(context.get(), false);
    flow->containerDepth = context->depth();
    flow->inlineSize = width;
    flow->textAlign = context->getProperty(config(kTextAlignOrdinal));
    flow->push(std::make_unique<InlineProcessor>(2, 2, 0.0f, true, kNoLineIncrement, 0.0f, 0.0f,
                                                 -std::numeric_limits<float>::max(), false,
                                                 uft::atoms::k_horizontal_tb));
    flow->push(std::make_unique<LookaheadProcessor>());
    EXPECT_TRUE(flow->run());
  }
  std::vector<TextBox> boxes() {
    std::vector<TextBox> out;
    collectBoxes(root, &out);
    return out;
  }
  test::LayoutFixture fixture;
  std::unique_ptr<LayoutContext> context;
  AreaTreeNode* root = nullptr;
  std::unique_ptr<FlowProcessor> flow;
};

// Lines of 20px squares in a 100px flow: where the engine breaks and
// where alignment puts each line.
TEST(InlineProcessorTest, LinesAreBrokenAndAligned) {
  struct Case {
    const char* attributes;
    const char* text;
    std::vector<TextBox> lines;
  };
  const Case kCases[] = {
      {"", "XX XX XXX X", {{0, 100, 0}, {0, 100, 20}}},
      {"text-align='center'", "XX XXX X", {{30, 70, 0}, {0, 100, 20}}},
      {"text-align='right'", "XXX X", {{0, 100, 0}}},
      {"text-align='right'", "XX", {{60, 100, 0}}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.attributes) + " " + c.text);
    LineFixture f(c.attributes, c.text, 100);
    EXPECT_EQ(describe(f.boxes()), describe(c.lines));
    EXPECT_EQ(f.flow->consumedExtent, 20.0f * float(c.lines.size()));
    EXPECT_EQ(f.flow->blockPosition, 20.0f * float(c.lines.size()));
  }
}

}  // namespace
}  // namespace layout

#endif  // BOOKENGINE_CORPUS_DIR
