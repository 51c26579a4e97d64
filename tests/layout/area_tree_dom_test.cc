// The area tree read as a document: its root from the source element,
// moves, kinds and names, attributes with the translation, properties, and
// the lifetime of the document.

#include "layout/area_tree_dom.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dom/link_value.h"
#include "foundation/predefined_atoms.h"
#include "foundation/string.h"
#include "foundation/struct_descriptor.h"
#include "foundation/struct_type.h"
#include "layout/area_tree_node.h"
#include "layout/property_ordinals.h"
#include "layout_test_util.h"
#include "vocabulary/known_name_table.h"

namespace layout {
namespace {

// Builds a small area tree by hand, hangs it on a source element and reads it back through
// AreaTreeDOM with the same node calls a parsed document offers. The tree is found through the
// source element's chunkKey(0) property, so the fixture must set that before a test asks for the
// root. Each test makes its DOM with plain new and ends its use with forgetState(); the DOM then
// goes away with the last Node that names it, which is why Nodes are mostly kept in an inner
// block. The link tests check which tree and node a link is followed from.
uint32_t kind(xda::KnownName name) { return xda::nameIdOf(name); }

// Copies the characters by length while the string value is still held, so the result owns its
// text.
std::string nameOf(AreaTreeDOM& dom, const mdom::Node& node) {
  uft::Value name;
  dom.nodeName(&name, node);
  const uft::Value text = name.toString();
  return std::string(uft::String::data(text), uft::String::length(text));
}

// A page set of one page holding a line and a shape, kept on the root
// element under its first page-set key.
struct TreeFixture {
  TreeFixture()
      : document(test::parseLayoutDocument("<root><p/></root>")),
        pageSet(makeNode(NodeClass::kContainer, kind(xda::kRvtPageset))),
        page(makeNode(NodeClass::kBox, kind(xda::kRvtPage))),
        line(makeNode(NodeClass::kLeaf, 0)),
        shape(makeNode(NodeClass::kLeaf, kind(xda::kRvtShape))) {
    source = document.root;
    // The parsed root is the document node; its first child is the <root> element that the area
    // tree belongs to.
    source.traversal()->moveToChild(source, 0, true);
    insertChild(nodeOf(pageSet), nodeOf(page), nullptr);
    insertChild(nodeOf(page), nodeOf(line), nullptr);
    // The order of insertion is the order of children: the line is child 0 and the shape child 1,
    // which the walks below count on.
    insertChild(nodeOf(page), nodeOf(shape), nullptr);
    // A translation other than zero is what makes the line report a transform; the shape stays at
    // the origin and reports none.
    nodeOf(line)->x = 10;
    nodeOf(line)->y = 20;
    setAttribute(nodeOf(shape), config(kTextAlignOrdinal), uft::String::atomFromCString("center"));
    source.traversal()->setNodeProperty(source, chunkKey(0), pageSet);
  }
  // Declared first and so destroyed last, after the source Node that points into it.
  test::ParsedDocument document;
  mdom::Node source;
  uft::Value pageSet, page, line, shape;
};

TEST(AreaTreeDOMTest, WalksTheAreaTreeFromTheSourceElementsRoot) {
  TreeFixture f;
  auto* dom = new AreaTreeDOM(f.source, nullptr);
  {
    mdom::Node node;
    dom->getRootNode(&node);
    ASSERT_EQ(node.handle(), AreaTreeDOM::handleOf(f.pageSet));
    EXPECT_EQ(dom->nodeType(node), static_cast<int>(kind(xda::kRvtPageset)));
    EXPECT_EQ(mdom::nodeKind(dom->nodeType(node)), mdom::kElementNode);
    EXPECT_EQ(nameOf(*dom, node), "rvt:pageset");
    EXPECT_EQ(dom->childCount(node, true), 1);

    // The result is false although the move succeeds, as the next check shows, so it can't be read
    // as a success flag.
    EXPECT_FALSE(dom->moveToChild(node, 0, true));
    EXPECT_EQ(nameOf(*dom, node), "rvt:page");
    mdom::Node last = node;
    // Index -1 counts from the end and gives the page's last child, the shape.
    dom->moveToChild(last, -1, true);
    EXPECT_EQ(nameOf(*dom, last), "rvt:shape");
    dom->moveToChild(node, 0, true);
    // The line was made with kind 0, and a leaf of kind 0 reads as text.
    EXPECT_EQ(nameOf(*dom, node), "rvt:text");
    dom->moveToSibling(node, 1, true);
    EXPECT_EQ(node, last);
    // The shape has no next sibling, so the move leaves the Node null and not on its old place.
    dom->moveToSibling(node, 1, true);
    EXPECT_TRUE(node.isNull());

    mdom::Node up = last;
    dom->moveToParent(up);
    dom->moveToParent(up);
    // The first two moves reach the page and the page set; the third goes past the root and ends
    // in null.
    dom->moveToParent(up);
    EXPECT_TRUE(up.isNull());
    dom->moveToRoot(last);
    EXPECT_EQ(last.handle(), AreaTreeDOM::handleOf(f.pageSet));
    uft::Value text;
    dom->textValue(&text, last, 0, -1);
    EXPECT_TRUE(uft::String::equalsCString(text, ""));
  }
  dom->forgetState();  // the last Node went first: deleted here
}

TEST(AreaTreeDOMTest, AttributesAndPropertiesOfNodes) {
  TreeFixture f;
  auto* dom = new AreaTreeDOM(f.source, nullptr);
  {
    mdom::Node line(AreaTreeDOM::handleOf(f.line), dom);
    mdom::Node shape(AreaTreeDOM::handleOf(f.shape), dom);
    const uft::Value* name = nullptr;
    // A mask of 0 lets not even the translation through, so the iteration ends at once.
    const uft::Value* value = nullptr;
    // The line has only its translation, reported as its transform.
    EXPECT_EQ(dom->nextAttribute(line, 0, 0, &name, &value), 0);
    // Cursor -1 marks the transform step. Handing -1 back in the next call gives 0, the end.
    ASSERT_EQ(dom->nextAttribute(line, -1, 0, &name, &value), -1);
    EXPECT_EQ(*name, config(kTransformOrdinal));
    EXPECT_EQ(dom->nextAttribute(line, -1, -1, &name, &value), 0);
    dom->endAttributes(line, -1, 0);
    uft::Value transform;
    dom->getAttribute(&transform, line, config(kTransformOrdinal));
    EXPECT_FALSE(transform.isNull());
    // The shape has no translation: one attribute, then the end.
    const intptr_t next = dom->nextAttribute(shape, -1, 0, &name, &value);
    // The cursor's value isn't fixed here, only that it isn't 0, since 0 would mean the end.
    ASSERT_NE(next, 0);
    EXPECT_EQ(*name, config(kTextAlignOrdinal));
    EXPECT_EQ(dom->nextAttribute(shape, -1, next, &name, &value), 0);
    dom->getAttribute(&transform, shape, config(kTransformOrdinal));
    EXPECT_TRUE(transform.isNull());

    const uft::Value key = uft::String::atomFromCString("mark");
    dom->setNodeProperty(shape, key, uft::Value::fromInt(7));
    uft::Value property;
    dom->getNodeProperty(&property, shape, key);
    EXPECT_EQ(property, uft::Value::fromInt(7));
    dom->setTraversalProperty(key, uft::Value::fromInt(8));
    dom->getTraversalProperty(&property, key);
    EXPECT_EQ(property, uft::Value::fromInt(8));
    // Setting a null value takes the property away: the next read gives null and not the earlier
    // 8.
    dom->setTraversalProperty(key, uft::Value());
    dom->getTraversalProperty(&property, key);
    EXPECT_TRUE(property.isNull());

    EXPECT_EQ(dom->changeFlags(shape), 0);
    dom->setSourceChanged(true);
    // The flags are read from the DOM's state, so a node that was itself not touched reports the
    // change.
    EXPECT_EQ(dom->changeFlags(shape), 3);

    // Nothing is made through the view.
    mdom::Node made = shape;
    // True comes back although no node was made; a caller has to look at the Node, which is now
    // null.
    EXPECT_TRUE(dom->cloneNode(made, true));
    EXPECT_TRUE(made.isNull());
    EXPECT_EQ(childCount(nodeOf(f.page)), 2);
  }
  dom->forgetState();
}

TEST(AreaTreeDOMTest, ANodeValueIsALinkToTheNode) {
  TreeFixture f;
  auto* dom = new AreaTreeDOM(f.source, nullptr);
  {
    const mdom::Node shape(AreaTreeDOM::handleOf(f.shape), dom);
    // The plain node value already counts as a link, with no wrapper around it.
    EXPECT_TRUE(mdom::Link::isLink(f.line));
    mdom::Node target;
    // The link itself names no DOM; the context node supplies it, so the target belongs to the
    // shape's traversal.
    mdom::Link::target(&target, f.line, shape);
    EXPECT_EQ(target.traversal(), dom);
    EXPECT_EQ(target.handle(), AreaTreeDOM::handleOf(f.line));
    // One target, then the end.
    intptr_t state = 0;
    mdom::Link::nextTarget(&target, f.line, shape, &state);
    EXPECT_EQ(target.handle(), AreaTreeDOM::handleOf(f.line));
    // The second call finds nothing more, nulls the target and sets the state back to 0, the value
    // a new iteration starts from.
    mdom::Link::nextTarget(&target, f.line, shape, &state);
    EXPECT_TRUE(target.isNull());
    EXPECT_EQ(state, 0);
    // From a node of another tree it designates nothing.
    mdom::Link::target(&target, f.line, f.source);
    EXPECT_TRUE(target.isNull());
  }
  dom->forgetState();
}

// A link to its context node: shows which node a link is followed from.
class ContextLinkAccessor final : public xda::SingleTargetLinkAccessor {
 public:
  // Handing the context back unchanged makes the node that WrappedLink passes in visible to the
  // test.
  void target(mdom::Node* out, const uft::Value&, const mdom::Node& context) const override { *out = context; }
};

struct ContextLink {
  int32_t unused = 0;
  static const uft::StructDescriptor* descriptor() {
    static const uft::StructDescriptor record = [] {
      uft::StructDescriptor d = uft::StructTypeOps<ContextLink>::make("ContextLink");
      // Makes the struct act as a link: a lookup for the accessor interface gets the accessor, and
      // any other interface is refused.
      d.query = [](const uft::StructDescriptor*, void*, const uft::Value& iface, void* out) {
        // Static, since the caller keeps a pointer to it after the query has returned.
        static const ContextLinkAccessor accessor;
        if (iface.atomIndex() != uft::atoms::k_mdom__Link__accessor) return false;
        // A null out asks only whether the interface is there.
        if (out != nullptr) *static_cast<const mdom::LinkAccessor**>(out) = &accessor;
        return true;
      };
      return d;
    }();
    return &record;
  }
};

TEST(AreaTreeDOMTest, AWrappedLinkIsFollowedFromTheSourceNode) {
  TreeFixture f;
  auto* dom = new AreaTreeDOM(f.source, nullptr);
  {
    const uft::Value link = WrappedLink::make(uft::makeStruct<ContextLink>(ContextLink::descriptor()));
    EXPECT_TRUE(uft::String::equalsCString(link.toString(), "layout::WrappedLink[ContextLink]"));
    // The line stands for the root element.
    const mdom::Node line(AreaTreeDOM::handleOf(f.line), dom);
    mdom::Node target;
    mdom::Link::target(&target, link, line);
    // ContextLink returns its context, so getting the source element here, and not the line,
    // proves that the wrapper changed the context before following the inner link.
    EXPECT_EQ(target, f.source);
    intptr_t state = 0;
    mdom::Link::nextTarget(&target, link, line, &state);
    EXPECT_EQ(target, f.source);
    // The wrapped link has a single target as well: the source node once, then null.
    mdom::Link::nextTarget(&target, link, line, &state);
    EXPECT_TRUE(target.isNull());
  }
  dom->forgetState();
}

TEST(AreaTreeDOMTest, AnElementWithoutLayoutHasNoRootNode) {
  test::ParsedDocument document = test::parseLayoutDocument("<root/>");
  mdom::Node source = document.root;
  source.traversal()->moveToChild(source, 0, true);
  auto* dom = new AreaTreeDOM(source, nullptr);
  // Declared in the test's own scope, so it still names the DOM when forgetState() is called and
  // is what finally releases it.
  mdom::Node root;
  dom->getRootNode(&root);
  // Handle 0, so that nobody reads a node through it.
  EXPECT_EQ(root.handle(), 0u);
  EXPECT_TRUE(root.isNull());
  EXPECT_EQ(dom->nodeType(root), mdom::kInvalidNodeType);
  EXPECT_EQ(dom->childCount(root, false), 0);
  // Moving from a null Node does nothing and leaves it null.
  EXPECT_FALSE(dom->moveToChild(root, 0, false));
  EXPECT_TRUE(root.isNull());
  dom->forgetState();  // still named by root: it goes with it
}

TEST(AreaTreeDOMTest, NodesHoldTheAreaNodesTheyName) {
  TreeFixture f;
  auto* dom = new AreaTreeDOM(f.source, nullptr);
  mdom::Node held;
  dom->getRootNode(&held);
  dom->moveToChild(held, 0, true);
  dom->moveToChild(held, 0, true);
  // The tree is dropped from the source and by the fixture: the Node keeps
  // the line alive, and the DOM lives while the Node names it.
  f.source.traversal()->setNodeProperty(f.source, chunkKey(0), uft::Value());
  // Taken before the values are cleared, because afterwards the fixture has no way to reach the
  // line.
  const AreaTreeNode* line = nodeOf(f.line);
  f.line = uft::Value();
  f.page = uft::Value();
  f.pageSet = uft::Value();
  dom->forgetState();
  // Reads through the raw pointer after the fixture's values are gone, which works only because
  // held keeps the line alive.
  EXPECT_EQ(line->x, 10);
  EXPECT_EQ(dom->nodeType(held), static_cast<int>(kind(xda::kRvtText)));
  // The last reference goes here, so neither dom nor line may be used after it.
  held = mdom::Node();
}

}  // namespace
}  // namespace layout
