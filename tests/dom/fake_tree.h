/*
 * Keeps all nodes in one vector where they link to each other by index, and answers the Traversal
 * calls from it. A move works out the target's index and writes it into the node it was given,
 * with handle 0 when there is no such node. Properties, change flags and retain counts lie in maps
 * beside the vector, keyed by handle. Tests build a tree with add and addAttribute, or through
 * createNode followed by insertChild, and fetch nodes by name. A reference made by getReference
 * leads back to its node through FakeReference::query.
 */
#pragma once

// A small in-memory tree behind mdom::Traversal for the tests of code that
// works over any traversal. Handles are node index + 1; the document node
// "root" is index 0. Nodes can be created and appended, attributes and
// properties set; nothing else changes. Names are atoms, so they compare by
// identity; a node added with an empty name has none.

#include <map>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "dom/traversal.h"
#include "foundation/predefined_atoms.h"
#include "foundation/runtime.h"
#include "foundation/string.h"
#include "foundation/struct_descriptor.h"
#include "foundation/value.h"

namespace mdom {

// Nodes and references made here carry a plain pointer to the tree, so it must outlive their use.
// The enumerations that have nothing to tell return 0, which ends a caller's loop at once.
class FakeTree : public Traversal {
 public:
  // Parent is an index, or -1 for the document and for nodes not yet inserted; children holds
  // indices in sibling order.
  struct Item {
    int type;
    std::string name;
    std::string text;
    int parent;
    std::vector<int> children;
    std::vector<std::pair<uft::Value, uft::Value>> attributes;
  };

  FakeTree() { m_items.push_back(Item{kDocumentNode, "root", "", -1, {}, {}}); }
  // Properties may hold nodes of this tree: drop them while it is whole.
  ~FakeTree() override { m_properties.clear(); }

  // Appends a node under parent (an index); returns its index.
  int add(int parent, int type, const char* name, const char* text = "") {
    // The push may move the whole vector, so the parent is looked up only afterwards. In a new
    // tree the first add returns index 1, which is handle 2.
    m_items.push_back(Item{type, name, text, parent, {}, {}});
    int index = static_cast<int>(m_items.size()) - 1;
    if (parent >= 0) m_items[parent].children.push_back(index);
    return index;
  }
  // Takes an index as add returns it, not a handle, and does not look for an attribute already
  // there.
  void addAttribute(int element, const char* name, const char* value) {
    m_items[element].attributes.emplace_back(uft::String::fromCString(name),
                                             uft::String::fromCString(value));
  }
  // The earliest node of that name wins; 0, the null handle, means there is none.
  uintptr_t handleOf(const std::string& name) const {
    for (size_t i = 0; i < m_items.size(); ++i)
      if (m_items[i].name == name) return i + 1;
    return 0;
  }
  Node node(const std::string& name) { return Node(handleOf(name), this); }
  // Retains less releases for the handle, so 0 also stands for one that was never retained.
  int retained(uintptr_t handle) const {
    auto it = m_retained.find(handle);
    return it == m_retained.end() ? 0 : it->second;
  }
  int lastReleasedCalls() const { return m_lastReleased; }

  void retainHandle(uintptr_t handle) override { ++m_retained[handle]; }
  void releaseHandle(uintptr_t handle) override { --m_retained[handle]; }
  DOM* getDocument() override { return nullptr; }
  bool moveToRoot(Node& node) override {
    node.setHandle(1);
    return false;
  }
  bool moveToParent(Node& node) override {
    const Item* item = itemOf(node);
    // Stored indices are one below handles: a child of item 0 moves to handle 1.
    node.setHandle(item == nullptr || item->parent < 0 ? 0 : item->parent + 1);
    return false;
  }
  bool moveToChild(Node& node, int index, bool elementsOnly) override {
    const Item* item = itemOf(node);
    std::vector<int> kids = item ? filtered(item->children, elementsOnly) : std::vector<int>{};
    int count = static_cast<int>(kids.size());
    // A negative index counts from the end of the filtered list. With three children, -1 picks 2
    // and -3 picks 0, while -4 gives -1, which is out of range and yields a null node.
    int pick = index < 0 ? count + index : index;
    node.setHandle(pick >= 0 && pick < count ? kids[pick] + 1 : 0);
    return false;
  }
  bool moveToSibling(Node& node, int offset, bool elementsOnly) override {
    const Item* item = itemOf(node);
    if (item == nullptr || item->parent < 0 || offset == 0) {
      node.setHandle(0);
      return false;
    }
    // The list is left unfiltered because the starting node may itself be text and has to be found
    // in it; elementsOnly is applied during the walk. The search has no end check and relies on
    // the node being listed under its parent.
    std::vector<int> kids = filtered(m_items[item->parent].children, false);
    int index = static_cast<int>(node.handle() - 1);
    int at = 0;
    while (kids[at] != index) ++at;
    int step = offset > 0 ? 1 : -1;
    int remaining = offset > 0 ? offset : -offset;
    // Skipped nodes do not use up the offset. From a in the list a, text, b, c, offset 2 with
    // elementsOnly passes the text, counts b down to 1 and stops at c.
    for (at += step; at >= 0 && at < static_cast<int>(kids.size()); at += step) {
      if (elementsOnly && m_items[kids[at]].type != kElementNode) continue;
      if (--remaining == 0) {
        node.setHandle(kids[at] + 1);
        return false;
      }
    }
    node.setHandle(0);
    return false;
  }
  intptr_t nextLinkTarget(const Node&, int, intptr_t, Node*, const uft::Value**) override {
    return 0;
  }
  void endLinkTargets(const Node&, int, intptr_t) override {}
  // Creation keeps the name (or the text for text, comment and PI data).
  bool createNode(Node& out, int type, const uft::Value* init) override {
    auto text = [](const uft::Value& v) {
      uft::Value s = v.toString();
      return std::string(uft::stringBytes(s.block()), uft::stringLength(s.block()));
    };
    std::string name, data;
    // What init must hold depends on the type: one value for text, comments and elements, two for
    // processing instructions and attributes. A fragment reads none, so init may be null there.
    if (type == kTextNode || type == kCommentNode) {
      data = text(init[0]);
    } else if (type != kDocumentFragmentNode) {
      name = text(init[0]);
      if (type == kProcessingInstructionNode || type == kAttributeNode) data = text(init[1]);
    }
    // Parent -1 leaves the node detached until insertChild links it.
    out.setHandle(add(-1, type, name.c_str(), data.c_str()) + 1);
    return false;
  }
  bool cloneNode(Node&, bool) override { return false; }
  // Ignores the last argument, so the child always lands at the end. The child should be detached,
  // as createNode leaves it, since no former parent's list is updated.
  void insertChild(const Node& parent, const Node& child, const Node*) override {
    int p = static_cast<int>(parent.handle() - 1), c = static_cast<int>(child.handle() - 1);
    m_items[c].parent = p;
    m_items[p].children.push_back(c);
  }
  void removeNode(const Node&) override {}
  int nodeType(const Node& node) override {
    const Item* item = itemOf(node);
    return item ? item->type : kInvalidNodeType;
  }
  void nodeName(uft::Value* out, const Node& node) override {
    const Item* item = itemOf(node);
    *out = item && !item->name.empty() ? atomOf(item->name) : uft::Value();
  }
  // Ignores the range and gives the whole text; elements, the document and a null node give null.
  void textValue(uft::Value* out, const Node& node, int, int) override {
    const Item* item = itemOf(node);
    *out = item && item->type != kElementNode && item->type != kDocumentNode
               ? uft::String::fromCString(item->text.c_str())
               : uft::Value();
  }
  void replaceText(const Node&, int, int, const uft::Value&) override {}
  void lookupNamespaceURI(uft::Value* out, const Node&, const uft::Value&) override {
    *out = atomOf("");
  }
  void baseURL(uft::Value* out, const Node&) override { *out = uft::Value(); }
  // Position 0 starts the walk and a result of 0 ends it; otherwise the result is the next
  // position. Two attributes give 1, then 2, then 0. The pointers handed out lead into the item's
  // own list, so they hold only until its attributes change.
  intptr_t nextAttribute(const Node& node, int selector, intptr_t position, const uft::Value** name,
                         const uft::Value** value) override {
    const Item* item = itemOf(node);
    if (item == nullptr || selector == 0 ||
        position >= static_cast<intptr_t>(item->attributes.size()))
      return 0;
    if (name) *name = &item->attributes[position].first;
    if (value) *value = &item->attributes[position].second;
    return position + 1;
  }
  void endAttributes(const Node&, int, intptr_t) override {}
  // Attribute names match by their text.
  void getAttribute(uft::Value* out, const Node& node, const uft::Value& name) override {
    const Item* item = itemOf(node);
    *out = uft::Value();
    if (item == nullptr) return;
    // The loop does not stop at a match, so of two entries with equal names the later one is
    // returned.
    for (const auto& [key, value] : item->attributes)
      if (uft::String::equals(key.toString(), name.toString())) *out = value;
  }
  void setAttribute(const Node& node, const uft::Value& name, const uft::Value& value) override {
    // The node must be a real one of this tree, as the handle is used unchecked.
    auto& attributes = m_items[node.handle() - 1].attributes;
    for (auto entry = attributes.begin(); entry != attributes.end(); ++entry) {
      if (!uft::String::equals(entry->first.toString(), name.toString())) continue;
      if (value.isNull()) {
        // Erasing invalidates the iterator, which is why the return below must follow before the
        // loop steps on.
        attributes.erase(entry);
      } else {
        entry->second = value;
      }
      return;
    }
    if (!value.isNull()) attributes.emplace_back(name, value);
  }
  int changeFlags(const Node& node) override {
    auto it = m_changes.find(node.handle());
    return it == m_changes.end() ? 0 : it->second;
  }
  // Bit 1 is set with every mark, so marking with 8 gives 9 and even 0 leaves a trace. Flags only
  // add up.
  void markChanged(const Node& node, int bits) override { m_changes[node.handle()] |= bits | 1; }
  intptr_t nextChangedAttribute(const Node&, intptr_t, uft::Value*, uft::Value*) override {
    return 0;
  }
  void endChangedAttributes(const Node&, intptr_t) override {}
  int nextTextChange(const Node&, int, TextChangeRecord*) override { return 0; }
  void endTextChanges(const Node&, int) override {}
  int nextRemovedChild(const Node&, int, int*) override { return 0; }
  void endRemovedChildren(const Node&, int) override {}
  // Keys compare by identity; the traversal's own properties sit under handle 0.
  void getNodeProperty(uft::Value* out, const Node& node, const uft::Value& key) override {
    property(out, node.handle(), key);
  }
  void setNodeProperty(const Node& node, const uft::Value& key, const uft::Value& value) override {
    setProperty(node.handle(), key, value);
  }
  void getTraversalProperty(uft::Value* out, const uft::Value& key) override {
    // No item has handle 0, so these entries cannot collide with those of a real node.
    property(out, 0, key);
  }
  void setTraversalProperty(const uft::Value& key, const uft::Value& value) override {
    setProperty(0, key, value);
  }
  void getReference(uft::Value* out, const Node& node, int kind) override;
  void lastReferenceReleased() override { ++m_lastReleased; }

 private:
  static uft::Value atomOf(const std::string& text) {
    return uft::Runtime::instance()->intern(uft::String::fromBytes(text.data(), text.size()));
  }
  void property(uft::Value* out, uintptr_t handle, const uft::Value& key) const {
    // The lookup uses the key's word, so two strings of equal text match only if they are the same
    // atom.
    auto it = m_properties.find({handle, key.word()});
    *out = it == m_properties.end() ? uft::Value() : it->second.second;
  }
  // The key is kept with the value so that its word stays in use.
  void setProperty(uintptr_t handle, const uft::Value& key, const uft::Value& value) {
    // Null removes the entry; a reader cannot tell a removed property from one never set.
    if (value.isNull()) {
      m_properties.erase({handle, key.word()});
    } else {
      m_properties[{handle, key.word()}] = {key, value};
    }
  }
  const Item* itemOf(const Node& node) const {
    uintptr_t h = node.handle();
    // The pointer is good only until the next add, which may move the items.
    return h == 0 || h > m_items.size() ? nullptr : &m_items[h - 1];
  }
  std::vector<int> filtered(const std::vector<int>& kids, bool elementsOnly) const {
    std::vector<int> out;
    for (int k : kids)
      if (!elementsOnly || m_items[k].type == kElementNode) out.push_back(k);
    return out;
  }

  std::vector<Item> m_items;
  std::map<uintptr_t, int> m_retained;
  std::map<uintptr_t, int> m_changes;
  // Handle and key word lead to the key itself and its value.
  std::map<std::pair<uintptr_t, uintptr_t>, std::pair<uft::Value, uft::Value>> m_properties;
  int m_lastReleased = 0;
};

// A reference to a node of a FakeTree: it answers "mdom::Node".
struct FakeReference {
  FakeTree* tree;
  uintptr_t handle;

  static bool query(const uft::StructDescriptor*, void* payload, const uft::Value& iface,
                    void* out) {
    // Answers for this one interface only. A caller may pass a null out to ask without taking the
    // node.
    if (iface.atomIndex() != uft::atoms::k_mdom__Node) return false;
    const FakeReference* reference = static_cast<FakeReference*>(payload);
    if (out) *static_cast<Node*>(out) = Node(reference->handle, reference->tree);
    return true;
  }
};

// The payload is a plain pointer and a number, so copying its bytes and destroying nothing is
// enough; it takes no hold on the handle.
inline const uft::StructDescriptor kFakeReferenceDescriptor = {
    sizeof(FakeReference), "FakeReference", uft::StructDescriptor::destroyNothing,
    uft::StructDescriptor::copyBytes, uft::StructDescriptor::defaultToString,
    FakeReference::query, uft::StructDescriptor::defaultWeakSlot, nullptr, 0};

// Defined down here because it needs the descriptor, which in turn needs the complete class. The
// kind is ignored.
inline void FakeTree::getReference(uft::Value* out, const Node& node, int) {
  uft::Value reference;
  new (reference.allocStruct(&kFakeReferenceDescriptor)) FakeReference{this, node.handle()};
  *out = reference;
}

}  // namespace mdom
