/*
 * Keeps the counts behind a Node in step with its two fields: while it carries a traversal, it
 * holds one retain of its handle there and one count of the traversal. Copies go through hold,
 * destruction and clear through drop, and the move constructor hands both claims over without
 * touching a count. The last count dropped calls lastReferenceReleased.
 */
#include "dom/node.h"

#include <utility>

#include "dom/dom_internal.h"
#include "dom/traversal.h"
#include "dom/xpath/context.h"
#include "foundation/value.h"

namespace mdom {

namespace {

void retain(uintptr_t handle, Traversal* traversal) {
  if (traversal->countsHandles()) traversal->retainHandle(handle);
}

void release(uintptr_t handle, Traversal* traversal) {
  if (traversal->countsHandles()) traversal->releaseHandle(handle);
}

void hold(uintptr_t handle, Traversal* traversal) {
  if (traversal == nullptr) return;
  retain(handle, traversal);
  traversal->addReference();
}

void drop(uintptr_t handle, Traversal* traversal) {
  if (traversal == nullptr) return;
  // The handle goes first: dropping the count may run lastReferenceReleased, after which the
  // traversal need not exist.
  release(handle, traversal);
  traversal->dropReference();
}

}  // namespace

Node::Node(uintptr_t handle, Traversal* traversal) : m_handle(handle), m_traversal(traversal) {
  hold(m_handle, m_traversal);
}

Node::Node(const Node& other) : m_handle(other.m_handle), m_traversal(other.m_traversal) {
  hold(m_handle, m_traversal);
}

Node::Node(Node&& other) noexcept : m_handle(other.m_handle), m_traversal(other.m_traversal) {
  other.m_handle = 0;
  other.m_traversal = nullptr;
}

Node::~Node() { drop(m_handle, m_traversal); }

Node& Node::operator=(const Node& other) {
  Traversal* newTraversal = other.m_traversal;
  uintptr_t newHandle = other.m_handle;
  // Retaining before releasing keeps a handle that both Nodes share from reaching zero in between.
  if (newTraversal != nullptr) retain(newHandle, newTraversal);
  if (m_traversal != nullptr) release(m_handle, m_traversal);
  // The new traversal's count rises before the old one's drops, so that
  // assigning a Node of the same traversal never reaches zero on the way.
  if (newTraversal != nullptr) newTraversal->addReference();
  Traversal* oldTraversal = m_traversal;
  m_handle = newHandle;
  m_traversal = newTraversal;
  if (oldTraversal != nullptr) oldTraversal->dropReference();
  return *this;
}

Node& Node::operator=(Node&& other) noexcept {
  if (this != &other) {
    // old takes the previous pair and drops it at the end of this block, when this Node already
    // holds its new value.
    Node old(std::move(*this));
    m_handle = other.m_handle;
    m_traversal = other.m_traversal;
    other.m_handle = 0;
    other.m_traversal = nullptr;
  }
  return *this;
}

void Node::setHandle(uintptr_t handle) {
  if (m_traversal != nullptr) {
    // The same order protects a handle replaced by itself; without a traversal the word is stored
    // uncounted.
    retain(handle, m_traversal);
    release(m_handle, m_traversal);
  }
  m_handle = handle;
}

void Node::clear() {
  uintptr_t handle = m_handle;
  Traversal* traversal = m_traversal;
  // Emptied before the drop, so that code run by lastReferenceReleased finds this Node already
  // null.
  m_handle = 0;
  m_traversal = nullptr;
  drop(handle, traversal);
}

Node Node::fromValue(const uft::Value& value) {
  static const uft::Value kNodeAtom = makeAtom("mdom::Node");
  Node node;
  if (value.isBlock()) value.query(kNodeAtom, &node);
  return node;
}

namespace {

// The traversal of the context's node, held for the duration of a call.
Node heldContextNode(xpath::Context* context) {
  return context != nullptr ? Node(0, context->node().traversal()) : Node();
}

}  // namespace

bool Node::nextValueNode(Node* current, const uft::Value& value, xpath::Context* context) {
  // Keeps the traversal counted even if current moves off it; handle 0 is enough for that.
  Node held = heldContextNode(context);
  return held.traversal() != nullptr && held.traversal()->nextValueNode(value, context, current);
}

void Node::endValueNodes(const uft::Value& value, xpath::Context* context) {
  Node held = heldContextNode(context);
  if (held.traversal() != nullptr) held.traversal()->endValueNodes(value, context);
}

void Traversal::dropReference() {
  if (--m_referenceCount == 0) lastReferenceReleased();
}

Traversal::~Traversal() = default;

}  // namespace mdom
