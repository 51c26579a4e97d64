#pragma once

#include <cstdint>

#include "dom/dom.h"
#include "dom/traversal.h"
#include "foundation/value.h"

namespace mdom {

class DelegationHost;

// A traversal that forwards every node operation to a target traversal and
// re-owns the nodes it hands out, so that navigation started in a layer stays
// in that layer. Handles are the target's; only the traversal half of each
// Node differs. Made and deleted by its DelegationHost.
class DelegatingTraversal : public Traversal {
 public:
  // Holds one count of target for its whole life.
  DelegatingTraversal(DelegationHost* host, Traversal* target, const uft::Value& key);
  ~DelegatingTraversal() override;

  Traversal* target() const { return m_target; }
  const uft::Value& key() const { return m_key; }

  void retainHandle(uintptr_t handle) override;
  void releaseHandle(uintptr_t handle) override;
  DOM* getDocument() override;
  bool moveToRoot(Node& node) override;
  bool moveToParent(Node& node) override;
  bool moveToChild(Node& node, int index, bool elementsOnly) override;
  bool moveToSibling(Node& node, int offset, bool elementsOnly) override;
  int childCount(const Node& node, bool elementsOnly) override;
  intptr_t nextLinkTarget(const Node& node, int mask, intptr_t state, Node* target,
                          const uft::Value** configAddress) override;
  void endLinkTargets(const Node& node, int mask, intptr_t state) override;
  bool createNode(Node& out, int type, const uft::Value* init) override;
  bool cloneNode(Node& node, bool deep) override;
  bool importNode(Node& node, const Node& document, bool deep) override;
  void insertChild(const Node& parent, const Node& child, const Node* before) override;
  void removeNode(const Node& node) override;
  int nodeType(const Node& node) override;
  void nodeName(uft::Value* out, const Node& node) override;
  void textValue(uft::Value* out, const Node& node, int start, int end) override;
  bool textBytes(const Node& node, const char** data, size_t* length) override;
  void replaceText(const Node& node, int start, int end, const uft::Value& text) override;
  void lookupNamespaceURI(uft::Value* out, const Node& node, const uft::Value& prefix) override;
  void baseURL(uft::Value* out, const Node& node) override;
  intptr_t nextAttribute(const Node& node, int selector, intptr_t position, const uft::Value** name,
                         const uft::Value** value) override;
  void endAttributes(const Node& node, int selector, intptr_t position) override;
  void getAttribute(uft::Value* out, const Node& node, const uft::Value& name) override;
  void setAttribute(const Node& node, const uft::Value& name, const uft::Value& value) override;
  int changeFlags(const Node& node) override;
  void markChanged(const Node& node, int bits) override;
  intptr_t nextChangedAttribute(const Node& node, intptr_t position, uft::Value* name,
                                uft::Value* oldValue) override;
  void endChangedAttributes(const Node& node, intptr_t position) override;
  int nextTextChange(const Node& node, int index, TextChangeRecord* out) override;
  void endTextChanges(const Node& node, int index) override;
  int nextRemovedChild(const Node& node, int index, int out[2]) override;
  void endRemovedChildren(const Node& node, int index) override;
  // With a non-null key, a layer's node properties live in a Dict stored as
  // the target node's property under the key, apart from the target's own.
  void getNodeProperty(uft::Value* out, const Node& node, const uft::Value& key) override;
  void setNodeProperty(const Node& node, const uft::Value& key, const uft::Value& value) override;
  void getTraversalProperty(uft::Value* out, const uft::Value& key) override;
  void setTraversalProperty(const uft::Value& key, const uft::Value& value) override;
  // A "mdom::DelegatingDOMNodeRef" around the target's reference.
  void getReference(uft::Value* out, const Node& node, int kind) override;
  // Hands this traversal back to its host, which deletes it.
  void lastReferenceReleased() override;

  // Re-owns a node into the host under this traversal's key.
  virtual void adoptNode(Node& node);
  // Brings target, reached by following a link from source (a node of this
  // traversal) into another DOM, into the layer: by default under the host's
  // default key.
  virtual void adoptIntoMainView(Node& target, const Node& source);

 private:
  // After a forwarded move: adopts a node that the target assigned whole.
  bool readopt(Node& node, bool assigned);

  DelegationHost* m_host;   // not counted
  Traversal* m_target;      // counted
  uft::Value m_properties;  // Dict of traversal properties, null until set
  uft::Value m_key;
};

// Payload of "mdom::TraversalRef": names a delegating traversal without
// owning it (the cache entry a host keeps on the target traversal).
struct TraversalRef {
  DelegatingTraversal* traversal;

  [[nodiscard]] static uft::Value make(DelegatingTraversal* traversal);
  [[nodiscard]] static TraversalRef* fromValue(const uft::Value& value);
};

// Payload of "mdom::DelegatingDOMNodeRef": a node reference handed out by a
// delegating traversal. It answers "mdom::Node" with the target's node
// adopted into the host under its key, and "mdom::DOM" with the host, while
// the host lives.
struct DelegatingDOMNodeRef {
  uft::Value inner;  // the target traversal's reference
  uft::Value key;
  DelegationHost* host;        // not counted; null once the host is gone
  DelegatingDOMNodeRef* next;  // the host's list of handed-out references

  [[nodiscard]] static uft::Value make(const uft::Value& inner, const uft::Value& key,
                                       DelegationHost* host);
  // Pushes this record at the head of its host's list / takes it out.
  void link();
  void unlink();
};

// A document layer that shows the nodes of the tree beneath it through
// delegating traversals, one per (target traversal, key), made on demand and
// deleted when their last Node goes. Derived layers name their kind and
// answer interface queries.
class DelegationHost : public DOM {
 public:
  // A layer over a whole document.
  explicit DelegationHost(DOM* inner);
  // A layer that shows the tree below a node.
  explicit DelegationHost(const Node& held);
  ~DelegationHost() override;

  void registerElementClasses(const Node&, const ElementClassEntry*, int) override {}
  void setValueParser(uft::ValueParser*) override {}
  void getRootNode(Node* out) override;
  void getRootNodeFor(Node* out, const uft::Value* url) override;
  void setListener(MutationListener*, int) override {}
  void clearChanges() override;
  DOM* newDocument() override { return nullptr; }
  void setChangeObserver(ChangeObserver*) override {}

  // out receives n's handle with the target of n's delegating traversal.
  virtual void unwrapNode(Node* out, const Node& n);
  virtual void adoptNodeDefault(Node& node);
  // Re-owns node into this host under key (its handle stays).
  virtual void adoptNode(Node& node, const uft::Value& key);
  // A new delegating traversal for node's traversal and key, in a
  // TraversalRef Value.
  virtual void createDelegatingTraversal(uft::Value* out, const Node& node, const uft::Value& key);
  // Forgets and deletes a delegating traversal whose last Node went.
  virtual void traversalReleased(DelegatingTraversal* traversal);
  // The key of adoptNodeDefault: null unless a layer says otherwise.
  virtual void defaultKey(uft::Value* out) { *out = uft::Value(); }

  [[nodiscard]] int32_t liveTraversals() const { return m_live; }

 private:
  friend struct DelegatingDOMNodeRef;
  DOM* m_inner;
  Node m_held;
  DelegatingDOMNodeRef* m_refs = nullptr;
  int32_t m_live = 0;
};

}  // namespace mdom
