/*
 * Checks the tree algorithms that Traversal offers: stepping, child counting and search, document
 * order, ancestor paths and import. Most tests run on a FakeTree filled by add, which returns an
 * index; the node's handle is that index plus one, and index 0 is the root. A step is given the
 * flags that the step before returned, so a walk is carried by its flags and the current Node. The
 * import test copies from a parsed document into a FakeTree.
 */
#include "dom/traversal.h"

#include <gtest/gtest.h>

#include <string>

#include "dom/node_list.h"
#include "fake_tree.h"
#include "korvel_test_util.h"

namespace mdom {
namespace {

// Walks root with the flags and writes "name" on entry and "/name" on exit
// (entries only with 0x4, exits only with 0x8).
std::string walk(FakeTree& tree, const Node& root, int flags) {
  std::string out;
  Node current;
  // The start flag is set for the first call alone. Later calls pass back the returned flags,
  // which still hold the report, order and element options; setting kStepStart again would begin a
  // new walk.
  for (int f = tree.step(root, &current, flags | kStepStart); !(f & (kStepDone | kStepLost));
       f = tree.step(root, &current, f)) {
    uft::Value name;
    tree.nodeName(&name, current);
    out += (f & kStepFinished ? "/" : "") + textOf(name) + " ";
  }
  return out;
}

// root > a(b, t, c(d)), e
FakeTree& sampleTree() {
  // Built once and shared by several tests, so a test must not change it; those that mark or
  // insert nodes make a tree of their own.
  static FakeTree* tree = [] {
    auto* t = new FakeTree;
    int a = t->add(0, kElementNode, "a");
    t->add(a, kElementNode, "b");
    t->add(a, kTextNode, "t", "text");
    int c = t->add(a, kElementNode, "c");
    t->add(c, kElementNode, "d");
    t->add(0, kElementNode, "e");
    return t;
  }();
  return *tree;
}

TEST(TraversalStepTest, ReportsEntriesAndEndsInDocumentOrder) {
  FakeTree& tree = sampleTree();
  Node root = tree.node("root");
  EXPECT_EQ(walk(tree, root, kStepReportEntries | kStepReportEnds),
            "root a b /b t /t c d /d /c /a e /e /root ");
  EXPECT_EQ(walk(tree, root, kStepReportEntries), "root a b t c d e ");
  EXPECT_EQ(walk(tree, root, kStepReportEntries | kStepReverse), "root e a c d t b ");
  // Elements only: the text node is passed over.
  EXPECT_EQ(walk(tree, tree.node("a"), kStepReportEntries | kStepElements), "a b c d ");
}

TEST(TraversalStepTest, AChildlessRootIsEnteredThenFinishedThenDone) {
  FakeTree tree;
  Node root = tree.node("root"), current;
  // The value 13 holds 0x4 and 0x8, so the entry and the exit are both reported. Without children
  // the two steps stay on the same node, told apart by kStepFinished, and the third step clears
  // current.
  int f = tree.step(root, &current, 13);
  EXPECT_TRUE(current.sameNode(root));
  EXPECT_FALSE(f & kStepFinished);
  f = tree.step(root, &current, f);
  EXPECT_TRUE(current.sameNode(root));
  EXPECT_TRUE(f & kStepFinished);
  f = tree.step(root, &current, f);
  EXPECT_TRUE(f & kStepDone);
  EXPECT_EQ(current.traversal(), nullptr);
}

TEST(TraversalStepTest, WithoutReportingTheStepRunsToTheEnd) {
  FakeTree& tree = sampleTree();
  Node current;
  EXPECT_TRUE(tree.step(tree.node("a"), &current, kStepStart) & kStepDone);
}

TEST(TraversalStepTest, TransparentNodesArePassedThroughAsFirstChildSkippedAsSibling) {
  FakeTree tree;
  int a = tree.add(0, kElementNode, "a");
  int t1 = tree.add(a, kTransparentNode, "t1");
  tree.add(t1, kElementNode, "inner1");
  int t2 = tree.add(a, kTransparentNode, "t2");
  tree.add(t2, kElementNode, "inner2");
  // The first child of a is t1, so the step goes through it to inner1. It reaches t2 as a sibling
  // and skips it with its content, so inner2 is not listed.
  EXPECT_EQ(walk(tree, tree.node("a"), kStepReportEntries), "a inner1 ");
}

TEST(TraversalStepTest, MaskedStepVisitsOnlyChangedSubtrees) {
  FakeTree tree;
  int a = tree.add(0, kElementNode, "a");
  int b = tree.add(a, kElementNode, "b");
  tree.add(b, kElementNode, "b1");
  int c = tree.add(a, kElementNode, "c");
  int c1 = tree.add(c, kElementNode, "c1");
  // The marks are on a, c and c1. Since b has none, the walk passes over it together with its
  // child b1.
  tree.markChanged(Node(a + 1, &tree), 0);
  tree.markChanged(Node(c + 1, &tree), 0);
  tree.markChanged(Node(c1 + 1, &tree), 2);
  std::string seen;
  Node root = tree.node("a"), current;
  for (int f = tree.stepMasked(root, &current, kStepStart | kStepReportEntries);
       !(f & (kStepDone | kStepLost)); f = tree.stepMasked(root, &current, f)) {
    uft::Value name;
    tree.nodeName(&name, current);
    seen += textOf(name) + " ";
  }
  EXPECT_EQ(seen, "a c c1 ");
}

TEST(TraversalTest, ChildPositionCountsElementsAndTexts) {
  FakeTree tree;
  int p = tree.add(0, kElementNode, "p");
  tree.add(p, kElementNode, "x1");
  tree.add(p, kTextNode, "t1", "a");
  tree.add(p, kCommentNode, "c", "b");
  tree.add(p, kElementNode, "x2");
  tree.add(p, kTextNode, "t2", "c");
  tree.add(p, kElementNode, "x3");
  int elements = -1, texts = -1;
  EXPECT_TRUE(tree.childPosition(tree.node("p"), tree.node("x3"), &elements, &texts));
  // The child asked for counts itself: x1, x2 and x3 give 3, t1 and t2 give 2. The comment is in
  // neither number, yet it is one of the 6 children counted below.
  EXPECT_EQ(elements, 3);
  EXPECT_EQ(texts, 2);
  elements = texts = -1;
  EXPECT_FALSE(tree.childPosition(tree.node("p"), tree.node("root"), &elements, &texts));
  EXPECT_EQ(elements, -1);
  EXPECT_EQ(texts, -1);
  EXPECT_EQ(tree.childCount(tree.node("p"), false), 6);
  EXPECT_EQ(tree.childCount(tree.node("p"), true), 3);
}

TEST(TraversalTest, FindChildByNameTakesTheRequestedOccurrence) {
  FakeTree tree;
  int p = tree.add(0, kElementNode, "p");
  tree.add(p, kElementNode, "item");
  tree.add(p, kTextNode, "t", "x");
  int second = tree.add(p, kElementNode, "item");
  Node found;
  int elements = 0, texts = 0;
  // The last argument counts matching names from 1. The counters take in the children passed on
  // the way and the match itself: two elements and the text between them. A caller that needs no
  // counts passes null, as below.
  ASSERT_TRUE(tree.findChildByName(tree.node("p"), atomOf("item"), &elements, &texts, &found, 2));
  EXPECT_EQ(found.handle(), static_cast<uintptr_t>(second + 1));
  EXPECT_EQ(elements, 2);
  EXPECT_EQ(texts, 1);
  EXPECT_FALSE(tree.findChildByName(tree.node("p"), atomOf("item"), nullptr, nullptr, &found, 3));
}

TEST(TraversalTest, CompareDocumentPositionReportsAAgainstB) {
  FakeTree& tree = sampleTree();
  struct Case {
    const char* a;
    const char* b;
    int expected;
  };
  // Read as a against b: b precedes c, and a contains d. An ancestor is reported as containing,
  // not as preceding, although root also comes before e in document order.
  const Case kCases[] = {
      {"b", "b", kPositionSame},      {"b", "c", kPositionPreceding},
      {"d", "b", kPositionFollowing}, {"a", "d", kPositionContaining},
      {"d", "a", kPositionContained}, {"root", "e", kPositionContaining},
      {"e", "d", kPositionFollowing},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
    EXPECT_EQ(tree.compareDocumentPosition(tree.node(c.a), tree.node(c.b)), c.expected);
  }
  EXPECT_EQ(tree.compareDocumentPosition(Node(), tree.node("a")), kPositionDisconnected);
  FakeTree other;
  EXPECT_EQ(tree.compareDocumentPosition(tree.node("a"), other.node("root")),
            kPositionDisconnected);
}

TEST(TraversalTest, CacheIDIsStablePerNodeAndDistinctAcrossNodes) {
  FakeTree tree;
  tree.add(0, kElementNode, "a");
  int first = tree.cacheID(tree.node("a"));
  EXPECT_GT(first, 0);
  EXPECT_EQ(tree.cacheID(tree.node("a")), first);
  EXPECT_NE(tree.cacheID(tree.node("root")), first);
}

TEST(TraversalTest, AncestorPathRunsFromTheTopDownToTheNode) {
  FakeTree& tree = sampleTree();
  AncestorPath path(tree.node("d"), Node());
  ASSERT_EQ(path.length(), 4);
  Node item;
  path.item(&item, 0);
  EXPECT_TRUE(item.sameNode(tree.node("root")));
  path.last(&item);
  EXPECT_TRUE(item.sameNode(tree.node("d")));
  AncestorPath below(tree.node("d"), tree.node("a"));
  // The second argument is the ancestor at which the path stops, and it is left out, so c and d
  // remain. With a null Node the path starts at the top: root, a, c, d.
  EXPECT_EQ(below.length(), 2);
  NodeListTail tail(&path, 1);
  EXPECT_EQ(tail.length(), 3);
  tail.item(&item, 0);
  EXPECT_TRUE(item.sameNode(tree.node("a")));
}

TEST(TraversalImportTest, CopiesASubtreeOfAnotherTraversal) {
  Parsed source = parseXML("<a k='v'>x<b>y</b><!--c--></a>");
  ASSERT_TRUE(source.ok);
  Node element = elementAt(source.root, {0});
  FakeTree target;
  Node copy = element;
  // On success copy no longer designates the source element but its new counterpart in target. The
  // import does not place it in the tree; insertChild does that.
  ASSERT_TRUE(target.importNode(copy, target.node("root"), true));
  EXPECT_EQ(copy.traversal(), &target);
  target.insertChild(target.node("root"), copy, nullptr);
  EXPECT_EQ(dumpTree(target.node("root")),
            "E {}a\n  A {}k=\"v\"\n  T \"x\"\n  E {}b\n    T \"y\"\n  C \"c\"\n");
  // Shallow: the element alone, with its attributes.
  FakeTree shallow;
  Node single = element;
  ASSERT_TRUE(shallow.importNode(single, shallow.node("root"), false));
  shallow.insertChild(shallow.node("root"), single, nullptr);
  EXPECT_EQ(dumpTree(shallow.node("root")), "E {}a\n  A {}k=\"v\"\n");
  // The target must be a document node.
  Node refused = element;
  EXPECT_FALSE(shallow.importNode(refused, single, true));
  EXPECT_TRUE(refused.sameNode(element));
}

}  // namespace
}  // namespace mdom
