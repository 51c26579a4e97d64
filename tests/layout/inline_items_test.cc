// The items that inline content makes besides text: the indent spacer,
// struts and box edges, their metrics, and their area nodes on new lines
// and in new regions.

#include "layout/inline_items.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dom/delegating_traversal.h"
#include "foundation/predefined_atoms.h"
#include "foundation/string.h"
#include "foundation/tuple.h"
#include "layout/area_tree_node.h"
#include "layout_test_util.h"

namespace layout {
namespace {

using test::LayoutFixture;
using test::SquareBox;

// A layer over a document that counts the nodes its moves pass: a move to
// a child passes the children before it too.
class CountingLayer final : public mdom::DelegationHost {
 public:
  using DelegationHost::DelegationHost;
  void getTypeName(uft::Value* out) override { *out = uft::String::fromCString("test::CountingLayer").atomize(); }
  int getCapabilities() override { return 8; }
  bool queryInterface(const uft::Value&, void**) override { return false; }
  void createDelegatingTraversal(uft::Value* out, const mdom::Node& node, const uft::Value& key) override {
    *out = mdom::TraversalRef::make(new Counting(this, node.traversal(), key));
  }
  void traversalReleased(mdom::DelegatingTraversal* traversal) override {
    traversal->target()->setTraversalProperty(traversal->key(), uft::Value());
    delete traversal;
  }

  int64_t nodesPassed = 0;

 private:
  class Counting final : public mdom::DelegatingTraversal {
   public:
    Counting(CountingLayer* layer, mdom::Traversal* target, const uft::Value& key)
        : DelegatingTraversal(layer, target, key), m_layer(layer) {}
    bool moveToChild(mdom::Node& node, int index, bool elementsOnly) override {
      m_layer->nodesPassed += index + 1;
      return DelegatingTraversal::moveToChild(node, index, elementsOnly);
    }
    bool moveToSibling(mdom::Node& node, int offset, bool elementsOnly) override {
      m_layer->nodesPassed += offset < 0 ? -offset : offset;
      return DelegatingTraversal::moveToSibling(node, offset, elementsOnly);
    }

   private:
    CountingLayer* m_layer;
  };
};

// A block of 10px squares (ascent 8, descent 2) with 20px lines and three
// inline children.
std::string block(const char* attributes) {
  return std::string("<atf:block font-size='10px' line-height='20px' ") + attributes +
         "><atf:inline/><atf:inline/><atf:inline/></atf:block>";
}

TEST(InlineItemsTest, IndentSpacerOnlyForAnIndent) {
  LayoutFixture f(block(""));
  f.pushPath({0});
  InlineItems items(uft::atoms::k_horizontal_tb);
  items.addIndentIfAny(*f.context);
  EXPECT_EQ(items.runList.count(), 0);
  items.textIndent = 12;
  items.addIndentIfAny(*f.context);
  ASSERT_EQ(items.runList.count(), 1);
  const RunListItem* item = items.runList.itemAt(0);
  EXPECT_TRUE(item->area.isNull());
  EXPECT_EQ(static_cast<SquareBox*>(item->run.get())->advance, 12);
  EXPECT_EQ(static_cast<SquareBox*>(item->run.get())->kind, InlineItems::kStartSide);
  EXPECT_EQ(item->height, 0);
}

TEST(InlineItemsTest, StrutsAndEdgesTakeTheFontsLine) {
  const struct {
    const char* attributes;
    uft::AtomIndex writingMode;
    float halfLeading;
    float extentStart;
    float extentEnd;
  } kCases[] = {
      {"", uft::atoms::k_horizontal_tb, 13, -8, 2},
      {"xml:lang='ja'", uft::atoms::k_horizontal_tb, 10, -5, 5},
      {"", uft::atoms::k_vertical_rl, 10, -8, 2},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.attributes);
    LayoutFixture f(block(c.attributes));
    f.pushPath({0});
    InlineItems items(c.writingMode);
    const uft::Value decorations = uft::Tuple::single(uft::Value::fromInt(1));
    items.addStrutItem(*f.context, 3, decorations);
    ASSERT_EQ(items.runList.count(), 1);
    const RunListItem* strut = items.runList.itemAt(0);
    EXPECT_EQ(strut->height, 20);
    EXPECT_EQ(strut->halfLeading, c.halfLeading);
    EXPECT_EQ(strut->ascent, c.halfLeading + 3);
    EXPECT_EQ(strut->decorations, decorations);
    EXPECT_EQ(items.strutCount, 1);
    ASSERT_NE(nodeOf(strut->area), nullptr);
    EXPECT_TRUE(strut->hasText());

    items.addEdgeItem(*f.context, InlineItems::kStartPadding, InlineItems::kStartSide, uft::Value(), 5,
                      true, false, true);
    ASSERT_EQ(items.runList.count(), 2);
    const RunListItem* edge = items.runList.itemAt(1);
    EXPECT_TRUE(edge->boxEdge);
    EXPECT_TRUE(edge->startBorder);
    EXPECT_EQ(edge->pieceIndex, InlineItems::kStartPadding);
    EXPECT_EQ(edge->extentStart, c.extentStart);
    EXPECT_EQ(edge->extentEnd, c.extentEnd);
    EXPECT_EQ(edge->halfLeading, c.halfLeading);
    EXPECT_EQ(static_cast<SquareBox*>(edge->run.get())->advance, 5);
    EXPECT_FALSE(items.edgePending);
  }
}

TEST(InlineItemsTest, TextCombineRunsStayHorizontalInVerticalText) {
  for (bool combined : {false, true}) {
    LayoutFixture f(block(""));
    f.pushPath({0});
    if (combined) f.context->elements().top().textCombine = uft::atoms::k_horizontal;
    InlineItems items(uft::atoms::k_vertical_rl);
    items.addEdgeItem(*f.context, InlineItems::kEndMargin, InlineItems::kEndSide, uft::Value(), 0, false,
                      false, false);
    const RunListItem* edge = items.runList.itemAt(0);
    EXPECT_EQ(edge->textCombine, combined ? 1 : 0);
    EXPECT_TRUE(uft::String::equalsCString(
        attribute(nodeOf(edge->firstArea), uft::predefinedAtom(uft::atoms::k_internal_writing_mode)),
        combined ? "horizontal-tb" : "vertical-rl"));
  }
}

TEST(InlineItemsTest, AreasOfLinePiecesAndNewRegions) {
  LayoutFixture f(block(""));
  f.pushPath({0, 2});
  InlineItems items(uft::atoms::k_horizontal_tb);
  items.addStrutItem(*f.context, 0, uft::Value());
  RunListItem& item = *items.runList.itemAt(0);
  AreaTreeNode* first = nodeOf(item.area);
  InlineItems::newLinePieceArea(item);
  AreaTreeNode* piece = nodeOf(item.area);
  ASSERT_NE(piece, first);
  EXPECT_EQ(item.firstArea, valueOf(first));
  EXPECT_EQ(siblingAt(first, 1), piece);
  EXPECT_EQ(uft::Tuple::length(attachedAfter(first)), 1u);

  // Resumed in a new region, the item gets a new area there, as its
  // collection makes one: the context, back at the first inline as a
  // checkpoint puts it, moves on to the third, whose content the item holds.
  f.context->popElement();
  f.context->pushElement(f.element({0, 0}), 0);
  f.context->areas().openContainerArea(0, 1, 1);  // the block's area in the new region
  items.reopenArea(item, *f.context);
  AreaTreeNode* reopened = nodeOf(item.area);
  ASSERT_NE(reopened, nullptr);
  EXPECT_NE(reopened, first);
  EXPECT_NE(reopened, piece);
  EXPECT_EQ(item.firstArea, item.area);
  EXPECT_EQ(reopened->sourceIndex, 2);
  EXPECT_EQ(f.context->elements().top().ordinal(), 2);
  EXPECT_EQ(f.context->elements().top().node, f.element({0, 2}));
  EXPECT_EQ(nodeOf(f.context->areas().at(f.context->elements().depth()).area), reopened);
}

// Items inside nested inline elements reopen where they were collected:
// the context pops the frames off the path and pushes the ones on it, the
// item's area opens under its elements' areas, and a box edge opens the
// sub-area it had, closed again.
TEST(InlineItemsTest, ItemsOfNestedElementsReopenAtTheirFrames) {
  const std::string content =
      "<atf:block font-size='10px' line-height='20px'><atf:inline><atf:inline/></atf:inline>"
      "<atf:inline><atf:inline/><atf:inline><atf:inline/></atf:inline></atf:inline></atf:block>";
  const struct {
    std::initializer_list<int> collectedAt;
    std::initializer_list<int> resumedAt;
    bool edge;
    bool popped = false;  // the resumed frames above the block popped by popFramesAbove
  } kCases[] = {
      // Two levels deeper, in a later sibling.
      {{0, 1, 1, 0}, {0, 0, 0}, false},
      {{0, 1, 1, 0}, {0, 0, 0}, true},
      // The frames above the item's are popped.
      {{0, 1}, {0, 0, 0}, true},
      // From the element into its child.
      {{0, 1, 0}, {0, 1}, false},
      // The frames are on the path already.
      {{0, 1, 1}, {0, 1, 1}, true},
      // Past a popped frame of another parent: from the parent's first child.
      {{0, 1, 1, 0}, {0, 0, 0}, false, true},
      // Not from a popped frame ahead of the item, as after a rewind.
      {{0, 1, 0}, {0, 1, 1}, true, true},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::Message() << (c.edge ? "edge at " : "text at ") << c.collectedAt.size()
                                    << (c.popped ? " after popped frames" : ""));
    LayoutFixture f(content);
    f.pushPath(c.collectedAt);
    InlineItems items(uft::atoms::k_horizontal_tb);
    if (c.edge) {
      items.addEdgeItem(*f.context, InlineItems::kEndPadding, InlineItems::kEndSide, uft::Value(), 4, false, true,
                        false);
    } else {
      items.addStrutItem(*f.context, 0, uft::Value());
    }
    RunListItem& item = *items.runList.itemAt(0);
    AreaTreeNode* collected = nodeOf(item.area);
    while (f.context->elements().depth() >= 0) f.context->popElement();
    f.pushPath(c.resumedAt);
    if (c.popped) items.popFramesAbove(*f.context, 1);
    f.context->areas().openContainerArea(0, 1, 1);  // the block's area in the new region
    items.reopenArea(item, *f.context);
    LayoutContext& context = *f.context;
    const int32_t depth = static_cast<int32_t>(c.collectedAt.size());
    ASSERT_EQ(context.elements().depth(), depth);
    EXPECT_EQ(context.elements().top().node, f.element(c.collectedAt));
    AreaTreeNode* reopened = nodeOf(item.area);
    ASSERT_NE(reopened, nullptr);
    EXPECT_NE(reopened, collected);
    EXPECT_EQ(item.firstArea, item.area);
    // The parent of the area is the area of the item's element (an edge)
    // or of its parent (text), each opened for the frame that stands for it.
    const int32_t owner = c.edge ? depth : depth - 1;
    EXPECT_EQ(asContainer(context.areas().elementAreaAt(owner)), reopened->parent);
    EXPECT_EQ(item.pieceIndex, c.edge ? InlineItems::kEndPadding : -1);
    EXPECT_FALSE(context.areas().at(depth).isSubArea);
  }
}

// An item whose node the document lost since collection keeps its text:
// its area opens at the deepest frame of its path still found, inside the
// new region's block, and the loss is reported.
TEST(InlineItemsTest, AnItemWhoseNodeIsGoneReopensAtTheDeepestFrameFound) {
  LayoutFixture f(
      "<atf:block font-size='10px' line-height='20px'><atf:inline/>"
      "<atf:inline><atf:inline><atf:inline/></atf:inline></atf:inline></atf:block>");
  f.pushPath({0, 1, 0, 0});
  InlineItems items(uft::atoms::k_horizontal_tb);
  items.addStrutItem(*f.context, 0, uft::Value());
  RunListItem& item = *items.runList.itemAt(0);
  // The path now names a fifth child of the innermost inline, which has one.
  uft::Value path;
  for (const int ordinal : {0, 1, 0, 4}) path = sourcePathStep(path, ordinal);
  item.sourcePath = path;
  while (f.context->elements().depth() >= 0) f.context->popElement();
  f.pushPath({0, 0});
  AreaTreeNode* region = f.context->areas().openContainerArea(0, 1, 1);  // the block's area in the new region
  items.reopenArea(item, *f.context);
  EXPECT_EQ(f.context->elements().depth(), 3);
  EXPECT_EQ(f.context->elements().top().node, f.element({0, 1, 0}));
  AreaTreeNode* reopened = nodeOf(item.area);
  ASSERT_NE(reopened, nullptr);
  AreaTreeNode* above = reopened->parent;
  while (above != nullptr && above != region) above = above->parent;
  EXPECT_EQ(above, region);
  EXPECT_EQ(f.reporter.warnings, std::vector<std::string>{"W_LYT_SOURCE_NOT_FOUND"});
}

// Items reopened line by line, the context popped back to the block after
// each line, step on from the frame the last line popped: the items of a
// paragraph of many inline children pass each child about once, where
// counting each item's ordinal from the first child passed n^2 / 2. So
// they do when an inline box's paragraph works between the lines, inside
// one of the children: it keeps frames of its own, above the box, and pops
// them with the box, leaving what the lines kept alone.
TEST(InlineItemsTest, ItemsReopenedLineByLineStepOnFromThePoppedFrame) {
  constexpr int kChildren = 300;
  std::string content = "<atf:block font-size='10px' line-height='20px'>";
  for (int k = 0; k < kChildren; ++k) content += "<atf:inline><atf:inline/></atf:inline>";
  for (const bool boxBetweenLines : {false, true}) {
    SCOPED_TRACE(boxBetweenLines ? "an inline box between the lines" : "lines alone");
    LayoutFixture f(content + "</atf:block>");
    CountingLayer layer(f.document.root);
    mdom::Node root;
    layer.getRootNode(&root);
    root.traversal()->moveToChild(root, 0, true);
    mdom::Node block = root;
    block.traversal()->moveToChild(block, 0, true);
    InlineItems items(uft::atoms::k_horizontal_tb);
    InlineItems boxItems(uft::atoms::k_horizontal_tb);  // of the paragraph in each child
    std::vector<mdom::Node> children;
    f.context->pushElement(root, 0);
    f.context->pushElement(block, 0);
    mdom::Node child = block;
    child.traversal()->moveToChild(child, 0, false);
    for (int k = 0; k < kChildren; ++k) {
      children.push_back(child);
      f.context->pushElement(child, k);
      items.addStrutItem(*f.context, 0, uft::Value());
      mdom::Node inner = child;
      inner.traversal()->moveToChild(inner, 0, false);
      f.context->pushElement(inner, 0);
      boxItems.addStrutItem(*f.context, 0, uft::Value());
      f.context->popElement();
      f.context->popElement();
      child.traversal()->moveToSibling(child, 1, false);
    }
    f.context->areas().openContainerArea(0, 1, 1);  // the block's area in the new region
    layer.nodesPassed = 0;
    for (int k = 0; k < kChildren; ++k) {
      items.reopenArea(*items.runList.itemAt(k), *f.context);
      ASSERT_EQ(f.context->elements().top().ordinal(), k);
      items.popFramesAbove(*f.context, 1);
      if (!boxBetweenLines) continue;
      f.context->pushElement(children[static_cast<size_t>(k)], k);
      boxItems.reopenArea(*boxItems.runList.itemAt(k), *f.context);
      ASSERT_EQ(f.context->elements().depth(), 3);
      boxItems.popFramesAbove(*f.context, 2);
      f.context->popElement();
    }
    EXPECT_EQ(f.context->elements().depth(), 1);
    EXPECT_LE(layer.nodesPassed, (boxBetweenLines ? 3 : 2) * kChildren);
    // The layer's nodes leave the context before the layer goes.
    while (f.context->elements().depth() >= 0) f.context->popElement();
  }
}

// Items of inline elements nested n deep share their paths: an item's path
// is one step on the path of the frame below it, so the paths of a nest
// cost a step per element, where a list of ordinals per item cost n^2 / 2.
// Reopened, each item still finds its own element.
TEST(InlineItemsTest, PathsOfNestedItemsShareTheFramesBelow) {
  constexpr int kDepth = 200;
  std::string content = "<atf:block font-size='10px' line-height='20px'>";
  for (int k = 0; k < kDepth; ++k) content += "<atf:inline>";
  for (int k = 0; k < kDepth; ++k) content += "</atf:inline>";
  LayoutFixture f(content + "</atf:block>");
  f.pushPath({0});
  InlineItems items(uft::atoms::k_horizontal_tb);
  mdom::Node node = f.element({0});
  std::vector<mdom::Node> elements;
  for (int k = 0; k < kDepth; ++k) {
    node.traversal()->moveToChild(node, 0, false);
    elements.push_back(node);
    f.context->pushElement(node, 0);
    items.addStrutItem(*f.context, 0, uft::Value());
  }
  for (int k = 1; k < kDepth; ++k) {
    const uft::Value& path = items.runList.itemAt(k)->sourcePath;
    ASSERT_EQ(uft::Tuple::at(path, 0), items.runList.itemAt(k - 1)->sourcePath) << k;
    ASSERT_EQ(uft::Tuple::at(path, 1).asInt(), 0) << k;
  }
  EXPECT_EQ(sourceOrdinals(items.runList.itemAt(kDepth - 1)->sourcePath), std::vector<int32_t>(kDepth + 1, 0));
  while (f.context->elements().depth() > 1) f.context->popElement();
  f.context->areas().openContainerArea(0, 1, 1);  // the block's area in the new region
  for (const int k : {0, kDepth / 2, kDepth - 1}) {
    items.reopenArea(*items.runList.itemAt(k), *f.context);
    EXPECT_EQ(f.context->elements().depth(), k + 2);
    EXPECT_EQ(f.context->elements().top().node, elements[static_cast<size_t>(k)]);
  }
}

// A kept path serves a later item only for the same node at the same
// ordinal: a frame pushed again for its node at another ordinal, or a frame
// without a node (let go while the layout waits), is stepped anew.
TEST(InlineItemsTest, KeptPathsServeOnlyTheSameFrame) {
  LayoutFixture f("<atf:block font-size='10px' line-height='20px'><atf:inline/></atf:block>");
  f.pushPath({0});
  const mdom::Node inline_ = f.element({0, 0});
  for (const mdom::Node& node : {inline_, mdom::Node()}) {
    SCOPED_TRACE(node.isNull() ? "no node" : "same node");
    InlineItems items(uft::atoms::k_horizontal_tb);
    for (const int32_t ordinal : {0, 3}) {
      f.context->pushElement(node, ordinal);
      items.addStrutItem(*f.context, 0, uft::Value());
      f.context->popElement();
    }
    EXPECT_EQ(sourceOrdinals(items.runList.itemAt(0)->sourcePath), (std::vector<int32_t>{0, 0}));
    EXPECT_EQ(sourceOrdinals(items.runList.itemAt(1)->sourcePath), (std::vector<int32_t>{0, 3}));
  }
}

}  // namespace
}  // namespace layout
