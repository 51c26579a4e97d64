// Every axis walked over the small in-memory test tree, which implements
// only the node-access interface: the walkers and the tear-off nodes must
// give there what they give over the engine's XML DOM.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../fake_tree.h"
#include "foundation/runtime.h"
#include "xpath_test_util.h"

namespace xpath {
namespace {

using uft::Value;
using Nodes = std::vector<std::string>;

Value atomOf(const std::string& text) {
  return uft::Runtime::instance()->intern(uft::String::fromBytes(text.data(), text.size()));
}

// <book id='b'><ch id='c1'>t1<p class='x'>p1</p><p>p2<em>e</em></p><!--note--></ch>
//  <ch id='c2'><p class='x y'>p3</p></ch></book>, built in both DOMs.
const char kXML[] =
    "<book id='b'><ch id='c1'>t1<p class='x'>p1</p><p>p2<em>e</em></p><!--note--></ch>"
    "<ch id='c2'><p class='x y'>p3</p></ch></book>";

void buildBook(mdom::FakeTree& tree) {
  using mdom::kElementNode;
  using mdom::kTextNode;
  int book = tree.add(0, kElementNode, "book");
  tree.addAttribute(book, "id", "b");
  int ch1 = tree.add(book, kElementNode, "ch");
  tree.addAttribute(ch1, "id", "c1");
  tree.add(ch1, kTextNode, "", "t1");
  int p1 = tree.add(ch1, kElementNode, "p");
  tree.addAttribute(p1, "class", "x");
  tree.add(p1, kTextNode, "", "p1");
  int p2 = tree.add(ch1, kElementNode, "p");
  tree.add(p2, kTextNode, "", "p2");
  int em = tree.add(p2, kElementNode, "em");
  tree.add(em, kTextNode, "", "e");
  tree.add(ch1, mdom::kCommentNode, "", "note");
  int ch2 = tree.add(book, kElementNode, "ch");
  tree.addAttribute(ch2, "id", "c2");
  int p3 = tree.add(ch2, kElementNode, "p");
  tree.addAttribute(p3, "class", "x y");
  tree.add(p3, kTextNode, "", "p3");
}

TEST(TestDomTest, AxesGiveWhatTheyGiveOverTheXMLDOM) {
  const char* const kPaths[] = {
      "/book/ch/p", "/book/ch/node()", "//em", "/book/descendant::*", "/book/descendant::text()",
      "/book/descendant::comment()", "//em/parent::p", "//em/ancestor::*",
      "//em/ancestor-or-self::*", "/book/ch[1]/following-sibling::ch",
      "/book/ch[2]/preceding-sibling::*", "//em/following::*", "//em/preceding::*",
      "/book/self::book", "/book/descendant-or-self::book", "//p/attribute::class",
      "/book/ch/@id", "/book/ch/p[2]", "//p[@class = 'x']", "/book/ch/p/..", "//p/@class/..",
  };
  mdom::FakeTree tree;
  buildBook(tree);
  testing::Document document = testing::parseXML(kXML);
  for (const char* path : kPaths) {
    SCOPED_TRACE(path);
    Nodes expected = testing::nodesOf(path, document.root);
    EXPECT_FALSE(expected.empty());
    EXPECT_EQ(testing::nodesOf(path, tree.node("root")), expected);
  }
  EXPECT_EQ(testing::valueOf("string(/book/ch[1])", tree.node("root")), "t1p1p2e");  // the comment adds nothing
  EXPECT_EQ(testing::valueOf("count(//p)", tree.node("root"), uft::atoms::k_number), "3");
}

TEST(TestDomTest, TearOffAttributesOverAnyDOM) {
  mdom::FakeTree tree;
  buildBook(tree);
  mdom::Node book = testing::elementAt(tree.node("root"), {0});
  mdom::Node first = book;
  first.traversal()->moveToAttribute(first, testing::str("id"));
  mdom::Node second = book;
  second.traversal()->moveToAttribute(second, testing::str("id"));
  ASSERT_FALSE(first.isNull());
  // The same attribute gives the same node while one is held.
  EXPECT_TRUE(first.sameNode(second));
  EXPECT_EQ(testing::describe(first), "@id=b");
  // Its parent is the element; its only child is a text node with the value.
  mdom::Node parent = first;
  parent.traversal()->moveToParent(parent);
  EXPECT_TRUE(parent.sameNode(book));
  mdom::Node text = first;
  text.traversal()->moveToChild(text, 0, false);
  EXPECT_EQ(testing::describe(text), "'b'");
  mdom::Node sibling = first;
  sibling.traversal()->moveToSibling(sibling, 1, false);
  EXPECT_TRUE(sibling.isNull());
  // Writing the text writes the attribute: the whole value, then a range.
  text.traversal()->replaceText(text, 0, -1, testing::str("abcdef"));
  text.traversal()->replaceText(text, 2, 4, testing::str("XY"));
  Value value;
  tree.getAttribute(&value, book, testing::str("id"));
  EXPECT_EQ(testing::textOf(value), "abXYef");
  // Properties of attribute nodes live on the owner element.
  Value key = atomOf("k");  // keys compare by identity
  first.traversal()->setNodeProperty(first, key, testing::str("v"));
  Value property;
  second.traversal()->getNodeProperty(&property, second, key);
  EXPECT_EQ(testing::textOf(property), "v");
  first.traversal()->setNodeProperty(first, key, Value());
  second.traversal()->getNodeProperty(&property, second, key);
  EXPECT_TRUE(property.isNull());
  // A reference gives the node back.
  Value reference;
  first.traversal()->getReference(&reference, first, mdom::kStrongReference);
  EXPECT_TRUE(mdom::Node::fromValue(reference).sameNode(first));
  // Removing the attribute node removes the attribute.
  first.traversal()->removeNode(first);
  tree.getAttribute(&value, book, testing::str("id"));
  EXPECT_TRUE(value.isNull());
  mdom::Node missing = book;
  missing.traversal()->moveToAttribute(missing, testing::str("id"));
  EXPECT_TRUE(missing.isNull());
}

}  // namespace
}  // namespace xpath
