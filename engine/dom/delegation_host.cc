// The document side of delegating traversals: the host that makes them,
// caches them on their targets and deletes them, and the two struct types
// that travel with them.

#include "dom/delegating_traversal.h"

#include <new>

#include "foundation/struct_type.h"
#include "foundation/predefined_atoms.h"

namespace mdom {

namespace {

const uft::StructDescriptor* traversalRefDescriptor() {
  static const uft::StructDescriptor kDescriptor = [] {
    uft::StructDescriptor record;
    // Copying copies the pointer; destroying does nothing: not an owner.
    uft::StructDescriptor::init(&record, sizeof(TraversalRef), "mdom::TraversalRef",
                                uft::StructDescriptor::destroyNothing,
                                uft::StructDescriptor::copyBytes);
    record.toString = uft::StructTypeOps<TraversalRef>::typeName;
    return record;
  }();
  return &kDescriptor;
}

// Unlinks before the destructor runs, because the host's list holds bare pointers to payloads.
void destroyNodeRef(const uft::StructDescriptor*, void* payload) {
  auto* reference = static_cast<DelegatingDOMNodeRef*>(payload);
  reference->unlink();
  reference->~DelegatingDOMNodeRef();
}

// A copy joins the host's list too, so that the host's end clears it like
// the original.
void copyNodeRef(const uft::StructDescriptor*, void* destination, const void* source) {
  const auto* from = static_cast<const DelegatingDOMNodeRef*>(source);
  // The next pointer starts null because link gives the copy its own place; a source whose host is
  // gone yields a copy that is in no list.
  auto* copy = new (destination) DelegatingDOMNodeRef{from->inner, from->key, from->host, nullptr};
  copy->link();
}

bool queryNodeRef(const uft::StructDescriptor*, void* payload, const uft::Value& iface, void* out) {
  auto* reference = static_cast<DelegatingDOMNodeRef*>(payload);
  // Once the host has ended, the value answers for no interface.
  if (reference->host == nullptr) return false;
  switch (iface.atomIndex()) {
    case uft::atoms::k_mdom__DOM:
      if (out != nullptr) *static_cast<DOM**>(out) = reference->host;
      return true;
    case uft::atoms::k_mdom__Node: {
      Node node = Node::fromValue(reference->inner);
      // The inner node is adopted anew on each query, even when out is null, so a mere test can
      // create and cache a traversal.
      reference->host->adoptNode(node, reference->key);
      if (out != nullptr) *static_cast<Node*>(out) = node;
      return true;
    }
    default:
      return false;
  }
}

const uft::StructDescriptor* nodeRefDescriptor() {
  static const uft::StructDescriptor kDescriptor = [] {
    uft::StructDescriptor record;
    uft::StructDescriptor::init(&record, sizeof(DelegatingDOMNodeRef), "mdom::DelegatingDOMNodeRef",
                                destroyNodeRef, copyNodeRef);
    record.toString = uft::StructTypeOps<DelegatingDOMNodeRef>::typeName;
    record.query = queryNodeRef;
    return record;
  }();
  return &kDescriptor;
}

}  // namespace

uft::Value TraversalRef::make(DelegatingTraversal* traversal) {
  return uft::makeStruct<TraversalRef>(traversalRefDescriptor(), traversal);
}

TraversalRef* TraversalRef::fromValue(const uft::Value& value) {
  return uft::structPayload<TraversalRef>(value, traversalRefDescriptor());
}

uft::Value DelegatingDOMNodeRef::make(const uft::Value& inner, const uft::Value& key,
                                      DelegationHost* host) {
  uft::Value result;
  auto* reference =
      new (result.allocStruct(nodeRefDescriptor())) DelegatingDOMNodeRef{inner, key, host, nullptr};
  // Linked only after construction, since the list stores the payload's own address.
  reference->link();
  return result;
}

void DelegatingDOMNodeRef::link() {
  if (host == nullptr) return;
  next = host->m_refs;
  host->m_refs = this;
}

void DelegatingDOMNodeRef::unlink() {
  if (host == nullptr) return;
  // The slot is the pointer that leads to the current entry, so the head needs no special case:
  // with C, B, A listed, removing B writes A into C's next, and removing C writes B into m_refs.
  for (DelegatingDOMNodeRef** slot = &host->m_refs; *slot != nullptr; slot = &(*slot)->next) {
    if (*slot == this) {
      *slot = next;
      break;
    }
  }
  host = nullptr;
  next = nullptr;
}

DelegationHost::DelegationHost(DOM* inner) : DOM(inner->getContext()), m_inner(inner) {}

// The held node must have a traversal with a document, as both are dereferenced here.
DelegationHost::DelegationHost(const Node& held)
    : DOM(held.traversal()->getDocument()->getContext()),
      m_inner(held.traversal()->getDocument()),
      m_held(held) {}

DelegationHost::~DelegationHost() {
  // Values can outlive the host: with their host pointer null, a later unlink returns early
  // instead of walking a list that is gone.
  while (m_refs != nullptr) {
    DelegatingDOMNodeRef* reference = m_refs;
    m_refs = reference->next;
    reference->host = nullptr;
    reference->next = nullptr;
  }
  m_held.clear();
}

void DelegationHost::getRootNode(Node* out) {
  // A held node stands in for the document's root. After traversalReleased has dropped it, m_inner
  // is null too, and the result is a null node that adoptNode leaves alone.
  if (!m_held.isNull()) {
    *out = m_held;
  } else if (m_inner != nullptr) {
    m_inner->getRootNode(out);
  } else {
    out->clear();
  }
  adoptNodeDefault(*out);
}

void DelegationHost::getRootNodeFor(Node* out, const uft::Value* url) {
  if (m_inner == nullptr) {
    out->clear();
    return;
  }
  m_inner->getRootNodeFor(out, url);
  adoptNodeDefault(*out);
}

void DelegationHost::clearChanges() {
  if (m_inner != nullptr) m_inner->clearChanges();
}

void DelegationHost::unwrapNode(Node* out, const Node& n) {
  // Takes off one layer only: if the target is itself delegating, the node still belongs to that
  // inner layer. The handle is the same on both sides.
  auto* delegating = dynamic_cast<DelegatingTraversal*>(n.traversal());
  *out = Node(n.handle(), delegating != nullptr ? delegating->target() : n.traversal());
}

void DelegationHost::adoptNodeDefault(Node& node) {
  uft::Value key;
  defaultKey(&key);
  adoptNode(node, key);
}

void DelegationHost::adoptNode(Node& node, const uft::Value& key) {
  Traversal* traversal = node.traversal();
  if (traversal == nullptr) return;
  uft::Value cached;
  traversal->getTraversalProperty(&cached, key);
  // The first node of a target under a key misses and creates the traversal; later nodes with the
  // same target and key find it, so m_live rises once for them all. The lookup goes by key, not by
  // host.
  if (TraversalRef::fromValue(cached) == nullptr) {
    createDelegatingTraversal(&cached, node, key);
    traversal->setTraversalProperty(key, cached);
  }
  node = Node(node.handle(), TraversalRef::fromValue(cached)->traversal);
}

void DelegationHost::createDelegatingTraversal(uft::Value* out, const Node& node,
                                               const uft::Value& key) {
  *out = TraversalRef::make(new DelegatingTraversal(this, node.traversal(), key));
  ++m_live;
}

void DelegationHost::traversalReleased(DelegatingTraversal* traversal) {
  // The cached TraversalRef is a bare pointer, so it must leave the target before the delete, or
  // adoptNode would hand out a dead traversal.
  traversal->target()->setTraversalProperty(traversal->key(), uft::Value());
  // Going from 2 to 1 keeps everything; from 1 to 0 a host built on a held node lets go of it and
  // its document. A host built on a document keeps m_inner and can delegate again.
  if (--m_live == 0 && !m_held.isNull()) {
    m_held.clear();
    m_inner = nullptr;
  }
  delete traversal;
}

}  // namespace mdom
