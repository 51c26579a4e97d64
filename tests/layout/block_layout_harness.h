#pragma once

// A flow of blocks laid out by the block processor over the layout
// vocabulary, its text through the quality engine over the square face.

#include <memory>
#include <string>

#include "ahem_text_context.h"
#include "area_walk.h"
#include "foundation/predefined_atoms.h"
#include "layout/area_tree_node.h"
#include "layout/flow_processor.h"
#include "layout/text_engine_adapter.h"
#include "layout_test_util.h"
#include "vocabulary/known_name_table.h"

namespace layout {
namespace test {

// Runs flow, whose element is at level of context, to its end in regions
// of inline size width, a new one each time one is full: the element's
// box in a new branch, below the area of the level above. Returns the
// number of regions used (at most most).
inline int32_t runInRegions(LayoutContext& context, FlowProcessor& flow, float width, int32_t level, int32_t most) {
  int32_t regions = 1;
  while (!flow.run() && regions < most) {
    std::unique_ptr<LayoutContext> region = context.clone();
    while (region->elements().depth() > level) region->popElement();
    region->areas().clearAreasFrom(level);
    region->areas().openBoxArea(0, level, regions);
    ++regions;
    flow.inlineSize = width;
    flow.pageNumber = regions;
    flow.newRegion(*region);
    flow.lastLineArea = uft::Value();
  }
  return regions;
}

// A flow element holding content, laid out in regions of inline size width
// and block size height (unbounded by default) in a document of the given
// writing mode. As on a page, the flow element's own box is the region:
// one box below the page set per region; its lines run along x and stack
// along y whatever the writing mode (a page turns vertical lines). The
// text goes through the document's engines unless others are given.
struct BlockFlow {
  explicit BlockFlow(const std::string& content, float width = 500, float height = FlowProcessor::kUnbounded,
                     uft::AtomIndex writingMode = uft::atoms::k_horizontal_tb, const TextEngines* engines = nullptr)
      : fixture("<atf:flow>" + content + "</atf:flow>"), m_width(width) {
#ifdef BOOKENGINE_CORPUS_DIR
    // Text through the quality engine over the square face.
    fixture.processor.fonts = ahemTextContext(BOOKENGINE_CORPUS_DIR);
    if (writingMode != uft::atoms::k_horizontal_tb) fixture.processor.writing = uft::predefinedAtom(writingMode);
    fixture.context = std::make_unique<LayoutContext>(
        &fixture.processor, engines != nullptr ? *engines : documentTextEngines(), false, -1, &fixture.reporter);
#endif
    LayoutContext& context = *fixture.context;
    fixture.pushPath({0});
    pageSet = valueOf(context.areas().openArea(xda::nameIdOf(xda::kRvtPageset), 0, 0, -1, kContainerArea));
    flow = std::make_unique<FlowProcessor>(context);
    flow->writingMode = writingMode;
    flow->inlineSize = width;
    flow->maxBlockPosition = height;
    flow->pageNumber = 1;
    flow->startBlock();
  }
  // Runs the flow to its end, a new region each time one is full; the
  // number of regions used.
  int32_t run(int32_t most = 50) { return runInRegions(*fixture.context, *flow, m_width, 1, most); }
  [[nodiscard]] int32_t regionCount() const { return childCount(nodeOf(pageSet)); }
  // The boxes and lines inside region i (the flow's own box left out).
  [[nodiscard]] AreaWalk areas(int32_t i = 0) const {
    AreaWalk walk;
    walk.sourceRoot = fixture.element({});
    AreaTreeNode* region = childAt(nodeOf(pageSet), i);
    // A test that expected more regions fails here instead of crashing.
    if (region == nullptr) {
      ADD_FAILURE() << "no region " << i << ": the flow used " << regionCount();
      return walk;
    }
    walk.walk(region, 0, 0, false);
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
