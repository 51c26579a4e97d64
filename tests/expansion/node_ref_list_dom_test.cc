// The node-reference list DOM: one xda:content element per listed node with
// its "ref" link and "context" mode, its life as the host's node property,
// node properties kept on the host, and a list handed anew replacing the
// old one.

#include "expansion/node_ref_list_dom.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dom/link_value.h"
#include "expansion_test_util.h"
#include "foundation/tuple.h"
#include "template_test_util.h"

namespace xda {
namespace {

// The three paragraphs are the nodes to be listed; the empty div after them, child 3 of the body,
// is the host.
constexpr const char* kPage =
    "<html xmlns='http://www.w3.org/1999/xhtml'><body><p>one</p><p>two</p><p>three</p>"
    "<div/></body></html>";

// The members depend on their order: the rule that leaves the body without a transformer is in
// place before the document is built, and body and host are then looked up in that document.
// Destruction runs the other way, so the nodes go before the document and the rule goes last.
class NodeRefListDomTest : public ::testing::Test {
 protected:
  test::ScopedTransformer plainBody{kXhtmlBody, test::kBodyMode, nullptr};
  test::Expanded doc{kPage};
  mdom::Node body = test::at(doc.splicedRoot(), {0, 0});
  mdom::Node host = test::at(body, {3});

  // A Tuple of references to the body's first count paragraphs (source
  // nodes).
  uft::Value listOf(int count) {
    // The references are taken from the source tree, not from the spliced one that holds the host,
    // so link targets are compared with source nodes. Their order in the Tuple is the order of the
    // items.
    std::vector<uft::Value> references;
    for (int i = 0; i < count; ++i) {
      mdom::Node p = test::at(doc.source.root, {0, 0, i});
      uft::Value reference;
      p.traversal()->getReference(&reference, p, mdom::kStrongReference);
      references.push_back(reference);
    }
    return uft::Tuple::fromArray(references.data(), references.size());
  }
  static mdom::Node rootOf(NodeRefListDOM* dom) {
    mdom::Node root;
    dom->getRootNode(&root);
    return root;
  }
  // Resolves the item's "ref" link relative to the item itself. The result is null when there is
  // no such link to follow, as for an item past the end of the list.
  static mdom::Node targetOf(const mdom::Node& item) {
    uft::Value link;
    item.traversal()->getAttribute(&link, item, test::atom("ref"));
    mdom::Node target;
    mdom::Link::target(&target, link, item);
    return target;
  }
};

TEST_F(NodeRefListDomTest, OneContentElementPerListedNode) {
  mdom::Node root = rootOf(NodeRefListDOM::forNode(host, listOf(3)));
  mdom::Traversal* t = root.traversal();
  EXPECT_EQ(t->nodeType(root), mdom::kDocumentNode);
  EXPECT_EQ(t->childCount(root, false), 3);
  struct Case {
    uintptr_t from;
    enum { kChild, kSibling, kParent } move;
    int by;
    uintptr_t want;
  };
  // Handle 1 is the document node and item i has handle i + 2, so three items take 2 to 4 and 0 is
  // the null node. Child -1 is the last item, 4; child 3 is one past the end and gives 0. From 2,
  // two siblings on is 4. The document has neither siblings nor a parent, and items have no
  // children.
  const Case cases[] = {
      {1, Case::kChild, -1, 4}, {1, Case::kChild, 3, 0},   {4, Case::kSibling, 1, 0},
      {2, Case::kSibling, 2, 4}, {1, Case::kSibling, 1, 0}, {3, Case::kParent, 0, 1},
      {1, Case::kParent, 0, 0},  {2, Case::kChild, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.from) + " by " + std::to_string(c.by));
    // Each case starts from a node made directly from its handle, so no move depends on the
    // outcome of an earlier one.
    mdom::Node node(c.from, t);
    if (c.move == Case::kChild) t->moveToChild(node, c.by, false);
    if (c.move == Case::kSibling) t->moveToSibling(node, c.by, false);
    if (c.move == Case::kParent) t->moveToParent(node);
    EXPECT_EQ(node.handle(), c.want);
  }
  for (int i = 0; i < 3; ++i) {
    mdom::Node item = mdom::elementAt(root, {i});
    EXPECT_EQ(t->nodeType(item), static_cast<int>(nameIdOf(kXdaContent)));
    EXPECT_EQ(test::localName(item), "content");
    EXPECT_EQ(t->childCount(item, false), 0);
    EXPECT_TRUE(targetOf(item).sameNode(test::at(doc.source.root, {0, 0, i}))) << i;
  }
}

TEST_F(NodeRefListDomTest, AnEmptyListHasNoChildren) {
  mdom::Node root = rootOf(NodeRefListDOM::forNode(host, uft::Tuple::empty()));
  EXPECT_EQ(root.traversal()->childCount(root, false), 0);
  // moveToChild changes the node it is given and leaves it null when there is no such child, so
  // the move is made on a copy and root stays usable.
  mdom::Node child = root;
  root.traversal()->moveToChild(child, 0, false);
  EXPECT_TRUE(child.isNull());
}

TEST_F(NodeRefListDomTest, ItemsReportRefThenContext) {
  mdom::Node root = rootOf(NodeRefListDOM::forNode(host, listOf(2)));
  mdom::Node item = mdom::elementAt(root, {1});
  mdom::Traversal* t = item.traversal();
  // The expected context is the mode of the traversal that shows the host. The cast to a reference
  // throws if the host does not come from a splicer, instead of yielding a null pointer.
  const int32_t mode = dynamic_cast<SplicerTraversal&>(*host.traversal()).mode();
  std::vector<std::string> names;
  const uft::Value* name = nullptr;
  const uft::Value* value = nullptr;
  // The walk starts at position 0, passes each returned position to the next call and ends when 0
  // comes back; name and value are set to point at the current attribute.
  for (intptr_t p = t->nextAttribute(item, -1, 0, &name, &value); p != 0;
       p = t->nextAttribute(item, -1, p, &name, &value)) {
    names.push_back(test::textOf(name->toString()));
    // The name was just added, so a size of 2 means that value belongs to the second attribute,
    // "context".
    if (names.size() == 2) {
      EXPECT_EQ(value->asInt(), mode);
    }
  }
  EXPECT_EQ(names, (std::vector<std::string>{"ref", "context"}));
  EXPECT_EQ(t->nextAttribute(root, -1, 0, &name, &value), 0);
  EXPECT_EQ(t->nextAttribute(item, 0, 0, &name, &value), 0);

  uft::Value first, second, context;
  t->getAttribute(&first, item, test::atom("ref"));
  t->getAttribute(&second, item, test::atom("ref"));
  // Two reads of "ref" give unequal link values, so links to the same node must be compared by
  // their targets, as targetOf and sameNode do, not by value.
  EXPECT_NE(first, second);
  t->getAttribute(&context, item, test::config(353));
  EXPECT_EQ(context.asInt(), mode);
  EXPECT_TRUE(targetOf(item).sameNode(test::at(doc.source.root, {0, 0, 1})));
  uft::Value other;
  t->getAttribute(&other, root, test::atom("ref"));
  EXPECT_TRUE(other.isNull());
}

TEST_F(NodeRefListDomTest, TheHostKeepsOneDomWhoseListFollowsTheDistribution) {
  uft::Value three = listOf(3);
  NodeRefListDOM* dom = NodeRefListDOM::forNode(host, three);
  mdom::Node root = rootOf(dom);
  // Content distributed anew: the same DOM shows the new list.
  uft::Value one = listOf(1);
  EXPECT_EQ(NodeRefListDOM::forNode(host, one), dom);
  // The root obtained before the change already counts one child: the count follows the DOM's
  // current list.
  EXPECT_EQ(root.traversal()->childCount(root, false), 1);
  // Handle 4 was the third item of the old list. With one entry left only handle 2 is an item, so
  // reading "ref" through the old handle must find no target.
  mdom::Node past(4, root.traversal());
  EXPECT_TRUE(targetOf(past).isNull());

  // Properties of an item live on the host under the item's reference.
  mdom::Node item = mdom::elementAt(root, {0});
  // Item and document node use the same key with different values, which shows that the host keeps
  // their properties apart.
  const uft::Value key = test::atom("seen");
  item.traversal()->setNodeProperty(item, key, test::atom("yes"));
  root.traversal()->setNodeProperty(root, key, test::atom("doc"));
  item.clear();
  root.clear();
  // The last node gone, the host forgets the DOM; a new one finds the
  // properties again.
  NodeRefListDOM* again = NodeRefListDOM::forNode(host, one);
  mdom::Node newRoot = rootOf(again);
  mdom::Node newItem = mdom::elementAt(newRoot, {0});
  uft::Value seen, documentSeen;
  // The same Tuple was passed again, so this item has the reference under which the first item's
  // property was stored.
  newItem.traversal()->getNodeProperty(&seen, newItem, key);
  newRoot.traversal()->getNodeProperty(&documentSeen, newRoot, key);
  EXPECT_EQ(test::textOf(seen), "yes");
  EXPECT_EQ(test::textOf(documentSeen), "doc");
  uft::Value name;
  again->getTypeName(&name);
  // The reported type name differs from the C++ class name: it has no "Ref".
  EXPECT_EQ(test::textOf(name), "xda::NodeListDOM");
}

}  // namespace
}  // namespace xda
