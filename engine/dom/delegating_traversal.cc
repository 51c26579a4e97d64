/*
 * Passes node operations on to a target traversal and has the host adopt the nodes that come back,
 * so a walk begun in a layer stays there. Reads and edits that yield no node go through untouched.
 * Node properties are either shared with the target or kept in a Dict of the layer's own,
 * depending on the key, while traversal properties stay in this object. The target is held by a
 * count from construction to destruction, and the host is told when the last reference goes.
 */
#include "dom/delegating_traversal.h"

#include "foundation/dict.h"

namespace mdom {

namespace {

// The value under key in properties; null when properties is not a Dict yet
// or lacks the key.
uft::Value propertyIn(const uft::Value& properties, const uft::Value& key) {
  const uft::Value* found =
      uft::Dict::isDict(properties) ? uft::Dict::find(properties, key) : nullptr;
  return found ? *found : uft::Value();
}

// Stores value under key in properties, a Dict; a null value removes the key.
void putProperty(uft::Value& properties, const uft::Value& key, const uft::Value& value) {
  // Reading a missing key already gives null, so removing the entry looks the same to readers and
  // keeps empty entries out of the Dict.
  if (value.isNull()) {
    uft::Dict::lookup(properties, key, uft::kLookupRemove);
  } else {
    *uft::Dict::lookup(properties, key, uft::kLookupFindOrInsert) = value;
  }
}

}  // namespace

DelegatingTraversal::DelegatingTraversal(DelegationHost* host, Traversal* target,
                                         const uft::Value& key)
    : m_host(host), m_target(target), m_key(key) {
  // The host is held without a count, so only the target is kept alive from here.
  m_target->addReference();
}

// The member is cleared before the count is dropped, because dropping it may end the target.
DelegatingTraversal::~DelegatingTraversal() {
  Traversal* target = m_target;
  m_target = nullptr;
  target->dropReference();
}

// The node is passed by reference and the forwarded call has finished before this body starts, so
// adoption sees the node as the target left it. On failure nothing is adopted and the caller gets
// the false unchanged.
bool DelegatingTraversal::readopt(Node& node, bool assigned) {
  if (assigned) adoptNode(node);
  return assigned;
}

// Handles belong to the target, so their counts are kept there and none is kept here.
void DelegatingTraversal::retainHandle(uintptr_t handle) { m_target->retainHandle(handle); }

void DelegatingTraversal::releaseHandle(uintptr_t handle) { m_target->releaseHandle(handle); }

// Answers with the layer, not the target's document, so code that goes from a node to its document
// does not drop out of the layer.
DOM* DelegatingTraversal::getDocument() { return m_host; }

// The root is the one the host shows, which need not be the target's: a host may present only the
// tree below some node. The incoming position plays no part, and the result is true in every case.
bool DelegatingTraversal::moveToRoot(Node& node) {
  Node root;
  m_host->getRootNode(&root);
  node = root;
  return true;
}

bool DelegatingTraversal::moveToParent(Node& node) {
  return readopt(node, m_target->moveToParent(node));
}

bool DelegatingTraversal::moveToChild(Node& node, int index, bool elementsOnly) {
  return readopt(node, m_target->moveToChild(node, index, elementsOnly));
}

bool DelegatingTraversal::moveToSibling(Node& node, int offset, bool elementsOnly) {
  return readopt(node, m_target->moveToSibling(node, offset, elementsOnly));
}

int DelegatingTraversal::childCount(const Node& node, bool elementsOnly) {
  return m_target->childCount(node, elementsOnly);
}

// A result of 0 ends the walk and leaves target unadopted; target may also be null when the caller
// wants no node. Otherwise the linked node is adopted under this traversal's key. The state is the
// target's own and must come back unchanged, in the next call or in endLinkTargets.
intptr_t DelegatingTraversal::nextLinkTarget(const Node& node, int mask, intptr_t state,
                                             Node* target, const uft::Value** configAddress) {
  intptr_t next = m_target->nextLinkTarget(node, mask, state, target, configAddress);
  if (next != 0 && target != nullptr) adoptNode(*target);
  return next;
}

void DelegatingTraversal::endLinkTargets(const Node& node, int mask, intptr_t state) {
  m_target->endLinkTargets(node, mask, state);
}

bool DelegatingTraversal::createNode(Node& out, int type, const uft::Value* init) {
  return readopt(out, m_target->createNode(out, type, init));
}

bool DelegatingTraversal::cloneNode(Node& node, bool deep) {
  return readopt(node, m_target->cloneNode(node, deep));
}

// Only the resulting node is adopted; document reaches the target exactly as given.
bool DelegatingTraversal::importNode(Node& node, const Node& document, bool deep) {
  return readopt(node, m_target->importNode(node, document, deep));
}

// The nodes need no conversion for their handles, which are already the target's; only their
// traversal half differs.
void DelegatingTraversal::insertChild(const Node& parent, const Node& child, const Node* before) {
  m_target->insertChild(parent, child, before);
}

void DelegatingTraversal::removeNode(const Node& node) { m_target->removeNode(node); }

int DelegatingTraversal::nodeType(const Node& node) { return m_target->nodeType(node); }

void DelegatingTraversal::nodeName(uft::Value* out, const Node& node) {
  m_target->nodeName(out, node);
}

void DelegatingTraversal::textValue(uft::Value* out, const Node& node, int start, int end) {
  m_target->textValue(out, node, start, end);
}

// The text is the target's as textValue gives it, so its bytes are too.
bool DelegatingTraversal::textBytes(const Node& node, const char** data, size_t* length) {
  return m_target->textBytes(node, data, length);
}

void DelegatingTraversal::replaceText(const Node& node, int start, int end,
                                      const uft::Value& text) {
  m_target->replaceText(node, start, end, text);
}

void DelegatingTraversal::lookupNamespaceURI(uft::Value* out, const Node& node,
                                             const uft::Value& prefix) {
  m_target->lookupNamespaceURI(out, node, prefix);
}

void DelegatingTraversal::baseURL(uft::Value* out, const Node& node) {
  m_target->baseURL(out, node);
}

// The position is the target's own token, handed through unread; the walks over changes below
// treat theirs the same way.
intptr_t DelegatingTraversal::nextAttribute(const Node& node, int selector, intptr_t position,
                                            const uft::Value** name, const uft::Value** value) {
  return m_target->nextAttribute(node, selector, position, name, value);
}

void DelegatingTraversal::endAttributes(const Node& node, int selector, intptr_t position) {
  m_target->endAttributes(node, selector, position);
}

void DelegatingTraversal::getAttribute(uft::Value* out, const Node& node, const uft::Value& name) {
  m_target->getAttribute(out, node, name);
}

void DelegatingTraversal::setAttribute(const Node& node, const uft::Value& name,
                                       const uft::Value& value) {
  m_target->setAttribute(node, name, value);
}

int DelegatingTraversal::changeFlags(const Node& node) { return m_target->changeFlags(node); }

void DelegatingTraversal::markChanged(const Node& node, int bits) {
  m_target->markChanged(node, bits);
}

intptr_t DelegatingTraversal::nextChangedAttribute(const Node& node, intptr_t position,
                                                   uft::Value* name, uft::Value* oldValue) {
  return m_target->nextChangedAttribute(node, position, name, oldValue);
}

void DelegatingTraversal::endChangedAttributes(const Node& node, intptr_t position) {
  m_target->endChangedAttributes(node, position);
}

int DelegatingTraversal::nextTextChange(const Node& node, int index, TextChangeRecord* out) {
  return m_target->nextTextChange(node, index, out);
}

void DelegatingTraversal::endTextChanges(const Node& node, int index) {
  m_target->endTextChanges(node, index);
}

int DelegatingTraversal::nextRemovedChild(const Node& node, int index, int out[2]) {
  return m_target->nextRemovedChild(node, index, out);
}

void DelegatingTraversal::endRemovedChildren(const Node& node, int index) {
  m_target->endRemovedChildren(node, index);
}

void DelegatingTraversal::getNodeProperty(uft::Value* out, const Node& node,
                                          const uft::Value& key) {
  // Without a key the layer has no store of its own, so reads and writes meet the target's
  // properties directly.
  if (m_key.isNull()) {
    m_target->getNodeProperty(out, node, key);
    return;
  }
  // Two steps: with layer key K and property P, the target is asked for K, and P is then looked up
  // in the Dict found there. A node with no such Dict yet gives null.
  uft::Value layer;
  m_target->getNodeProperty(&layer, node, m_key);
  *out = propertyIn(layer, key);
}

void DelegatingTraversal::setNodeProperty(const Node& node, const uft::Value& key,
                                          const uft::Value& value) {
  if (m_key.isNull()) {
    m_target->setNodeProperty(node, key, value);
    return;
  }
  uft::Value layer;
  m_target->getNodeProperty(&layer, node, m_key);
  if (!uft::Dict::isDict(layer)) {
    // Removing from a store that does not exist is already done; going on would leave an empty
    // Dict on the node.
    if (value.isNull()) return;
    layer = uft::Dict::create(1);
    // The Dict is attached while still empty and filled below.
    m_target->setNodeProperty(node, m_key, layer);
  }
  // The Dict is not stored again after the change, so this relies on layer and the node's property
  // sharing one Dict. Removing the last key leaves the empty Dict in place.
  putProperty(layer, key, value);
}

void DelegatingTraversal::getTraversalProperty(uft::Value* out, const uft::Value& key) {
  *out = propertyIn(m_properties, key);
}

// Kept in this object and not passed to the target, so two layers over one target do not see each
// other's values, and the values go when this traversal is deleted. The Dict is made on the first
// non-null value.
void DelegatingTraversal::setTraversalProperty(const uft::Value& key, const uft::Value& value) {
  if (!uft::Dict::isDict(m_properties)) {
    if (value.isNull()) return;
    m_properties = uft::Dict::create(1);
  }
  putProperty(m_properties, key, value);
}

// The target makes the real reference, and kind matters only to it. The wrapper adds the key and
// host, which it needs to adopt the node again when the reference is resolved.
void DelegatingTraversal::getReference(uft::Value* out, const Node& node, int kind) {
  uft::Value inner;
  m_target->getReference(&inner, node, kind);
  *out = DelegatingDOMNodeRef::make(inner, m_key, m_host);
}

// The host deletes this object during the call, so no member may be touched after it.
void DelegatingTraversal::lastReferenceReleased() { m_host->traversalReleased(this); }

// Moves, new nodes and link targets all pass through here, so an override changes how each of them
// enters the layer.
void DelegatingTraversal::adoptNode(Node& node) { m_host->adoptNode(node, m_key); }

// Uses the host's default key, not this traversal's: a node reached from a traversal under key K
// does not inherit K. The source is there for overrides and is ignored here.
void DelegatingTraversal::adoptIntoMainView(Node& target, const Node&) {
  m_host->adoptNodeDefault(target);
}

}  // namespace mdom
