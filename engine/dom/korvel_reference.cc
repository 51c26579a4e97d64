/*
 * Implements a Value that points at one node of a traversal and answers queries for the document
 * or the node while its traversal pointer is set. make wraps the handle and traversal in a payload
 * tagged with one shared descriptor, and fromValue reads the payload back through that same
 * descriptor. The descriptor's callbacks destroy, copy, name and query the payload. A payload with
 * a slot other than -1 hands that slot back to its traversal in release, after which it answers
 * only the reference check.
 */
#include "dom/korvel_reference.h"

#include "dom/dom.h"
#include "dom/korvel_traversal.h"
#include "dom/node.h"
#include "foundation/struct_type.h"
#include "foundation/predefined_atoms.h"
#include "foundation/string.h"
#include "foundation/struct_descriptor.h"

namespace mdom {

namespace {

void destroyReference(const uft::StructDescriptor*, void* payload) {
  static_cast<KorvelNodeReference*>(payload)->release();
}

// A copy designates the same node but owns no table slot: only the Value
// that getReference cached is registered.
void copyReference(const uft::StructDescriptor*, void* destination, const void* source) {
  const auto* from = static_cast<const KorvelNodeReference*>(source);
  *static_cast<KorvelNodeReference*>(destination) =
      KorvelNodeReference{from->weak, -1, from->handle, from->traversal};
}

uft::Value referenceTypeName(const uft::StructDescriptor* descriptor, void*) {
  return uft::String::fromCString(descriptor->typeName);
}

bool queryReference(const uft::StructDescriptor*, void* payload, const uft::Value& iface,
                    void* out) {
  auto* reference = static_cast<KorvelNodeReference*>(payload);
  uft::AtomIndex id = iface.atomIndex();
  // Tested before the traversal, so that a cleared reference still identifies itself as one.
  if (id == uft::atoms::k_mdom__Reference__check) return true;
  if (reference->traversal == nullptr) return false;
  if (id == uft::atoms::k_mdom__DOM) {
    // out may be null: the caller then only learns that the interface is supported.
    if (out != nullptr) *static_cast<DOM**>(out) = reference->traversal->getDocument();
    return true;
  }
  if (id == uft::atoms::k_mdom__Node) {
    if (out != nullptr) *static_cast<Node*>(out) = Node(reference->handle, reference->traversal);
    return true;
  }
  return false;
}

const uft::StructDescriptor* referenceDescriptor() {
  // Built once, on first use, and kept at one address, which make and fromValue both pass as the
  // type's identity.
  static const uft::StructDescriptor kDescriptor = [] {
    uft::StructDescriptor record;
    uft::StructDescriptor::init(&record, sizeof(KorvelNodeReference), "KRNodeReference",
                                destroyReference, copyReference);
    record.toString = referenceTypeName;
    record.query = queryReference;
    return record;
  }();
  return &kDescriptor;
}

}  // namespace

uft::Value KorvelNodeReference::make(bool weak, uint32_t handle, KorvelTraversal* traversal) {
  return uft::makeStruct<KorvelNodeReference>(referenceDescriptor(), static_cast<uint8_t>(weak ? 1 : 0),
                                         -1, handle, traversal);
}

KorvelNodeReference* KorvelNodeReference::fromValue(const uft::Value& value) {
  return uft::structPayload<KorvelNodeReference>(value, referenceDescriptor());
}

void KorvelNodeReference::release() {
  // The slot goes back while traversal is still set. The fields are cleared afterwards, so a
  // second release finds slot -1 and does not call the traversal again.
  if (slot != -1 && traversal != nullptr) traversal->releaseReferenceSlot(slot);
  slot = -1;
  handle = 0;
  traversal = nullptr;
}

const uft::Value& KorvelNodeReference::strongKey() {
  static const uft::Value kKey = uft::String::fromCString("KRNodeReference::s_strongRefKey");
  return kKey;
}

const uft::Value& KorvelNodeReference::weakKey() {
  static const uft::Value kKey = uft::String::fromCString("KRNodeReference::s_weakRefKey");
  return kKey;
}

}  // namespace mdom
