#pragma once

// A flow of blocks laid out by the block processor over the layout
// vocabulary, its inline runs made by the square stand-in, and the border
// boxes and lines of the resulting area tree in page coordinates.

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "foundation/predefined_atoms.h"
#include "foundation/string.h"
#include "layout/area_tree_node.h"
#include "layout/block_processor.h"
#include "layout/box_records.h"
#include "layout/flow_processor.h"
#include "layout_test_util.h"
#include "ahem_text_context.h"
#include "layout/text_engine_adapter.h"
#include "textlayout/glyph_set.h"
#include "vocabulary/known_name_table.h"

namespace layout {
namespace test {

struct Rect {
  float x, y, width, height;
};

inline Insets insetsOrZero(const uft::Value& value) {
  const Insets* insets = Insets::fromValue(value);
  return insets != nullptr ? *insets : Insets{0, 0, 0, 0};
}

// The border box of a box node whose content box lies at (x, y) in page
// coordinates.
inline Rect borderBox(const BoxNode* box, float x, float y) {
  const Insets p = insetsOrZero(padding(box));
  const Insets b = insetsOrZero(border(box));
  return Rect{x - p.left - b.left, y - p.top - b.top, box->width + p.left + p.right + b.left + b.right,
              box->height + p.top + p.bottom + b.top + b.bottom};
}

// The characters a text area shows, from the clusters of its glyph sets
// in its source text node.
inline std::string shownText(AreaTreeNode* leaf, const mdom::Node& sourceRoot) {
  const uft::Value sets = attribute(leaf, uft::predefinedAtom(uft::atoms::k_glyphs));
  const mtext::GlyphSetListAccessor* list = mtext::glyphSetListAccessorOf(sets);
  if (list == nullptr) return std::string();
  const mdom::Node node = sourcePosition(leaf, sourceRoot);
  uft::Value text;
  if (!node.isNull()) node.traversal()->textValue(&text, node, 0, -1);
  text = text.toString();
  const std::string all(uft::String::data(text), uft::String::length(text));
  std::string out;
  const int32_t clusters = list->getClusterCount(sets);
  for (int32_t k = 0; k < clusters; ++k) {
    const int32_t start = list->getTextOffsetOfCluster(sets, static_cast<uint32_t>(k), 0, 0, false, 0);
    const int32_t end = list->getTextOffsetOfCluster(sets, static_cast<uint32_t>(k + 1), 0, 0, false, 0);
    if (start >= 0 && end > start && static_cast<size_t>(end) <= all.size()) out += all.substr(start, end - start);
  }
  return out;
}

// The boxes and text below node in document order: boxes as border boxes,
// text areas by what they show and their glyph boxes.
struct AreaWalk {
  std::vector<Rect> boxes;
  std::vector<Rect> contents;  // the content boxes
  std::vector<std::string> texts;
  std::vector<Rect> textBoxes;  // the union of each text area's glyph boxes
  mdom::Node sourceRoot;

  void walk(AreaTreeNode* node, float x, float y, bool self) {
    x += node->x;
    y += node->y;
    if (self) {
      if (const BoxNode* box = asBox(node)) {
        boxes.push_back(borderBox(box, x, y));
        contents.push_back(Rect{x, y, box->width, box->height});
      }
      const uft::Value sets = attribute(node, uft::predefinedAtom(uft::atoms::k_glyphs));
      if (const mtext::GlyphSetListAccessor* list = mtext::glyphSetListAccessorOf(sets)) {
        texts.push_back(shownText(node, sourceRoot));
        float box[4] = {3e38f, 3e38f, -3e38f, -3e38f};
        for (int32_t i = 0; i < list->getGlyphSetCount(sets); ++i) {
          const uft::Value set = list->getGlyphSet(sets, i);
          const float* b = mtext::glyphSetAccessorOf(set)->getBoundingBox(set);
          box[0] = std::min(box[0], b[0]);
          box[1] = std::min(box[1], b[1]);
          box[2] = std::max(box[2], b[2]);
          box[3] = std::max(box[3], b[3]);
        }
        textBoxes.push_back(Rect{x + box[0], y + box[1], box[2] - box[0], box[3] - box[1]});
      }
    }
    for (int32_t i = 0; i < childCount(node); ++i) walk(childAt(node, i), x, y, true);
  }
};

// A flow element holding content, laid out in regions of inline size width
// and block size height (unbounded by default). As on a page, the flow
// element's own box is the region: one box below the page set per region.
struct BlockFlow {
  explicit BlockFlow(const std::string& content, float width = 500,
                     float height = FlowProcessor::kUnbounded)
      : fixture("<atf:flow>" + content + "</atf:flow>"), m_width(width) {
#ifdef BOOKENGINE_CORPUS_DIR
    // Text through the quality engine over the square face.
    fixture.processor.fonts = ahemTextContext(BOOKENGINE_CORPUS_DIR);
    fixture.context = std::make_unique<LayoutContext>(&fixture.processor, documentTextEngines(), false, -1,
                                                      &fixture.reporter);
#endif
    LayoutContext& context = *fixture.context;
    fixture.pushPath({0});
    pageSet = valueOf(context.openArea(xda::nameIdOf(xda::kRvtPageset), 0, 0, -1, kContainerArea));
    flow = std::make_unique<FlowProcessor>(&context, false);
    flow->writingMode = uft::atoms::k_horizontal_tb;
    flow->inlineSize = width;
    flow->maxBlockPosition = height;
    flow->pageNumber = 1;
    flow->startBlock();
  }
  // Runs the flow to its end, a new region each time one is full; the
  // number of regions used.
  int32_t run(int32_t most = 50) {
    int32_t regions = 1;
    while (!flow->run() && regions < most) {
      std::unique_ptr<LayoutContext> region = fixture.context->clone();
      while (region->depth() > 1) region->popElement();
      region->clearAreasFrom(1);
      region->openBoxArea(0, 1, regions);
      ++regions;
      flow->inlineSize = m_width;
      flow->pageNumber = regions;
      flow->newRegion(*region);
      flow->lastLineArea = uft::Value();
    }
    return regions;
  }
  [[nodiscard]] int32_t regionCount() const { return childCount(nodeOf(pageSet)); }
  // The boxes and lines inside region i (the flow's own box left out).
  [[nodiscard]] AreaWalk areas(int32_t i = 0) const {
    AreaWalk walk;
    walk.sourceRoot = fixture.element({});
    walk.walk(childAt(nodeOf(pageSet), i), 0, 0, false);
    return walk;
  }

  LayoutFixture fixture;
  uft::Value pageSet;
  std::unique_ptr<FlowProcessor> flow;

 private:
  float m_width;
};

}  // namespace test
}  // namespace layout
