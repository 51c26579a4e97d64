// Area-tree nodes: kinds, linking, attached nodes, truncation, the
// transform a node reports, insets, and the shared insets table.

#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <limits>
#include <vector>

#include "foundation/predefined_atoms.h"
#include "foundation/string.h"
#include "foundation/struct_type.h"
#include "foundation/dict.h"
#include "foundation/tuple.h"
#include "layout/area_tree_node.h"
#include "layout/box_records.h"
#include "layout/property_ordinals.h"
#include "layout_test_util.h"
#include "style/svg_matrix.h"
#include "vocabulary/known_name_table.h"

namespace layout {
namespace {

// Tests the area-tree nodes directly, without a layout run: nodes are made by makeNode, linked by
// insertChild or createAfter, and cut by unlink or truncateAfter. A node's value owns it while its
// parent merely links to it, so the tests hold the values for as long as they read the raw
// pointers. createAfter also records new nodes in a chain on their anchor, and that chain can
// still hold nodes that are no longer linked, the case several tests turn on. The rest covers what
// a node reports as attributes, what a copy keeps, and the box and inset arithmetic.
uint32_t kind(xda::KnownName name) { return xda::nameIdOf(name); }

// Reads the list through childCount and childAt from the front; childrenFromTheEnd reads it by the
// previous links, and a sound list gives the same from both.
std::vector<AreaTreeNode*> children(AreaTreeNode* node) {
  std::vector<AreaTreeNode*> list;
  for (int32_t i = 0; i < childCount(node); ++i) list.push_back(childAt(node, i));
  return list;
}

TEST(AreaTreeNodeTest, DefaultKindsAreNotStored) {
  const uft::Value leaf = makeNode(NodeClass::kLeaf, kind(xda::kRvtText));
  const uft::Value group = makeNode(NodeClass::kContainer, kind(xda::kRvtGroup));
  const uft::Value page = makeNode(NodeClass::kBox, kind(xda::kRvtPage));
  const uft::Value type = uft::predefinedAtom(uft::atoms::k_type);
  // Text is the default kind of a leaf, so no type attribute is written, and nodeType supplies the
  // kind from the node's class.
  EXPECT_TRUE(attribute(nodeOf(leaf), type).isNull());
  EXPECT_EQ(nodeType(nodeOf(leaf)), kind(xda::kRvtText));
  EXPECT_TRUE(attribute(nodeOf(group), type).isNull());
  EXPECT_EQ(nodeType(nodeOf(group)), kind(xda::kRvtGroup));
  // A page isn't the default of a box, so this kind has to be kept on the node to be read back.
  EXPECT_EQ(nodeType(nodeOf(page)), kind(xda::kRvtPage));
  // In an empty container even -1, the last child, gives null.
  EXPECT_EQ(childAt(nodeOf(group), -1), nullptr);
  // A leaf can be asked for a child and answers null, so callers needn't check the class first.
  EXPECT_EQ(childAt(nodeOf(leaf), 0), nullptr);
}

TEST(AreaTreeNodeTest, NodesCreatedAfterAnAnchorKeepTheirOrder) {
  const uft::Value parent = makeNode(NodeClass::kContainer, 0);
  const uft::Value anchor = makeNode(NodeClass::kLeaf, 0);
  const uft::Value last = makeNode(NodeClass::kLeaf, 0);
  insertChild(nodeOf(parent), nodeOf(anchor), nullptr);
  insertChild(nodeOf(parent), nodeOf(last), nullptr);
  nodeOf(anchor)->sourceIndex = 4;
  // With no `after` node the new one goes to the end of the anchor's chain, not right behind the
  // anchor. Three calls therefore give first, second, third, all of them before the sibling
  // `last`.
  const uft::Value first = createAfter(nodeOf(anchor), 0, nullptr);
  const uft::Value second = createAfter(nodeOf(anchor), 0, nullptr);
  const uft::Value third = createAfter(nodeOf(anchor), 0, nullptr);
  // Naming a chain node puts the new one right behind it, so `between` lands ahead of second and
  // third.
  const uft::Value between = createAfter(nodeOf(anchor), 0, nodeOf(first));
  EXPECT_EQ(children(nodeOf(parent)),
            (std::vector<AreaTreeNode*>{nodeOf(anchor), nodeOf(first), nodeOf(between), nodeOf(second),
                                        nodeOf(third), nodeOf(last)}));
  // A created node takes over the anchor's source index, so it stands for the same source child.
  EXPECT_EQ(nodeOf(between)->sourceIndex, 4);
  EXPECT_EQ(uft::Tuple::length(attachedAfter(nodeOf(anchor))), 4u);
  // Takes one node out of the anchor's record of attached nodes, which drops from 4 to 3.
  forgetAttached(nodeOf(anchor), nodeOf(second));
  EXPECT_EQ(uft::Tuple::length(attachedAfter(nodeOf(anchor))), 3u);
  EXPECT_EQ(childAt(nodeOf(parent), 6), nullptr);
  // Negative indices count from the end: -1 is `last` and -2 the node before it, third.
  EXPECT_EQ(childAt(nodeOf(parent), -2), nodeOf(third));
  EXPECT_EQ(siblingAt(nodeOf(anchor), 2), nodeOf(between));
  // An offset of 0 gives null and not the node itself.
  EXPECT_EQ(siblingAt(nodeOf(anchor), 0), nullptr);
}

// The chain after an anchor read from a node of it on: it ends at the first
// node no longer linked, even when a linked one follows, and a node it does
// not hold is its own end.
TEST(AreaTreeNodeTest, LastLinkedNodeOfTheChainAfterAnAnchor) {
  const uft::Value parent = makeNode(NodeClass::kContainer, 0);
  const uft::Value anchor = makeNode(NodeClass::kLeaf, 0);
  const uft::Value lone = makeNode(NodeClass::kLeaf, 0);
  const uft::Value bare = makeNode(NodeClass::kLeaf, 0);
  const uft::Value stranger = makeNode(NodeClass::kLeaf, 0);
  for (const uft::Value& node : {anchor, lone, bare}) insertChild(nodeOf(parent), nodeOf(node), nullptr);
  std::vector<uft::Value> chain;
  // Each call appends, so chain[0] to chain[5] stand in this order both in the record and among
  // the children.
  for (int i = 0; i < 6; ++i) chain.push_back(createAfter(nodeOf(anchor), 0, nullptr));
  // Unlinking takes a node out of the parent's children but leaves it in the anchor's chain, which
  // is how the chain comes to have a gap.
  unlink(nodeOf(chain[2]));  // cut off; chain[5] stays linked after them
  unlink(nodeOf(chain[3]));
  unlink(nodeOf(chain[4]));
  const uft::Value only = createAfter(nodeOf(lone), 0, nullptr);
  struct Case {
    const uft::Value& anchor;
    // Where the walk begins. The anchor stands for the start of its chain, and a start node is not
    // itself checked for being linked.
    AreaTreeNode* from;
    AreaTreeNode* expected;
  };
  // With chain[2] to chain[4] cut, a walk from the anchor passes chain[0] and chain[1] and stops.
  // A walk from chain[4] looks at chain[5] first, finds it linked and ends there, although
  // chain[4] is cut.
  const Case cases[] = {
      {anchor, nodeOf(anchor), nodeOf(chain[1])},    // not chain[5]: the walk stops at chain[2]
      {anchor, nodeOf(chain[0]), nodeOf(chain[1])},  // from a node of the chain
      {anchor, nodeOf(chain[1]), nodeOf(chain[1])},  // the node after it is cut off
      {anchor, nodeOf(chain[3]), nodeOf(chain[3])},  // the node after it is cut off too
      {anchor, nodeOf(chain[4]), nodeOf(chain[5])},  // from the node after the one given
      {anchor, nodeOf(chain[5]), nodeOf(chain[5])},  // the chain's end
      {anchor, nodeOf(stranger), nodeOf(stranger)},  // a node the chain does not hold
      {anchor, nullptr, nullptr},                    // no node
      {lone, nodeOf(lone), nodeOf(only)},            // a chain of one node
      {lone, nodeOf(only), nodeOf(only)},            // the chain's only node
      {lone, nodeOf(stranger), nodeOf(stranger)},    // a node that chain does not hold
      {bare, nodeOf(bare), nodeOf(bare)},            // no chain
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(lastLinkedAfter(nodeOf(cases[i].anchor), cases[i].from), cases[i].expected) << "case " << i;
  }
  // With its only chain node cut, the anchor is itself the last linked node, the same answer as
  // for an anchor that never had a chain.
  unlink(nodeOf(only));
  EXPECT_EQ(lastLinkedAfter(nodeOf(lone), nodeOf(lone)), nodeOf(lone));
}

// The children read from the last one back, in their order.
std::vector<AreaTreeNode*> childrenFromTheEnd(AreaTreeNode* node) {
  // Follows lastChild and the previous links and puts each node in front, so the result is in
  // document order and can be compared with children(). The node must be a container.
  std::vector<AreaTreeNode*> list;
  for (AreaTreeNode* child = asContainer(node)->lastChild; child != nullptr; child = child->previous) {
    list.insert(list.begin(), child);
  }
  return list;
}

// A node created after an anchor whose chain lost its tail to a cut (a
// taken-back break) follows what is left of the chain, whether it was to go
// at the chain's end or after a node that was cut: the child list reads the
// same both ways, the next node goes after it, and taking it out leaves the
// list whole.
TEST(AreaTreeNodeTest, NodesCreatedAfterACutChainFollowItsLinkedStart) {
  // One cut of a chain and one place to insert at. An `after` equal to `chained` is one past the
  // chain's last index and stands for the stranger.
  struct Case {
    const char* name;
    int chained;
    int kept;   // chain nodes left linked
    int after;  // the chain node given as `after`; -1 none
  };
  // Traced for the first row: of chain[0] to chain[3] the first two stay linked, so the children
  // become anchor, chain[0], chain[1], created, next. The next three rows expect the same list,
  // since an `after` that is cut or unknown falls back to the end of the linked part.
  const Case cases[] = {
      {"at the end", 4, 2, -1},
      {"after the chain's last node", 4, 2, 3},
      {"after its first cut node", 4, 2, 2},
      {"after a node it does not hold", 4, 2, 4},
      {"at the end of a chain of one", 1, 0, -1},
      {"after the only node", 1, 0, 0},
      {"after a node of a chain cut whole", 3, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const uft::Value page = makeNode(NodeClass::kBox, kind(xda::kRvtPage));
    const uft::Value anchor = makeNode(NodeClass::kLeaf, 0);
    const uft::Value stranger = makeNode(NodeClass::kLeaf, 0);
    insertChild(nodeOf(page), nodeOf(anchor), nullptr);
    std::vector<uft::Value> chain;
    for (int i = 0; i < c.chained; ++i) chain.push_back(createAfter(nodeOf(anchor), 0, nullptr));
    // Cuts everything behind the last node to be kept. With none kept the cut is made at the
    // anchor, and the whole chain goes.
    truncateAfter(c.kept > 0 ? nodeOf(chain[c.kept - 1]) : nodeOf(anchor));
    // Checks the -1 case before indexing, and gives the stranger for an index the chain does not
    // reach.
    AreaTreeNode* after = c.after < 0 ? nullptr : c.after < c.chained ? nodeOf(chain[c.after]) : nodeOf(stranger);
    const uft::Value created = createAfter(nodeOf(anchor), 0, after);
    // A second node with no `after` shows that the first insertion left the chain in a state that
    // can be continued: it must follow `created`, not one of the cut nodes.
    const uft::Value next = createAfter(nodeOf(anchor), 0, nullptr);
    std::vector<AreaTreeNode*> expected{nodeOf(anchor)};
    for (int i = 0; i < c.kept; ++i) expected.push_back(nodeOf(chain[i]));
    expected.push_back(nodeOf(created));
    expected.push_back(nodeOf(next));
    EXPECT_EQ(children(nodeOf(page)), expected);
    // Read backwards too, because a wrong previous link or lastChild would not show in the forward
    // list.
    EXPECT_EQ(childrenFromTheEnd(nodeOf(page)), expected);
    EXPECT_EQ(lastLinkedAfter(nodeOf(anchor), nodeOf(anchor)), nodeOf(next));
    // Taking out the last node must move lastChild back to `created`, which the two reads after
    // this check.
    unlink(nodeOf(next));
    expected.pop_back();
    EXPECT_EQ(children(nodeOf(page)), expected);
    EXPECT_EQ(childrenFromTheEnd(nodeOf(page)), expected);
  }
}

// The cut climbs from the line: it removes the later siblings at each level, first laterLine, then
// laterColumn beside the column, and ends at the page. The next page is a sibling of that page and
// so stays, leaving two pages in the set.
TEST(AreaTreeNodeTest, TruncationStopsAtThePage) {
  const uft::Value pages = makeNode(NodeClass::kContainer, kind(xda::kRvtPageset));
  const uft::Value page = makeNode(NodeClass::kBox, kind(xda::kRvtPage));
  const uft::Value nextPage = makeNode(NodeClass::kBox, kind(xda::kRvtPage));
  const uft::Value column = makeNode(NodeClass::kContainer, 0);
  const uft::Value laterColumn = makeNode(NodeClass::kContainer, 0);
  const uft::Value line = makeNode(NodeClass::kLeaf, 0);
  const uft::Value laterLine = makeNode(NodeClass::kLeaf, 0);
  insertChild(nodeOf(pages), nodeOf(page), nullptr);
  insertChild(nodeOf(pages), nodeOf(nextPage), nullptr);
  insertChild(nodeOf(page), nodeOf(column), nullptr);
  insertChild(nodeOf(page), nodeOf(laterColumn), nullptr);
  insertChild(nodeOf(column), nodeOf(line), nullptr);
  insertChild(nodeOf(column), nodeOf(laterLine), nullptr);
  // Gives the later line an attribute, so that the test can see its attributes emptied by the cut.
  setAttribute(nodeOf(laterLine), uft::String::atomFromCString("k"), uft::Value::fromInt(1));
  truncateAfter(nodeOf(line));
  EXPECT_EQ(children(nodeOf(column)), std::vector<AreaTreeNode*>{nodeOf(line)});
  EXPECT_EQ(children(nodeOf(page)), std::vector<AreaTreeNode*>{nodeOf(column)});
  EXPECT_EQ(childCount(nodeOf(pages)), 2);
  // The test's own value keeps the cut node alive, so its cleared parent and attributes can still
  // be read.
  EXPECT_EQ(nodeOf(laterLine)->parent, nullptr);
  EXPECT_EQ(uft::Dict::length(nodeOf(laterLine)->attributes), 0u);
}

TEST(AreaTreeNodeTest, DestroyingAContainerUnlinksItsChildren) {
  const uft::Value child = makeNode(NodeClass::kLeaf, 0);
  {
    const uft::Value parent = makeNode(NodeClass::kContainer, 0);
    // The child outlives this parent, so the parent's end has to clear the child's back pointer,
    // or it would be left dangling.
    insertChild(nodeOf(parent), nodeOf(child), nullptr);
  }
  EXPECT_EQ(nodeOf(child)->parent, nullptr);
  const uft::Value other = makeNode(NodeClass::kContainer, 0);
  {
    const uft::Value temporary = makeNode(NodeClass::kLeaf, 0);
    // The link does not keep the temporary node alive. When its value goes at the end of the
    // block, the node takes itself out of the list, and only the child remains.
    insertChild(nodeOf(other), nodeOf(temporary), nullptr);
    insertChild(nodeOf(other), nodeOf(child), nullptr);
  }
  EXPECT_EQ(children(nodeOf(other)), std::vector<AreaTreeNode*>{nodeOf(child)});
}

TEST(AreaTreeNodeTest, TransformReportsTheTranslationEachTimeInAMatrixOfItsOwn) {
  test::parseLayoutDocument("<x/>");  // the vocabulary's configurations
  const uft::Value node = makeNode(NodeClass::kBox, 0);
  const uft::Value transform = config(kTransformOrdinal);
  // A node at the origin with no matrix of its own reports no transform at all, not an identity
  // matrix.
  EXPECT_TRUE(attributeValue(nodeOf(node), transform).isNull());
  uft::Value key, value;
  EXPECT_EQ(nextAttribute(nodeOf(node), -1, 0, &key, &value), 0);
  nodeOf(node)->x = 10;
  nodeOf(node)->y = 20;
  const svg::Matrix* reported = svg::Matrix::fromValue(attributeValue(nodeOf(node), transform));
  ASSERT_NE(reported, nullptr);
  // The translation becomes the matrix's e and f: x = 10 and y = 20.
  EXPECT_EQ(reported->e, 10);
  EXPECT_EQ(reported->f, 20);
  ASSERT_EQ(nextAttribute(nodeOf(node), -1, 0, &key, &value), -1);
  EXPECT_EQ(key, transform);
  // Holds the first matrix across an iteration over another node; one matrix shared by all
  // iterations would read 3 here afterwards.
  const uft::Value firstMatrix = value;
  const uft::Value other = makeNode(NodeClass::kBox, 0);
  nodeOf(other)->x = 3;
  uft::Value otherKey, otherValue;
  ASSERT_EQ(nextAttribute(nodeOf(other), -1, 0, &otherKey, &otherValue), -1);
  // The first iteration's matrix is not rewritten by the second.
  EXPECT_EQ(svg::Matrix::fromValue(firstMatrix)->e, 10);
  EXPECT_EQ(svg::Matrix::fromValue(otherValue)->e, 3);
  EXPECT_EQ(nextAttribute(nodeOf(node), -1, -1, &key, &value), 0);
}

// Both readers of a node's transform, the attribute and the iteration,
// report its translation followed by its own transform; a quarter-turned
// region box at the origin reports its turn.
TEST(AreaTreeNodeTest, TransformOfTranslationAndStoredMatrix) {
  test::parseLayoutDocument("<x/>");
  const uft::Value transform = config(kTransformOrdinal);
  // Maps (u, v) to (300 - v, u), a quarter turn. With a translation of (0, 70) in front, e is 0 *
  // 0 + (-1) * 70 + 300 = 230 and f is 1 * 0 + 0 * 70 + 0 = 0.
  const svg::Matrix turn(0, 1, -1, 0, 300, 0);
  const struct {
    const char* name;
    float x, y;
    bool stored;
    // False only for the origin with nothing stored; a stored matrix is reported even when the
    // translation is zero.
    bool reported;
    svg::Matrix expected;
  } cases[] = {
      {"origin", 0, 0, false, false, {}},
      {"translation", 10, 20, false, true, svg::Matrix(1, 0, 0, 1, 10, 20)},
      {"turn at the origin", 0, 0, true, true, turn},
      // (u, v) goes to (u, v + 70) first, then turns: x = 300 - (v + 70).
      {"turn after a translation", 0, 70, true, true, svg::Matrix(0, 1, -1, 0, 230, 0)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const uft::Value node = makeNode(NodeClass::kBox, 0);
    nodeOf(node)->x = c.x;
    nodeOf(node)->y = c.y;
    // Stored under the plain transform atom but read back under the configuration key, so both
    // readers have to join the two.
    if (c.stored) setAttribute(nodeOf(node), uft::predefinedAtom(uft::atoms::k_transform), svg::Matrix::make(turn));
    uft::Value key, value;
    // The first step already gives the transform cursor -1, so the stored matrix does not show up
    // as a separate attribute before it.
    const intptr_t cursor = nextAttribute(nodeOf(node), -1, 0, &key, &value);
    const uft::Value attribute = attributeValue(nodeOf(node), transform);
    if (!c.reported) {
      EXPECT_EQ(cursor, 0);
      EXPECT_TRUE(attribute.isNull());
      continue;
    }
    ASSERT_EQ(cursor, -1);
    EXPECT_EQ(key, transform);
    // The same expected matrix is checked for the iteration and for the direct read, so that the
    // two can't drift apart.
    for (const uft::Value& reported : {value, attribute}) {
      const svg::Matrix* m = svg::Matrix::fromValue(reported);
      ASSERT_NE(m, nullptr);
      EXPECT_EQ(*m, c.expected);
    }
  }
}

TEST(AreaTreeNodeTest, AttributesByMaskAndCopiesThatKeepOnlyThem) {
  test::parseLayoutDocument("<x/>");
  const uft::Value align = config(kTextAlignOrdinal);
  const uft::Value box = makeNode(NodeClass::kBox, xda::nameIdOf(xda::kRvtPage));
  const uft::Value child = makeNode(NodeClass::kLeaf, 0);
  insertChild(nodeOf(box), nodeOf(child), nullptr);
  setAttribute(nodeOf(box), align, uft::String::atomFromCString("center"));
  // A key that is a bare atom and no configuration: the masked iteration passes over it and a copy
  // drops it.
  setAttribute(nodeOf(box), uft::String::atomFromCString("private"), uft::Value::fromInt(1));
  setMargin(nodeOf(box), 1, 1, 1, 1);
  nodeOf(box)->sourceIndex = 3;
  nodeOf(box)->x = 5;
  asBox(nodeOf(box))->width = 40;
  uft::Value key, value;
  // Only configurations whose flags meet the mask, then the translation.
  intptr_t cursor = nextAttribute(nodeOf(box), 0x100, 0, &key, &value);
  EXPECT_EQ(key, align);
  // The transform comes straight after the alignment, so neither the private attribute nor the
  // margin was reported in between.
  EXPECT_EQ(nextAttribute(nodeOf(box), 0x100, cursor, &key, &value), -1);
  EXPECT_EQ(key, config(kTransformOrdinal));
  // The alignment's flags don't meet this mask, so the first step is already the transform, which
  // this mask does not hold back.
  EXPECT_EQ(nextAttribute(nodeOf(box), 0x8000, 0, &key, &value), -1);
  // The copy is a new node that keeps the source index, the position and the configured
  // attributes. It starts without width, children, margin or private entries.
  const uft::Value copy = uft::Value::copyUnique(box);
  AreaTreeNode* copied = nodeOf(copy);
  ASSERT_NE(copied, nullptr);
  EXPECT_NE(copied, nodeOf(box));
  EXPECT_EQ(copied->sourceIndex, 3);
  EXPECT_EQ(copied->x, 5);
  EXPECT_EQ(asBox(copied)->width, 0);
  EXPECT_EQ(childCount(copied), 0);
  EXPECT_EQ(attribute(copied, align), attribute(nodeOf(box), align));
  // One entry left, the alignment.
  EXPECT_EQ(uft::Dict::length(copied->attributes), 1u);
  // The page kind isn't carried over either, so the copy falls back to the default kind of a box,
  // a group.
  EXPECT_EQ(nodeType(copied), kind(xda::kRvtGroup));
}

TEST(AreaTreeNodeTest, SourcePositionFollowsTheSourceIndices) {
  const test::ParsedDocument document = test::parseLayoutDocument("<a><b/><c><d/><e/></c></a>");
  mdom::Node source = document.root;
  // Moves from the document node to <a>, the element that the area root stands for.
  source.traversal()->moveToChild(source, 0, true);
  const uft::Value root = makeNode(NodeClass::kContainer, 0);
  const uft::Value column = makeNode(NodeClass::kContainer, 0);
  const uft::Value line = makeNode(NodeClass::kLeaf, 0);
  const uft::Value text = makeNode(NodeClass::kLeaf, 0);
  insertChild(nodeOf(root), nodeOf(column), nullptr);
  insertChild(nodeOf(column), nodeOf(line), nullptr);
  insertChild(nodeOf(column), nodeOf(text), nullptr);
  nodeOf(column)->sourceIndex = 1;
  // An index of -1 adds no step: the line stands for the same element as the column it is in.
  nodeOf(line)->sourceIndex = -1;
  nodeOf(text)->sourceIndex = 1;
  // The topmost area has no step to take, so the position is the source element it was given.
  EXPECT_EQ(sourcePosition(nodeOf(root), source), source);
  mdom::Node c = source;
  c.traversal()->moveToChild(c, 1, false);
  EXPECT_EQ(sourcePosition(nodeOf(line), source), c);
  mdom::Node e = c;
  e.traversal()->moveToChild(e, 1, false);
  // The text's path is index 1 under <a>, giving <c>, then index 1 under <c>, giving <e>.
  EXPECT_EQ(sourcePosition(nodeOf(text), source), e);
}

TEST(AreaTreeNodeTest, InsetsAndBoxSizes) {
  const uft::Value box = makeNode(NodeClass::kBox, 0);
  BoxNode* b = asBox(nodeOf(box));
  setGeometry(b, 1, 2, 100, 50);
  // Insets are given as top, right, bottom, left: the 2 and 4 count towards the width, the 1 and 3
  // towards the height.
  setBorder(b, 1, 2, 3, 4);
  setPadding(b, 5, 6, 7, 8);
  setMargin(b, 0, 10, 0, 20);
  // The width given is that of the content, and border and padding are added to it: 120 wide here,
  // and 66 high in the next check.
  EXPECT_EQ(outerWidth(b), 100 + 2 + 4 + 6 + 8);
  EXPECT_EQ(outerHeight(b), 50 + 1 + 3 + 5 + 7);
  // Adds the right and left margins, 10 and 20, to the outer width: 120 + 30 = 150.
  EXPECT_EQ(marginWidth(b), outerWidth(b) + 30);
  setMargin(b, 0, 0, 0, 0);
  // Four zero margins are stored as no margin, so readers of the margin must expect null.
  EXPECT_TRUE(margin(b).isNull());
}

TEST(BoxRecordsTest, InsetsAreSharedAndNaNIsNeverMatched) {
  // Equal numbers give the very same shared value, so insets can be compared without looking at
  // their four sides.
  EXPECT_EQ(internInsets(0, 0, 0, 0), internInsets(0, 0, 0, 0));
  EXPECT_EQ(internInsets(1, 2, 3, 4), internInsets(1, 2, 3, 4));
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // NaN is not equal to itself, so a lookup by value finds no earlier entry and each call gives a
  // new one.
  EXPECT_NE(internInsets(nan, 0, 0, 0), internInsets(nan, 0, 0, 0));
  // The name in the text form is the descriptor's, layout::Border, and differs from the C++ type
  // name Borders.
  EXPECT_TRUE(uft::String::equalsCString(uft::makeStruct<Borders>(Borders::descriptor()).toString(),
                                         "layout::Border"));
}

}  // namespace
}  // namespace layout
