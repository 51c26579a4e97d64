/*
 * Edits parsed documents with createNode, insertChild and removeNode, and checks that the written
 * XML, the store beneath, the change marks and the reported events agree. New nodes start out
 * detached and show in the written document once they are inserted below it. storeProblems serves
 * as the soundness check throughout, with an empty string for a sound store. The last test applies
 * random edits to a document and to a simple model of it, and compares the two after each step.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "dom/attr_config.h"
#include "dom/dom.h"
#include "dom/korvel_links.h"
#include "dom/korvel_traversal.h"
#include "dom/mutation_listener.h"
#include "dom/tree_writer.h"
#include "foundation/dict.h"
#include "foundation/tuple.h"
#include "foundation/url.h"
#include "korvel_edit_test_util.h"

namespace mdom {
namespace {

// Starts from handle 0 with the traversal of like, which decides the document; createNode then
// fills in the new node. The result is null if the document does not take nodes of that type.
Node create(const Node& like, int type, const uft::Value& init) {
  Node out(0, like.traversal());
  like.traversal()->createNode(out, type, &init);
  return out;
}

// Records the events of the editing operations.
class Recorder : public MutationListener {
 public:
  void willInsert(const Node& node, const Node& parent) override {
    log("willInsert", node, parent);
  }
  void inserted(const Node& node, const Node& parent) override { log("inserted", node, parent); }
  void willRemove(const Node& node, const Node& parent) override {
    log("willRemove", node, parent);
  }
  void removed(const Node& node, const Node& parent) override { log("removed", node, parent); }
  std::vector<std::string> events;

 private:
  // Writes the event name, the node's index and the parent's index, with -1 for a null parent.
  // Inserting record 2 below record 4 gives "willInsert 2 4".
  void log(const char* what, const Node& node, const Node& parent) {
    events.push_back(std::string(what) + " " + std::to_string(indexOf(node)) + " " +
                     std::to_string(parent.isNull() ? -1 : indexOf(parent)));
  }
};

// Takes subtrees through a move, a removal and a return, with the store checked after each stage.
// Nodes held from the start stay usable throughout, because removal detaches a record and does not
// free it.
TEST(KorvelMutationTest, InsertsAndRemovesSubtreesInDocumentOrder) {
  Parsed parsed = parseXML("<r><a><b/></a><c/></r>");
  Node r = childAt(parsed.root, {0});
  Node a = childAt(r, {0});
  Node c = childAt(r, {1});
  Traversal* t = r.traversal();
  KorvelStore& store = korvelOf(r)->store();

  t->insertChild(c, a, nullptr);  // moves a (with b) under c
  EXPECT_EQ(writeXML(parsed.root), "<?xml version=\"1.0\"?><r><c><a><b></b></a></c></r>");
  EXPECT_EQ(storeProblems(store), "");
  // The document has depth 0, r 1, c 2, a 3 and b 4. b was at depth 3 before, so the move has to
  // renew the depths of the whole subtree and not just of its top.
  EXPECT_EQ(store.record(indexOf(childAt(c, {0, 0}))).depth, 4);

  t->removeNode(c);
  EXPECT_EQ(writeXML(parsed.root), "<?xml version=\"1.0\"?><r></r>");
  EXPECT_EQ(storeProblems(store), "");
  EXPECT_EQ(store.record(indexOf(c)).parent, indexOf(r));  // kept for removed-child reports
  int removed[2] = {0, 0};
  EXPECT_EQ(t->nextRemovedChild(r, 0, removed), 1);
  EXPECT_EQ(removed[1], kElementNode);

  // A node in the middle of a detached tree leaves it with its subtree.
  t->removeNode(a);
  EXPECT_EQ(storeProblems(store), "");
  // a was below the detached c and is now the top of a tree of its own, so its depth starts again
  // at 0.
  EXPECT_EQ(store.record(indexOf(a)).depth, 0);
  EXPECT_EQ(t->childCount(c, false), 0);

  Node text = create(r, kTextNode, str("x<y"));
  t->insertChild(r, text, nullptr);
  // With a sibling given, the node goes in front of it; with a null pointer it becomes the last
  // child. So a comes before the text though it is inserted after it.
  t->insertChild(r, a, &text);
  t->insertChild(a, c, nullptr);
  EXPECT_EQ(writeXML(parsed.root),
            "<?xml version=\"1.0\"?><r><a><b></b><c></c></a>x&lt;y</r>");
  EXPECT_EQ(storeProblems(store), "");
}

TEST(KorvelMutationTest, RefusedEditsChangeNothing) {
  Parsed parsed = parseXML("<r><a><b/></a><c/>t</r>");
  Node r = childAt(parsed.root, {0});
  Node a = childAt(r, {0}), b = childAt(r, {0, 0}), c = childAt(r, {1}), t = childAt(r, {2});
  Traversal* tr = r.traversal();
  Recorder recorder;
  parsed.dom->setListener(&recorder, 0x1f);
  const std::string before = writeXML(parsed.root);
  struct Case {
    const char* what;
    Node parent, child, before;
  };
  // Each case breaks one precondition of insertChild: the child may not be the parent or an
  // ancestor of it, the sibling must be another child of that parent, the parent must be able to
  // have children, and the document node cannot be moved.
  const Case kCases[] = {
      {"own ancestor", b, a, Node()},
      {"itself", a, a, Node()},
      {"before not a child", r, c, b},
      {"before is the child", r, c, c},
      {"text parent", t, c, Node()},
      {"document child", r, parsed.root, Node()},
  };
  for (const Case& k : kCases) {
    SCOPED_TRACE(k.what);
    tr->insertChild(k.parent, k.child, k.before.isNull() ? nullptr : &k.before);
    EXPECT_EQ(writeXML(parsed.root), before);
    EXPECT_EQ(storeProblems(korvelOf(r)->store()), "");
  }
  tr->removeNode(parsed.root);
  // Nodes of another document are not records of this one.
  Parsed other = parseXML("<x><y/><z/><w/><v/><u/><s/></x>");
  // The handle comes from a document of eight nodes, where this one has six. It must be refused
  // because of its document; its index alone would say nothing about this store.
  Node foreign = childAt(other.root, {0, 5});
  tr->insertChild(r, foreign, nullptr);
  tr->removeNode(foreign);
  EXPECT_EQ(writeXML(parsed.root), before);
  EXPECT_EQ(storeProblems(korvelOf(foreign)->store()), "");
  // A refusal has to come before the first notification, or listeners would hear of edits that
  // never take place.
  EXPECT_TRUE(recorder.events.empty());
  parsed.dom->setListener(&recorder, 0);
}

// Moving an attached node is reported as a full removal from the old parent followed by a full
// insertion into the new one. Both nodes stay in the document all along.
TEST(KorvelMutationTest, TellsListenersAndMarksChanges) {
  Parsed parsed = parseXML("<r><a/><c/></r>");
  Node r = childAt(parsed.root, {0});
  Node a = childAt(r, {0}), c = childAt(r, {1});
  parsed.dom->clearChanges();
  Recorder recorder;
  parsed.dom->setListener(&recorder, 0x1e);
  r.traversal()->insertChild(c, a, nullptr);
  const std::string ia = std::to_string(indexOf(a)), ir = std::to_string(indexOf(r)),
                    ic = std::to_string(indexOf(c));
  EXPECT_EQ(recorder.events, (std::vector<std::string>{"willRemove " + ia + " " + ir,
                                                         "removed " + ia + " " + ir,
                                                         "willInsert " + ia + " " + ic,
                                                         "inserted " + ia + " " + ic}));
  // The moved node gets 5, its old parent 9 and the document 1. Bit 1 is common to all three, 4
  // marks the node that moved and 8 the parent that lost a child.
  EXPECT_EQ(r.traversal()->changeFlags(a), 4 | 1);
  EXPECT_EQ(r.traversal()->changeFlags(r), 8 | 1);
  EXPECT_EQ(r.traversal()->changeFlags(parsed.root), 1);
  parsed.dom->setListener(&recorder, 0);
}

// Removes itself from its document when told of an insertion.
class OneShot : public MutationListener {
 public:
  explicit OneShot(DOM* dom) : m_dom(dom) {}
  void willInsert(const Node&, const Node&) override {
    ++calls;
    // Changes the document's listeners while the document is still going through them.
    m_dom->setListener(this, 0);
  }
  int calls = 0;

 private:
  DOM* m_dom;
};

// The listener that removes itself is registered first, so its removal comes before the other
// one's turn. A dispatch that closed the gap and then stepped on would pass over the second
// listener.
TEST(KorvelMutationTest, ListenerRemovedDuringDispatchSkipsNoOther) {
  Parsed parsed = parseXML("<r><a/></r>");
  Node r = childAt(parsed.root, {0});
  OneShot first(parsed.dom.get());
  Recorder second;
  parsed.dom->setListener(&first, kListenWillInsert);
  parsed.dom->setListener(&second, kListenWillInsert);
  // Moves the only child to where it already is. The tree stays the same, but the insertion is
  // still announced, which is all this test needs.
  r.traversal()->insertChild(r, childAt(r, {0}), nullptr);
  EXPECT_EQ(first.calls, 1);
  EXPECT_EQ(second.events.size(), 1u);
  r.traversal()->insertChild(r, childAt(r, {0}), nullptr);
  EXPECT_EQ(first.calls, 1);
  EXPECT_EQ(second.events.size(), 2u);
  // The first listener took itself off, so the second is the one left to remove before both go out
  // of scope.
  parsed.dom->setListener(&second, 0);
}

TEST(KorvelMutationTest, CreatesUnattachedNodes) {
  Parsed parsed = parseXML("<r/>", kDropComments);
  Node r = childAt(parsed.root, {0});
  Traversal* t = r.traversal();
  KorvelStore& store = korvelOf(r)->store();
  // The name is given as namespace, local name and prefix with ^ between them, so this is p:e in
  // urn:x.
  Node e = create(r, kElementNode, str("urn:x^e^p"));
  uft::Value name;
  t->nodeName(&name, e);
  EXPECT_EQ(textOf(uft::QName::namespaceURI(name)), "urn:x");
  EXPECT_EQ(textOf(uft::QName::prefix(name)), "p");
  // A position of -1 means that the record is not in the document order, as is the case for any
  // detached node.
  EXPECT_EQ(store.record(indexOf(e)).orderPosition, -1);
  Node pi = create(r, kProcessingInstructionNode, uft::Tuple::pair(str("t"), str("d")));
  int32_t records = store.nodeCount();
  Node comment = create(r, kCommentNode, str("x"));  // comments are dropped
  EXPECT_TRUE(comment.isNull());
  // The dropped comment must not use up a record either.
  EXPECT_EQ(store.nodeCount(), records);
  t->insertChild(r, e, nullptr);
  t->insertChild(e, pi, nullptr);
  EXPECT_EQ(writeXML(parsed.root),
            "<?xml version=\"1.0\"?><r><p:e xmlns:p=\"urn:x\"><?t d?></p:e></r>");
  EXPECT_EQ(storeProblems(store), "");
}

// Appending a new detached tree to a detached parent whose group comes
// right before it joins it to the group in place: each append is one
// change of the list and nothing is indexed again, so n appends cost the
// size of what is appended, not n walks of the parent's tree. The
// last child is found from the group's end, below the last child's own
// children; a parent whose subtree does not end the group, or a group not
// right before the child's, takes the general way. The tree is the same.
TEST(KorvelMutationTest, AppendsToADetachedParentInPlace) {
  Parsed parsed = parseXML("<r/>");
  Node r = childAt(parsed.root, {0});
  Traversal* t = r.traversal();
  KorvelStore& store = korvelOf(r)->store();
  Node sheet = create(r, kElementNode, str("s"));
  std::string expected;
  for (int i = 0; i < 40; ++i) {
    std::string name = "e" + std::to_string(i);
    // Each round makes two nodes and appends twice. Only the appends count as changes, hence the
    // generation plus 2 below.
    uint32_t generation = store.detachedGeneration;
    Node rule = create(r, kElementNode, str(name.c_str()));
    // Appended alone and given its text, or appended with it.
    if (i % 2 == 0) t->insertChild(sheet, rule, nullptr);
    t->insertChild(rule, create(r, kTextNode, str("t")), nullptr);
    if (i % 2 == 1) t->insertChild(sheet, rule, nullptr);
    ASSERT_EQ(store.detachedGeneration, generation + 2) << name;
    // The index reaches to the end of the list, so no part of it waits to be indexed again.
    ASSERT_EQ(store.detachedIndexedEnd, store.detachedLength) << name;
    // Every indexed entry's place names its cell.
    for (int32_t cell = 0; cell < store.detachedIndexedEnd; cell += store.detached[cell] + 2) {
      for (int32_t i = 1; i <= store.detached[cell]; ++i) {
        // The place is looked up by record number and must lead back to the group's first cell and
        // the offset within it.
        const KorvelGroupPlace& place = store.detachedPlaces[store.detached[cell + i]];
        ASSERT_EQ(std::make_pair(place.cell, place.offset), std::make_pair(cell, i)) << name;
      }
    }
    expected += "<" + name + ">t</" + name + ">";
  }
  // Appended to the first rule, whose subtree does not end the group.
  Node first = childAt(sheet, {0});
  t->insertChild(first, create(r, kElementNode, str("x")), nullptr);
  // The group of a node made in between lies between parent and child.
  Node between = create(r, kElementNode, str("b"));
  t->insertChild(sheet, create(r, kElementNode, str("y")), nullptr);
  t->insertChild(between, create(r, kElementNode, str("z")), nullptr);
  EXPECT_EQ(storeProblems(store), "");
  t->insertChild(r, sheet, nullptr);
  // The first rule was written with 10 characters, e0 with its text t, and has gained the child x
  // after that text.
  expected.replace(0, 10, "<e0>t<x></x></e0>");
  EXPECT_EQ(writeXML(parsed.root), "<?xml version=\"1.0\"?><r><s>" + expected + "<y></y></s></r>");
  EXPECT_EQ(storeProblems(store), "");
}

// Attribute nodes made on their own are records in use: an attribute
// added to an element later takes none of them.
TEST(KorvelMutationTest, AttributeNodesKeepTheirRecords) {
  Parsed parsed = parseXML("<r><e a='1'/><f b='2'/></r>");
  Node e = childAt(parsed.root, {0, 0});
  Traversal* t = e.traversal();
  std::vector<Node> nodes;
  for (const char* name : {"x", "y"})
    nodes.push_back(create(e, kAttributeNode, uft::Tuple::pair(str(name), str(name))));
  // e's attributes are followed by f's: the new one overflows.
  KorvelStore& store = korvelOf(e)->store();
  // Goes to the store directly, without the traversal. The two attribute nodes made above belong
  // to no element, so their records could be mistaken for free ones.
  store.addAttribute(indexOf(e), atomOf("z"), str("z"));
  std::string seen;
  for (const Node& node : nodes) {
    uft::Value name, value;
    t->nodeName(&name, node);
    t->textValue(&value, node, 0, -1);
    seen += textOf(name) + "=" + textOf(value) + " ";
  }
  int32_t z = store.findAttribute(indexOf(e), atomOf("z"));
  ASSERT_NE(z, -1);
  // Both loose nodes still have their own names and values, and the new attribute has its own
  // record.
  EXPECT_EQ(seen + textOf(store.attributeValue(z)), "x=x y=y z");
  EXPECT_EQ(storeProblems(store), "");
}

TEST(KorvelMutationTest, HiddenDocumentsAreNewAndUnnamed) {
  Parsed parsed = parseXML("<r/>");
  std::vector<std::string> names;
  for (int i = 0; i < 2; ++i) {
    // Begins with the parsed document's traversal. createNode puts the new document's traversal in
    // its place, which the check below relies on.
    Node document(0, parsed.root.traversal());
    EXPECT_TRUE(document.traversal()->createNode(document, kDocumentNode, nullptr));
    ASSERT_NE(document.traversal(), parsed.root.traversal());
    EXPECT_EQ(document.traversal()->nodeType(document), kDocumentNode);
    names.push_back(textOf(uft::URL::toString(korvelOf(document)->documentURL())));
    // Its tree is built like any other.
    Node e = create(document, kElementNode, str("e"));
    document.traversal()->insertChild(document, e, nullptr);
    EXPECT_EQ(writeXML(document), "<?xml version=\"1.0\"?><e></e>");
    // The new document does have a URL, but looking that URL up finds nothing: it can be reached
    // only through the node returned.
    uft::Value url = str(names.back().c_str());
    Node found;
    parsed.dom->getRootNodeFor(&found, &url);
    EXPECT_TRUE(found.isNull());
  }
  EXPECT_EQ(names, (std::vector<std::string>{"korvel:hidden:doc1", "korvel:hidden:doc2"}));
}

// A name in no namespace below a default namespace stays out of it.
TEST(KorvelMutationTest, WrittenTreeKeepsNamespacesOfInsertedNodes) {
  Parsed parsed = parseXML("<a xmlns='urn:x'/>");
  Node a = childAt(parsed.root, {0});
  a.traversal()->insertChild(a, create(a, kElementNode, str("b")), nullptr);
  EXPECT_EQ(writeXML(parsed.root),
            "<?xml version=\"1.0\"?><a xmlns=\"urn:x\"><b xmlns=\"\"></b></a>");
  // Parsing the result once more shows that the empty default namespace on b is really read back
  // as no namespace.
  Parsed reparsed = parseXML(writeXML(parsed.root));
  EXPECT_EQ(writeXML(reparsed.root), writeXML(parsed.root));
  uft::Value name;
  Node b = childAt(reparsed.root, {0, 0});
  b.traversal()->nodeName(&name, b);
  EXPECT_EQ(textOf(uft::QName::namespaceURI(name)), "");
}

// A model of the tree: children per record, the records' kinds.
struct Model {
  std::map<int32_t, std::vector<int32_t>> children;
  std::map<int32_t, int32_t> parent;  // absent for tops
  // Tells whether a record may have children; false for text nodes alone.
  std::map<int32_t, bool> container;

  // Climbs from n to its top and looks for a on the way; -1 ends the climb. With 1 above 2 above
  // 3, asking for 1 and 3 visits 3, 2, 1 and gives true, while asking for 3 and 1 stops after 1
  // with false.
  bool isAncestorOrSelf(int32_t a, int32_t n) const {
    for (auto it = parent.find(n); n >= 0; it = parent.find(n)) {
      if (n == a) return true;
      n = it == parent.end() ? -1 : it->second;
    }
    return false;
  }
  // Takes n from its parent and leaves its own children with it. A top has no parent entry and is
  // left as it is, which matches removing a detached node.
  void detach(int32_t n) {
    auto it = parent.find(n);
    if (it == parent.end()) return;
    auto& siblings = children[it->second];
    siblings.erase(std::find(siblings.begin(), siblings.end(), n));
    parent.erase(it);
  }
  // Lists a node before its children, the children from first to last.
  void order(int32_t n, std::vector<int32_t>& out) const {
    out.push_back(n);
    auto it = children.find(n);
    if (it == children.end()) return;
    for (int32_t c : it->second) order(c, out);
  }
};

// Every element in document order that carries an id is what the
// document-level index gives for it; every carrier the index names is in
// document order and carries that id value.
std::string idIndexProblems(KorvelTraversal* t) {
  KorvelStore& store = t->store();
  uft::Value index;
  t->getTraversalProperty(&index, atomOf("#idNodeMap"));
  std::string problems;
  // Starts at 1 because position 0 belongs to the document node, which carries no id.
  for (int32_t p = 1; p < store.orderLength; ++p) {
    int32_t r = store.order[static_cast<size_t>(p)];
    uft::Value id;
    t->getAttribute(&id, t->nodeOf(r), AttrConfig::plainId());
    const KRIdAttrValue* value = KRIdAttrValue::fromValue(id);
    if (value == nullptr) continue;
    const uft::Value* entry = index.isNull() ? nullptr : uft::Dict::find(index, value->id);
    // The index must hold the very value that the element carries, and the value must name that
    // element as its owner.
    if (entry == nullptr || *entry != id || value->owner != r)
      problems += "id of " + std::to_string(r) + " not indexed\n";
  }
  // No index is fine as long as no element carries an id; one that does has been reported above.
  if (index.isNull()) return problems;
  const uft::Value* key = nullptr;
  uft::Value* entry = nullptr;
  for (uint32_t i = uft::Dict::next(uft::Dict::payload(index), 0, &key, &entry); i != 0;
       i = uft::Dict::next(uft::Dict::payload(index), i, &key, &entry)) {
    const KRIdAttrValue* value = KRIdAttrValue::fromValue(*entry);
    // Owner 0 marks an id that no element in the document has at the moment. Such entries may stay
    // in the index.
    if (value->owner == 0) continue;
    uft::Value carried;
    t->getAttribute(&carried, t->nodeOf(value->owner), AttrConfig::plainId());
    // Catches the two ways an entry goes stale: its owner has left the document order, or the
    // owner now carries another value.
    if (store.record(value->owner).orderPosition < 0 || carried != *entry)
      problems += "index names " + std::to_string(value->owner) + " wrongly\n";
  }
  return problems;
}

TEST(KorvelMutationTest, RandomEditsKeepTheStoreSound) {
  Parsed parsed = parseXML("<r><a><b>x</b><c/></a><d>y<e/></d><f/></r>");
  KorvelTraversal* t = korvelOf(parsed.root);
  KorvelStore& store = t->store();
  int ids = 0;
  // Each element gets an id of its own, so the id index is never faced with duplicates here.
  auto giveId = [&](int32_t element) {
    std::string id = "i" + std::to_string(ids++);
    t->setAttribute(t->nodeOf(element), AttrConfig::plainId(), str(id.c_str()));
  };
  for (int32_t r = 1; r < store.nodeCount(); ++r)
    if (store.record(r).isElement()) giveId(r);
  Model model;
  // A lambda cannot name itself, so it is passed to itself as the first argument. It fills the
  // model from the parsed tree before any edit.
  auto learn = [&](auto&& self, const Node& node) -> void {
    int32_t n = indexOf(node);
    model.container[n] = t->nodeType(node) != kTextNode;
    Node child = node;
    for (t->moveToChild(child, 0, false); !child.isNull(); t->moveToSibling(child, 1, false)) {
      model.children[n].push_back(indexOf(child));
      model.parent[indexOf(child)] = n;
      self(self, child);
    }
  };
  learn(learn, parsed.root);

  // The fixed seed repeats the same run with the same standard library, so the step named in a
  // failure can be reached again.
  std::mt19937 random(20261217);
  // Draws from all records, attached or not, and the range grows as nodes are made. Starting from
  // 0 includes the document, starting from 1 leaves it out.
  auto pick = [&](int32_t from) {
    return std::uniform_int_distribution<int32_t>(from, store.nodeCount() - 1)(random);
  };
  for (int step = 0; step < 400; ++step) {
    SCOPED_TRACE("step " + std::to_string(step));
    // Of ten values, 0 makes a text, 1 an element, 2 and 3 remove a node and 4 to 9 insert one.
    // With 4 to 6 the node goes before a sibling if there is one, with 7 to 9 it goes last.
    int action = std::uniform_int_distribution<int>(0, 9)(random);
    if (action < 2) {
      bool text = action == 0;
      Node made = create(parsed.root, text ? kTextNode : kElementNode, str(text ? "t" : "n"));
      model.container[indexOf(made)] = !text;
      if (!text) giveId(indexOf(made));
    } else if (action < 4) {
      int32_t n = pick(1);
      t->removeNode(t->nodeOf(n));
      model.detach(n);
    } else {
      // Parent and child are drawn freely, so many of the edits asked for are not allowed. These
      // are sent to the store as well, to see that it refuses them.
      int32_t p = pick(0), c = pick(1);
      const auto& siblings = model.children[p];
      int32_t before = -1;
      if (!siblings.empty() && action < 7)
        before = siblings[static_cast<size_t>(pick(0)) % siblings.size()];
      Node beforeNode = before < 0 ? Node() : t->nodeOf(before);
      t->insertChild(t->nodeOf(p), t->nodeOf(c), before < 0 ? nullptr : &beforeNode);
      // Repeats the rules of insertChild: a text takes no children, a node cannot go below itself,
      // and a node cannot be placed before itself. If one is broken the model stays unchanged, and
      // so must the store.
      if (model.container[p] && !model.isAncestorOrSelf(c, p) && before != c) {
        // The child leaves its old place before the new one is looked up, since both may be in the
        // same list. Moving 5 before 7 in 5, 6, 7 first gives 6, 7 and then 6, 5, 7.
        model.detach(c);
        auto& list = model.children[p];
        list.insert(before < 0 ? list.end() : std::find(list.begin(), list.end(), before), c);
        model.parent[c] = p;
      }
    }
    // Checked after every step and fatal, so that a failure names the step that caused it and not
    // a later one.
    ASSERT_EQ(storeProblems(store), "");
    ASSERT_EQ(idIndexProblems(t), "");
    std::vector<int32_t> expected;
    // Lists what hangs below the document, record 0. Detached trees are left out, as they are in
    // the store's order.
    model.order(0, expected);
    // Only the first orderLength entries of the vector are compared.
    ASSERT_EQ(std::vector<int32_t>(store.order.begin(), store.order.begin() + store.orderLength),
              expected);
    // Goes over every record, so detached trees are compared too, which the document order above
    // does not cover.
    for (int32_t n = 0; n < store.nodeCount(); ++n) {
      std::vector<int32_t> actual;
      Node child = t->nodeOf(n);
      for (t->moveToChild(child, 0, false); !child.isNull(); t->moveToSibling(child, 1, false))
        actual.push_back(indexOf(child));
      ASSERT_EQ(actual, model.children[n]) << "children of " << n;
    }
  }
  // Adjacent text nodes merge when parsed again: compare the written forms.
  Parsed reparsed = parseXML(writeXML(parsed.root));
  EXPECT_EQ(writeXML(reparsed.root), writeXML(parsed.root));
}

}  // namespace
}  // namespace mdom
