// A block styled "kelvane-text-layout: optimizeSpeed" lays its text out
// through the speed engine, end to end through the inline processor, and
// breaks its lines of squares where the quality engine does.

#include <gtest/gtest.h>

#ifdef BOOKENGINE_CORPUS_DIR

#include <limits>
#include <map>
#include <memory>
#include <string>

#include "ahem_text_context.h"
#include "foundation/predefined_atoms.h"
#include "layout/area_tree_node.h"
#include "layout/flow_processor.h"
#include "layout/inline_processor.h"
#include "layout/line_geometry.h"
#include "layout/lookahead_processor.h"
#include "layout/property_ordinals.h"
#include "layout/text_engine_adapter.h"
#include "layout_test_util.h"
#include "textlayout/glyph_set.h"
#include "vocabulary/known_name_table.h"

namespace layout {
namespace {

// Glyph 3 is the square face's space.
constexpr uint32_t kSpaceGlyph = 3;

// The left edges of the glyphs that are no spaces by their baseline, and
// whether every glyph set is the speed engine's.
struct Placed {
  std::map<int, std::pair<float, float>> lines;  // baseline: first and last glyph x
  bool speedSets = true;
  int glyphs = 0;
};

void collect(AreaTreeNode* node, Placed* out, float x = 0, float y = 0) {
  x += node->x;
  y += node->y;
  const uft::Value sets = attribute(node, uft::predefinedAtom(uft::atoms::k_glyphs));
  if (const mtext::GlyphSetListAccessor* lists = mtext::glyphSetListAccessorOf(sets)) {
    for (int32_t s = 0; s < lists->getGlyphSetCount(sets); ++s) {
      const uft::Value set = lists->getGlyphSet(sets, s);
      out->speedSets = out->speedSets &&
                       set.query(uft::predefinedAtom(uft::atoms::k_mtext__RenderingGlyphSetInternal__struct), nullptr);
      const mtext::GlyphSetAccessor* glyphs = mtext::glyphSetAccessorOf(set);
      for (int32_t g = 0; g < glyphs->getGlyphCount(set); ++g) {
        if (glyphs->getGlyphID(set, g) == kSpaceGlyph) continue;
        const float gx = x + glyphs->getGlyphX(set, g);
        const int baseline = int(y + glyphs->getGlyphY(set, g));
        auto found = out->lines.emplace(baseline, std::make_pair(gx, gx));
        found.first->second.first = std::min(found.first->second.first, gx);
        found.first->second.second = std::max(found.first->second.second, gx);
        ++out->glyphs;
      }
    }
  }
  for (AreaTreeNode* child = childAt(node, 0); child != nullptr; child = child->next) {
    collect(child, out, x, y);
  }
}

// A 20px block of the square face in a flow of the width, its inline
// content laid out as the block processor does, with the speed engine as
// the document's word-based engine.
Placed layOut(const std::string& attributes, const std::string& text, float width) {
  test::LayoutFixture fixture("<atf:block font-size='20px' line-height='20px' font-family='Ahem' " +
                              attributes + ">" + text + "</atf:block>");
  fixture.processor.fonts = test::ahemTextContext(BOOKENGINE_CORPUS_DIR);
  static EngineAdapter quality(mtext::cts::getTextEngine());
  static EngineAdapter speed(mtext::min::getTextEngine());
  auto context = std::make_unique<LayoutContext>(&fixture.processor, TextEngines{&quality, &speed},
                                                 false, -1, &fixture.reporter);
  context->pushElement(fixture.element({}), 0);
  AreaTreeNode* root = context->areas().openContainerArea(xda::nameIdOf(xda::kRvtGroup), 0, 0);
  context->pushElement(fixture.element({0}), 0);
  FlowProcessor flow(*context);
  flow.containerDepth = context->elements().depth();
  flow.inlineSize = width;
  flow.textAlign = context->elements().getProperty(config(kTextAlignOrdinal));
  flow.push(std::make_unique<InlineProcessor>(2, 2, 0.0f, true, kNoLineIncrement, 0.0f, 0.0f,
                                              -std::numeric_limits<float>::max(), false,
                                              uft::atoms::k_horizontal_tb));
  flow.push(std::make_unique<LookaheadProcessor>());
  EXPECT_TRUE(flow.run());
  Placed placed;
  collect(root, &placed);
  return placed;
}

TEST(SpeedEngineLayoutTest, OptimizeSpeedBlocksLayOutThroughTheSpeedEngine) {
  struct Case {
    const char* text;
    float width;
    size_t lines;
  };
  const Case cases[] = {{"XX XX XXX X", 100, 2}, {"XXXX XXX XX XXXXX X XX", 100, 5}, {"XX", 100, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const Placed speed = layOut("kelvane-text-layout='optimizeSpeed'", c.text, c.width);
    const Placed quality = layOut("kelvane-text-layout='optimizeQuality'", c.text, c.width);
    EXPECT_TRUE(speed.speedSets);
    EXPECT_FALSE(quality.speedSets);
    EXPECT_EQ(speed.lines.size(), c.lines);
    EXPECT_EQ(speed.lines, quality.lines);
    EXPECT_EQ(speed.glyphs, quality.glyphs);
  }
}

}  // namespace
}  // namespace layout

#endif  // BOOKENGINE_CORPUS_DIR
