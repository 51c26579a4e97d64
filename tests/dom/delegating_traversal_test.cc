/*
 * Lays a TestLayer over a parsed document and checks that nodes adopted into it keep the handles
 * of the tree below while carrying a traversal of the layer. The layer finds or makes that
 * traversal from the node's own traversal and an atom key, and it lives as long as some node uses
 * it. The tests follow this through moves, properties, cache ids and references, down to the
 * release of the last node.
 */
#include "dom/delegating_traversal.h"

#include <gtest/gtest.h>

#include <memory>

#include "korvel_test_util.h"

namespace mdom {
namespace {

// The layer is declared after the document it points into, so it is destroyed first, while that
// document is still whole.
struct LayerFixture : ::testing::Test {
  Parsed parsed = parseXML("<r><a/><b/></r>");
  std::unique_ptr<TestLayer> layer{new TestLayer(parsed.dom.get())};

  Node adopted(const Node& node, const char* key) {
    Node copy = node;
    layer->adoptNode(copy, key ? atomOf(key) : uft::Value());
    return copy;
  }
};

TEST_F(LayerFixture, NavigationStaysInTheLayer) {
  Node root;
  layer->getRootNode(&root);
  EXPECT_EQ(root.handle(), parsed.root.handle());
  EXPECT_NE(root.traversal(), parsed.root.traversal());
  EXPECT_EQ(root.traversal()->getDocument(), layer.get());
  // The first move goes from the document to r, the second from r to a; both must keep the layer's
  // traversal.
  Node a = root;
  a.traversal()->moveToChild(a, 0, true);
  a.traversal()->moveToChild(a, 0, true);
  EXPECT_EQ(a.traversal(), root.traversal());
  EXPECT_EQ(a.handle(), elementAt(parsed.root, {0, 0}).handle());
  Node parent = a;
  // The move returns false and still arrives at r, so false does not mean that it failed.
  EXPECT_FALSE(parent.traversal()->moveToParent(parent));
  EXPECT_EQ(parent.traversal(), root.traversal());
  EXPECT_EQ(parent.handle(), elementAt(parsed.root, {0}).handle());
  Node unwrapped;
  layer->unwrapNode(&unwrapped, a);
  EXPECT_TRUE(unwrapped.sameNode(elementAt(parsed.root, {0, 0})));
  EXPECT_EQ(dumpTree(root), dumpTree(parsed.root));
}

TEST_F(LayerFixture, OneTraversalPerTargetAndKey) {
  // One and two differ only in the node and share a traversal; three has another key, which makes
  // two live ones.
  Node one = adopted(elementAt(parsed.root, {0, 0}), "x");
  Node two = adopted(elementAt(parsed.root, {0, 1}), "x");
  Node three = adopted(elementAt(parsed.root, {0, 0}), "y");
  EXPECT_EQ(one.traversal(), two.traversal());
  EXPECT_NE(one.traversal(), three.traversal());
  EXPECT_EQ(layer->liveTraversals(), 2);
}

TEST_F(LayerFixture, TheLastNodeReleasesItsTraversal) {
  Traversal* target = parsed.root.traversal();
  {
    // The inner block ends this node's life; the target's property under "x" must then be null
    // again.
    Node node = adopted(elementAt(parsed.root, {0}), "x");
    uft::Value cached;
    target->getTraversalProperty(&cached, atomOf("x"));
    EXPECT_NE(TraversalRef::fromValue(cached), nullptr);
  }
  EXPECT_EQ(layer->liveTraversals(), 0);
  uft::Value cached;
  target->getTraversalProperty(&cached, atomOf("x"));
  EXPECT_TRUE(cached.isNull());
  Node again = adopted(elementAt(parsed.root, {0}), "x");
  EXPECT_EQ(layer->liveTraversals(), 1);
}

TEST_F(LayerFixture, LayerPropertiesAndCacheIDsStayApart) {
  Node x = adopted(elementAt(parsed.root, {0}), "x");
  Node y = adopted(elementAt(parsed.root, {0}), "y");
  uft::Value key = atomOf("color");
  x.traversal()->setNodeProperty(x, key, atomOf("red"));
  uft::Value seen;
  x.traversal()->getNodeProperty(&seen, x, key);
  EXPECT_EQ(textOf(seen), "red");
  parsed.root.traversal()->getNodeProperty(&seen, elementAt(parsed.root, {0}), key);
  EXPECT_TRUE(seen.isNull());
  y.traversal()->getNodeProperty(&seen, y, key);
  EXPECT_TRUE(seen.isNull());
  int idX = x.traversal()->cacheID(x);
  EXPECT_EQ(x.traversal()->cacheID(x), idX);
  EXPECT_NE(y.traversal()->cacheID(y), idX);
}

TEST_F(LayerFixture, ReferencesAnswerThroughTheHostWhileItLives) {
  Node a = adopted(elementAt(parsed.root, {0, 0}), "x");
  uft::Value reference;
  a.traversal()->getReference(&reference, a, 0);
  uft::Value copy = uft::Value::copyUnique(reference);
  Node resolved = Node::fromValue(copy);
  EXPECT_TRUE(resolved.sameNode(a));
  EXPECT_EQ(resolved.traversal(), a.traversal());
  EXPECT_EQ(DOM::fromValue(reference), layer.get());
  // Both nodes go before the layer does, leaving only the two reference values, which must then
  // answer null.
  resolved.clear();
  a.clear();
  layer.reset();
  EXPECT_TRUE(Node::fromValue(reference).isNull());
  EXPECT_TRUE(Node::fromValue(copy).isNull());
  EXPECT_EQ(DOM::fromValue(copy), nullptr);
}

TEST(DelegationHostTest, AHostOverANodeShowsThatNodeAsRoot) {
  Parsed parsed = parseXML("<r><a><b/></a></r>");
  Node a = elementAt(parsed.root, {0, 0});
  TestLayer layer(a);
  Node root;
  layer.getRootNode(&root);
  EXPECT_EQ(root.handle(), a.handle());
  // Clearing the only node brings the count to 0 while the layer itself still lives.
  root.clear();
  EXPECT_EQ(layer.liveTraversals(), 0);
}

}  // namespace
}  // namespace mdom
