// The area nodes of the context's frames: reuse of cached areas, branches
// after a break, sub-areas, carrying the area state into another region,
// and letting go of the DOM and finding it again.

#include <gtest/gtest.h>

#include <memory>

#include "layout/area_tree_node.h"
#include "layout_test_util.h"
#include "vocabulary/known_name_table.h"

namespace layout {
namespace {

using test::LayoutFixture;

// Checks how a layout context keeps one area per element level and when it hands back an old node
// or makes a new one. Opened builds a fixture, pushes the innermost element and opens the page-set
// area at level 0; the tests then open deeper levels, break them, and read the state through
// areas(). Breaks are the shared thread: a branch of -1 means the current one, so the same call
// yields another node once a break has been counted. The later tests move that state between
// contexts, rebind elements and restore checkpoints.
struct Opened {
  LayoutFixture fixture{"<atf:block><atf:block><atf:inline/></atf:block></atf:block>"};
  AreaTreeNode* root = nullptr;
  Opened() {
    fixture.pushPath({0, 0, 0});
    root = fixture.context->areas().openArea(xda::nameIdOf(xda::kRvtPageset), 0, 0, -1, kContainerArea);
  }
};

TEST(ContextAreasTest, OwnAreasAreCachedPerBranch) {
  Opened opened;
  LayoutContext& context = *opened.fixture.context;
  AreaTreeNode* first = context.areas().openContainerArea(0, 2, -1);
  // Level 2 is opened while level 1 has no area yet, so the call has to fill level 1 before it can
  // link its own node.
  ASSERT_NE(first, nullptr);
  // The ancestors got groups on the way.
  EXPECT_EQ(context.areas().areaAt(1)->parent, asContainer(opened.root));
  EXPECT_EQ(first->parent, asContainer(context.areas().areaAt(1)));
  EXPECT_EQ(first->sourceIndex, 0);
  EXPECT_EQ(context.areas().openContainerArea(0, 2, -1), first);
  // Level 1 keeps its area; the levels deeper than it lose theirs, and level 2 counts one break.
  context.breakAreasAbove(1, false);
  EXPECT_FALSE(context.areas().hasArea(2));
  EXPECT_EQ(context.areas().at(2).breaks, 1);
  AreaTreeNode* second = context.areas().openContainerArea(0, 2, -1);
  EXPECT_NE(second, first);
  EXPECT_EQ(second->parent, first->parent);
  // The explicit branch 0 still finds the node made before the break, while -1 now stands for
  // branch 1.
  EXPECT_EQ(context.areas().openContainerArea(0, 2, 0), first);
  // Far branches keep their own keys.
  AreaTreeNode* branch88 = context.areas().openContainerArea(0, 2, 88);
  EXPECT_NE(context.areas().openContainerArea(0, 2, 600), branch88);
  EXPECT_EQ(context.areas().openContainerArea(0, 2, 88), branch88);
  // Another kind at the same place makes a new node.
  EXPECT_NE(context.areas().openContainerArea(xda::nameIdOf(xda::kRvtPage), 2, 0), first);
}

TEST(ContextAreasTest, SubAreasStandInsideTheElementsOwnArea) {
  Opened opened;
  LayoutContext& context = *opened.fixture.context;
  AreaTreeNode* own = context.areas().openContainerArea(0, 2, -1);
  AreaTreeNode* line = context.areas().openSubContainerArea(0, 2, 0);
  EXPECT_TRUE(context.areas().at(2).isSubArea);
  EXPECT_EQ(line->parent, asContainer(own));
  EXPECT_EQ(line->sourceIndex, -1);
  EXPECT_EQ(context.areas().areaAt(2), own);
  AreaTreeNode* inner = context.areas().openLeafArea(0, 3, -1);
  // With a sub-area open at level 2, deeper areas hang under the sub-area and not under the
  // element's own area.
  EXPECT_EQ(inner->parent, asContainer(line));
  // Closing the sub-area: the element goes on in its own area, the frames
  // above start afresh (no new branch).
  context.breakAreasAbove(2, true);
  EXPECT_FALSE(context.areas().at(2).isSubArea);
  EXPECT_EQ(nodeOf(context.areas().at(2).area), own);
  EXPECT_FALSE(context.areas().hasArea(3));
  EXPECT_EQ(context.areas().at(3).breaks, 0);
}

TEST(ContextAreasTest, AnotherRegionsAreaStateIsTakenOver) {
  Opened opened;
  LayoutContext& context = *opened.fixture.context;
  context.areas().openContainerArea(0, 3, -1);
  std::unique_ptr<LayoutContext> region = context.clone();
  // Two pops leave level 1 as the region's innermost element, the level whose area is replaced by
  // hand below.
  region->popElement();
  region->popElement();
  const uft::Value column = makeNode(NodeClass::kBox, 0);
  region->areas().at(1).area = column;
  context.takeAreaState(*region);
  EXPECT_EQ(nodeOf(context.areas().at(1).area), nodeOf(column));
  EXPECT_FALSE(context.areas().hasArea(2));
  // Level 2 lies deeper than the region reached, so its old area is gone and the next one counts
  // as a new branch.
  EXPECT_EQ(context.areas().at(2).breaks, 1);
  // Level 3's parent is a new level 2 group, and that group's parent is the column taken from the
  // region.
  EXPECT_EQ(context.areas().openContainerArea(0, 3, -1)->parent->parent, asContainer(nodeOf(column)));
}

TEST(ContextAreasTest, NodesLetGoAndFoundAgainByTheirOrdinals) {
  LayoutFixture copy("<atf:block><atf:block><atf:inline/></atf:block></atf:block>");
  Opened opened;
  LayoutContext& context = *opened.fixture.context;
  context.elements().releaseNodes();
  EXPECT_TRUE(context.elements().top().node.isNull());
  // Only positions survive the release, so an equal tree from another parse serves: path {0, 0, 0}
  // leads to the copy's inline element.
  context.elements().rebindNodes(copy.element({}));
  EXPECT_EQ(context.elements().top().node, copy.element({0, 0, 0}));
  EXPECT_EQ(context.elements().frame(1).node, copy.element({0}));
}

TEST(ContextAreasTest, CheckpointsOutliveTheirContextAndCopyTheirState) {
  ContextCheckpoint outliving;
  ContextCheckpoint copy;
  {
    Opened opened;
    LayoutContext& context = *opened.fixture.context;
    context.saveCheckpoint(&outliving);
    copy = outliving;
    EXPECT_EQ(copy.owner(), &context);
    EXPECT_EQ(copy.levelCount(), 4);
    context.popElement();
    // Popping from depth 3 lowers the saved depth in the copy too, so a copy is tracked by the
    // context in its own right.
    EXPECT_EQ(copy.savedDepth(), 2);
    EXPECT_TRUE(context.restoreCheckpoint(&copy));
    EXPECT_EQ(context.elements().depth(), 3);
  }
  // Destroying the context clears the owner of both checkpoints.
  EXPECT_EQ(outliving.owner(), nullptr);
  EXPECT_EQ(outliving.levelCount(), 0);
  EXPECT_EQ(copy.owner(), nullptr);
}

}  // namespace
}  // namespace layout
