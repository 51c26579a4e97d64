// Every axis walked over a small DOM of the test's own, which implements
// only the node-access interface: the walkers and the tear-off nodes must
// give there what they give over the engine's XML DOM.

#include <map>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "dom/traversal.h"
#include "foundation/runtime.h"
#include "foundation/struct_descriptor.h"
#include "xpath_test_util.h"

namespace xpath {
namespace {

using uft::Value;
using Nodes = std::vector<std::string>;

// Interning gives equal texts the same atom, which matters where values are compared by identity,
// as property keys are.
Value atomOf(const std::string& text) {
  return uft::Runtime::instance()->intern(uft::String::fromBytes(text.data(), text.size()));
}

// A tree of nodes in a vector; the handle of node i is i + 1.
class TestTree final : public mdom::Traversal {
 public:
  // One node. The parent and the children are indexes into m_items, not handles; parent is -1 for
  // the document alone. Children stand in document order, because add() appends them.
  struct Item {
    int type;
    std::string name;
    std::string text;
    int parent;
    std::vector<int> children;
    std::vector<std::pair<std::string, std::string>> attributes;
  };

  // The document must be item 0: root() and moveToRoot() count on its handle being 1.
  TestTree() { m_items.push_back({mdom::kDocumentNode, "", "", -1, {}, {}}); }
  // Clearing here releases the stored values while m_items and the overrides of this class still
  // work, before any member is destroyed.
  ~TestTree() override { m_properties.clear(); }

  // The parent must be the index of a node already added. The new item is pushed before the parent
  // is looked up, since push_back may move the items. The result is an index: the first call on a
  // new tree returns 1, and that node's handle is 2.
  int add(int parent, int type, const std::string& name, const std::string& text = "") {
    m_items.push_back({type, name, text, parent, {}, {}});
    int index = static_cast<int>(m_items.size()) - 1;
    m_items[parent].children.push_back(index);
    return index;
  }
  void attribute(int element, const std::string& name, const std::string& value) {
    m_items[element].attributes.emplace_back(name, value);
  }
  mdom::Node root() { return mdom::Node(1, this); }

  void retainHandle(uintptr_t) override {}
  void releaseHandle(uintptr_t) override {}
  mdom::DOM* getDocument() override { return nullptr; }
  bool moveToRoot(mdom::Node& node) override { return set(node, 0); }
  // The document's parent is -1, which set() turns into handle 0, so a walk upwards ends there.
  // The node itself must not be null, because item() subtracts 1 from its handle.
  bool moveToParent(mdom::Node& node) override { return set(node, item(node).parent); }
  bool moveToChild(mdom::Node& node, int index, bool elementsOnly) override {
    std::vector<int> children = childrenOf(node, elementsOnly);
    int n = static_cast<int>(children.size());
    // A negative index counts from the end: with three children, -1 gives position 2, and -4 gives
    // -1, which is no child.
    int at = index < 0 ? n + index : index;
    return set(node, at >= 0 && at < n ? children[at] : -1);
  }
  // The offset counts within the filtered list. In the first ch, from the p holding "p1", offset
  // -1 reaches the text "t1"; with elementsOnly that p is at position 0, so -1 leaves the list and
  // the node becomes null.
  bool moveToSibling(mdom::Node& node, int offset, bool elementsOnly) override {
    const Item& it = item(node);
    // The document has no parent whose children could be listed; going on would look up an item
    // for handle 0.
    if (it.parent < 0) return set(node, -1);
    // A second node goes to the parent, so that the original still has the handle from which self
    // is read.
    mdom::Node parent(node.handle(), this);
    set(parent, it.parent);
    std::vector<int> siblings = childrenOf(parent, elementsOnly);
    int self = static_cast<int>(node.handle()) - 1;
    for (size_t i = 0; i < siblings.size(); ++i) {
      if (siblings[i] != self) continue;
      int at = static_cast<int>(i) + offset;
      return set(node, at >= 0 && at < static_cast<int>(siblings.size()) ? siblings[at] : -1);
    }
    return set(node, -1);
  }
  intptr_t nextLinkTarget(const mdom::Node&, int, intptr_t, mdom::Node*, const Value**) override {
    return 0;
  }
  void endLinkTargets(const mdom::Node&, int, intptr_t) override {}
  bool createNode(mdom::Node&, int, const Value*) override { return false; }
  bool cloneNode(mdom::Node& node, bool) override {
    node.clear();
    return true;
  }
  void insertChild(const mdom::Node&, const mdom::Node&, const mdom::Node*) override {}
  void removeNode(const mdom::Node&) override {}
  int nodeType(const mdom::Node& node) override { return item(node).type; }
  // Elements alone have a name here; text, comment and document nodes give null.
  void nodeName(Value* out, const mdom::Node& node) override {
    const Item& it = item(node);
    *out = it.type == mdom::kElementNode ? atomOf(it.name) : Value();
  }
  // Text and comment nodes give their whole text, whatever range is asked for. Elements and the
  // document give null, so their string-value has to be gathered from the nodes below them.
  void textValue(Value* out, const mdom::Node& node, int, int) override {
    const Item& it = item(node);
    *out = it.type == mdom::kElementNode || it.type == mdom::kDocumentNode
               ? Value()
               : uft::String::fromBytes(it.text.data(), it.text.size());
  }
  void replaceText(const mdom::Node&, int, int, const Value&) override {}
  void lookupNamespaceURI(Value* out, const mdom::Node&, const Value&) override {
    *out = atomOf("");
  }
  void baseURL(Value* out, const mdom::Node&) override { *out = Value(); }
  // No attributes are ever listed, so the paths compared below name each attribute and do without
  // "@*".
  intptr_t nextAttribute(const mdom::Node&, int, intptr_t, const Value**, const Value**) override {
    return 0;
  }
  void endAttributes(const mdom::Node&, int, intptr_t) override {}
  void getAttribute(Value* out, const mdom::Node& node, const Value& name) override {
    *out = Value();
    // Names are compared as text, so it does not matter whether the caller passes an atom or a
    // plain string.
    Value wanted = name.toString();
    for (const auto& [key, value] : item(node).attributes) {
      if (uft::String::equalsCString(wanted, key.c_str())) {
        *out = uft::String::fromBytes(value.data(), value.size());
      }
    }
  }
  // A null value removes the attribute; any other value replaces the old one in place or, for a
  // new name, is appended.
  void setAttribute(const mdom::Node& node, const Value& name, const Value& value) override {
    auto& attributes = m_items[node.handle() - 1].attributes;
    std::string key = testing::textOf(name);
    for (auto entry = attributes.begin(); entry != attributes.end(); ++entry) {
      if (entry->first != key) continue;
      if (value.isNull()) {
        attributes.erase(entry);
      } else {
        entry->second = testing::textOf(value);
      }
      // The loop must end here, because erase() has made the iterator invalid.
      return;
    }
    // Removing an attribute that is not there changes nothing.
    if (!value.isNull()) attributes.emplace_back(key, testing::textOf(value));
  }
  int changeFlags(const mdom::Node&) override { return 0; }
  void markChanged(const mdom::Node&, int) override {}
  intptr_t nextChangedAttribute(const mdom::Node&, intptr_t, Value*, Value*) override { return 0; }
  void endChangedAttributes(const mdom::Node&, intptr_t) override {}
  int nextTextChange(const mdom::Node&, int, mdom::TextChangeRecord*) override { return 0; }
  void endTextChanges(const mdom::Node&, int) override {}
  int nextRemovedChild(const mdom::Node&, int, int*) override { return 0; }
  void endRemovedChildren(const mdom::Node&, int) override {}
  void getNodeProperty(Value* out, const mdom::Node& node, const Value& key) override {
    auto found = m_properties.find({node.handle(), key.word()});
    *out = found == m_properties.end() ? Value() : found->second.second;
  }
  // Null erases the entry instead of being stored; getNodeProperty() answers null for a missing
  // entry, so a reader sees a cleared property as one never set.
  void setNodeProperty(const mdom::Node& node, const Value& key, const Value& value) override {
    if (value.isNull()) {
      m_properties.erase({node.handle(), key.word()});
    } else {
      m_properties[{node.handle(), key.word()}] = {key, value};
    }
  }
  void getTraversalProperty(Value* out, const Value&) override { *out = Value(); }
  void setTraversalProperty(const Value&, const Value&) override {}
  void getReference(Value* out, const mdom::Node& node, int) override;
  void lastReferenceReleased() override {}

 private:
  const Item& item(const mdom::Node& node) const { return m_items[node.handle() - 1]; }
  // Turns an index into a handle. Handle 0 belongs to no item, so it can stand for "no node" when
  // the index is negative. The return value is false either way: the outcome of a move is read
  // from the node.
  bool set(mdom::Node& node, int index) {
    node.setHandle(index < 0 ? 0 : static_cast<uintptr_t>(index) + 1);
    return false;
  }
  // Returns a copy of the child list in document order, with text and comment nodes left out on
  // request. Positions in moveToChild() and moveToSibling() refer to this list.
  std::vector<int> childrenOf(const mdom::Node& node, bool elementsOnly) const {
    std::vector<int> children;
    for (int child : item(node).children) {
      if (!elementsOnly || m_items[child].type == mdom::kElementNode) children.push_back(child);
    }
    return children;
  }

  // Items are added but never removed or reordered, so a handle keeps naming the same node for the
  // life of the tree.
  std::vector<Item> m_items;
  // The map key is the node handle with the word of the property key, so lookup goes by identity
  // and not by text. The key value itself is stored beside the property.
  std::map<std::pair<uintptr_t, uintptr_t>, std::pair<Value, Value>> m_properties;
};

// A reference to a node of a TestTree: it answers "mdom::Node".
struct TestReference {
  // A plain pointer that does not keep the tree alive: the tree must outlive its references.
  TestTree* tree;
  uintptr_t handle;
};

// Answers for one interface and refuses the others. A null out asks only whether the interface is
// there; otherwise out must point to an mdom::Node, which is overwritten.
bool referenceQuery(const uft::StructDescriptor*, void* payload, const Value& iface, void* out) {
  if (iface.atomIndex() != uft::atoms::k_mdom__Node) return false;
  const TestReference* reference = static_cast<TestReference*>(payload);
  if (out) *static_cast<mdom::Node*>(out) = mdom::Node(reference->handle, reference->tree);
  return true;
}

// A TestReference owns nothing, so destroying it takes no work and copying its bytes is enough.
const uft::StructDescriptor kReferenceDescriptor = {
    sizeof(TestReference), "TestReference", uft::StructDescriptor::destroyNothing,
    uft::StructDescriptor::copyBytes, uft::StructDescriptor::defaultToString, referenceQuery,
    uft::StructDescriptor::defaultWeakSlot, nullptr, 0};

void TestTree::getReference(Value* out, const mdom::Node& node, int) {
  Value reference;
  // allocStruct() supplies the storage described by the descriptor, and the reference is
  // constructed in place there.
  new (reference.allocStruct(&kReferenceDescriptor)) TestReference{this, node.handle()};
  *out = reference;
}

// <book id='b'><ch id='c1'>t1<p class='x'>p1</p><p>p2<em>e</em></p><!--note--></ch>
//  <ch id='c2'><p class='x y'>p3</p></ch></book>, built in both DOMs.
const char kXML[] =
    "<book id='b'><ch id='c1'>t1<p class='x'>p1</p><p>p2<em>e</em></p><!--note--></ch>"
    "<ch id='c2'><p class='x y'>p3</p></ch></book>";

// Must match kXML node for node, since results from the two DOMs are compared. Children are added
// in document order: "p2" goes in before em. The indexes follow the calls, so book is 1, the first
// ch 2 and its text "t1" 3.
void buildBook(TestTree& tree) {
  using mdom::kElementNode;
  using mdom::kTextNode;
  int book = tree.add(0, kElementNode, "book");
  tree.attribute(book, "id", "b");
  int ch1 = tree.add(book, kElementNode, "ch");
  tree.attribute(ch1, "id", "c1");
  tree.add(ch1, kTextNode, "", "t1");
  int p1 = tree.add(ch1, kElementNode, "p");
  tree.attribute(p1, "class", "x");
  tree.add(p1, kTextNode, "", "p1");
  int p2 = tree.add(ch1, kElementNode, "p");
  tree.add(p2, kTextNode, "", "p2");
  int em = tree.add(p2, kElementNode, "em");
  tree.add(em, kTextNode, "", "e");
  tree.add(ch1, mdom::kCommentNode, "", "note");
  int ch2 = tree.add(book, kElementNode, "ch");
  tree.attribute(ch2, "id", "c2");
  int p3 = tree.add(ch2, kElementNode, "p");
  tree.attribute(p3, "class", "x y");
  tree.add(p3, kTextNode, "", "p3");
}

// The XML DOM supplies the expected nodes, and the same path is then walked over the TestTree.
TEST(TestDomTest, AxesGiveWhatTheyGiveOverTheXMLDOM) {
  const char* const kPaths[] = {
      "/book/ch/p", "/book/ch/node()", "//em", "/book/descendant::*", "/book/descendant::text()",
      "/book/descendant::comment()", "//em/parent::p", "//em/ancestor::*",
      "//em/ancestor-or-self::*", "/book/ch[1]/following-sibling::ch",
      "/book/ch[2]/preceding-sibling::*", "//em/following::*", "//em/preceding::*",
      "/book/self::book", "/book/descendant-or-self::book", "//p/attribute::class",
      "/book/ch/@id", "/book/ch/p[2]", "//p[@class = 'x']", "/book/ch/p/..", "//p/@class/..",
  };
  TestTree tree;
  buildBook(tree);
  testing::Document document = testing::parseXML(kXML);
  for (const char* path : kPaths) {
    SCOPED_TRACE(path);
    Nodes expected = testing::nodesOf(path, document.root);
    // Two empty lists would also be equal, so each path must find something for the comparison to
    // mean anything.
    EXPECT_FALSE(expected.empty());
    EXPECT_EQ(testing::nodesOf(path, tree.root()), expected);
  }
  // The string-value joins the texts below the first ch in document order: t1, p1, p2, e and then
  // the comment's "note".
  EXPECT_EQ(testing::valueOf("string(/book/ch[1])", tree.root()), "t1p1p2enote");
  EXPECT_EQ(testing::valueOf("count(//p)", tree.root(), uft::atoms::k_number), "3");
}

// TestTree defines no moveToAttribute(), so the attribute nodes come from the inherited one. Later
// calls go through each node's own traversal(), not through the tree directly.
TEST(TestDomTest, TearOffAttributesOverAnyDOM) {
  TestTree tree;
  buildBook(tree);
  mdom::Node book = testing::elementAt(tree.root(), {0});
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
  // Another attribute would not count as a sibling either: attribute nodes have none.
  mdom::Node sibling = first;
  sibling.traversal()->moveToSibling(sibling, 1, false);
  EXPECT_TRUE(sibling.isNull());
  // Writing the text writes the attribute: the whole value, then a range.
  text.traversal()->replaceText(text, 0, -1, testing::str("abcdef"));
  // The end of the range is exclusive: 2 to 4 covers "cd" in "abcdef", which leaves "abXYef".
  text.traversal()->replaceText(text, 2, 4, testing::str("XY"));
  Value value;
  // Reading from the tree itself shows that both writes reached the element's stored attribute.
  tree.getAttribute(&value, book, testing::str("id"));
  EXPECT_EQ(testing::textOf(value), "abXYef");
  // Properties of attribute nodes live on the owner element.
  Value key = atomOf("k");  // keys compare by identity
  first.traversal()->setNodeProperty(first, key, testing::str("v"));
  Value property;
  // Set through one node and read through the other, so the property cannot belong to a single
  // mdom::Node object.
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
  // Moving to an attribute the element lacks gives a null node, not the element.
  mdom::Node missing = book;
  missing.traversal()->moveToAttribute(missing, testing::str("id"));
  EXPECT_TRUE(missing.isNull());
}

}  // namespace
}  // namespace xpath
