/*
 * Checks the counting a Node does: a copy adds one to the traversal's reference count and to the
 * handle's retain count, and destruction gives both back. FakeTree keeps these counts, and it is
 * declared before the Nodes because they call into it when they are destroyed.
 */
#include "dom/node.h"

#include <gtest/gtest.h>

#include "dom/traversal.h"
#include "fake_tree.h"

namespace mdom {
namespace {

TEST(NodeTest, CopiesCountTheTraversalAndRetainHandles) {
  FakeTree tree;
  {
    Node a(tree.handleOf("root"), &tree);
    EXPECT_EQ(tree.referenceCount(), 1);
    Node b = a;
    EXPECT_EQ(tree.referenceCount(), 2);
    EXPECT_EQ(tree.retained(a.handle()), 2);
    Node c;
    c = b;
    EXPECT_EQ(tree.referenceCount(), 3);
    Node& same = c;
    c = same;  // self-assignment keeps the counts
    EXPECT_EQ(tree.referenceCount(), 3);
    EXPECT_TRUE(c.sameNode(a));
  }
  EXPECT_EQ(tree.referenceCount(), 0);
  // Three Nodes are gone, but the traversal is told once, when its count reaches zero.
  EXPECT_EQ(tree.lastReleasedCalls(), 1);
  EXPECT_EQ(tree.retained(tree.handleOf("root")), 0);
}

TEST(NodeTest, ReleasingANodeWithoutTraversalDoesNothing) {
  Node empty;
  empty.clear();
  EXPECT_EQ(empty.traversal(), nullptr);
  EXPECT_TRUE(empty.isNull());
}

TEST(NodeTest, HandleZeroNodesAreTheSameWhateverTheTraversal) {
  FakeTree one, two;
  // Handle 0 designates no node, so the traversal does not matter for a and b. The Nodes c and d
  // share a handle but not a traversal, and so differ.
  Node a(0, &one), b(0, &two), c(one.handleOf("root"), &one), d(one.handleOf("root"), &two);
  EXPECT_TRUE(a.sameNode(b));
  EXPECT_FALSE(c.sameNode(d));
}

TEST(NodeTest, SetHandleRetainsTheNewAndReleasesTheOld) {
  FakeTree tree;
  tree.add(0, kElementNode, "a");
  Node n(tree.handleOf("root"), &tree);
  n.setHandle(tree.handleOf("a"));
  EXPECT_EQ(tree.retained(tree.handleOf("root")), 0);
  EXPECT_EQ(tree.retained(tree.handleOf("a")), 1);
  EXPECT_EQ(tree.referenceCount(), 1);
}

}  // namespace
}  // namespace mdom
