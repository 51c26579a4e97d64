/*
 * Gives nodes of an expanded view references that can be resolved again later, each a pair of the
 * node one layer down and the host of its view. make reuses the reference a view node already has;
 * resolveReference goes the other way and rebuilds the views from the outermost host inward. Node
 * queries may be answered from a cache that works between raiseDepth and the matching lowerDepth;
 * outside, find misses and store does nothing.
 */
#include "expansion/expanded_node_reference.h"

#include <array>

#include "dom/dom.h"
#include "dom/traversal.h"
#include "expansion/document_processor.h"
#include "expansion/expander_dom.h"
#include "expansion/processor_attachment.h"
#include "foundation/hash.h"
#include "foundation/predefined_atoms.h"
#include "foundation/reference.h"
#include "foundation/struct_type.h"

namespace xda {
namespace {

// The node property of a view node that holds the WeakRef of its reference.
const uft::Value& referenceSlotKey() {
  static const uft::Value key = uft::Token::create();
  return key;
}

// The node property of a host node that holds the key of the views it hosts.
const uft::Value& hostKeyProperty() {
  static const uft::Value key = uft::Token::create();
  return key;
}

// The expanding layer of the processor attached to the DOM of a reference
// one layer down, or null.
ExpanderDOM* layerOf(const ExpandedNodeReference& reference) {
  mdom::DOM* inner = nullptr;
  if (!reference.innerReference.query(uft::predefinedAtom(uft::atoms::k_mdom__DOM), &inner)) {
    return nullptr;
  }
  Processor* processor = resourceContextOf(inner);
  return processor != nullptr ? processor->expanderDOM() : nullptr;
}

bool queryReference(const uft::StructDescriptor*, void* payload, const uft::Value& iface,
                    void* out) {
  auto* reference = static_cast<ExpandedNodeReference*>(payload);
  switch (iface.atomIndex()) {
    case uft::atoms::k_mdom__Reference__check:
      return true;
    case uft::atoms::k_mdom__DOM: {
      ExpanderDOM* layer = layerOf(*reference);
      // out must point to a mdom::DOM pointer; a null out just asks whether the interface is
      // there.
      if (layer != nullptr && out != nullptr) *static_cast<mdom::DOM**>(out) = layer;
      return layer != nullptr;
    }
    case uft::atoms::k_mdom__Node: {
      ExpanderDOM* layer = layerOf(*reference);
      if (layer == nullptr) return false;
      uft::Value self = uft::Value::fromPayload(payload);
      mdom::Node node;
      if (const mdom::Node* cached = ExpandedNodeCache::find(self)) {
        // Copied, because cached points into a slot that a later store may overwrite.
        node = *cached;
      } else {
        node = layer->resolveReference(self);
        ExpandedNodeCache::store(self, node, true);
      }
      if (out != nullptr) *static_cast<mdom::Node*>(out) = std::move(node);
      // True says that a layer was found; the node may still be null when the reference does not
      // resolve.
      return true;
    }
    default:
      return false;
  }
}

void** weakSlotOf(const uft::StructDescriptor*, void* payload) {
  return &static_cast<ExpandedNodeReference*>(payload)->weakSlot;
}

struct CacheEntry {
  uft::Value key;
  mdom::Node node;
};

struct CacheState {
  std::array<CacheEntry, ExpandedNodeCache::kEntries> entries;
  int32_t depth = 0;
  bool dirty = false;
};

// Released with the library's statics, entries and all.
CacheState& cache() {
  static CacheState state;
  return state;
}

CacheEntry& entryOf(const uft::Value& reference) {
  uint32_t hash = uft::hashWord(static_cast<uint32_t>(reference.word()));
  // The low eight bits pick the slot, so entries needs at least 256. Hashes 0x1234 and 0x5634 both
  // land in slot 0x34 (52), where the later store evicts the earlier; find therefore compares the
  // whole key.
  return cache().entries[hash & 0xff];
}

}  // namespace

// Without this, the WeakRef left on the view node would still lead to the freed payload when make
// resolves it.
ExpandedNodeReference::~ExpandedNodeReference() { uft::WeakRef::clearTarget(&weakSlot); }

const uft::StructDescriptor* ExpandedNodeReference::descriptor() {
  static const uft::StructDescriptor kDescriptor = [] {
    uft::StructDescriptor record =
        uft::StructTypeOps<ExpandedNodeReference>::make("xda::ExpandedNodeReference");
    record.query = queryReference;
    record.weakSlot = weakSlotOf;
    return record;
  }();
  return &kDescriptor;
}

ExpandedNodeReference* ExpandedNodeReference::fromValue(const uft::Value& value) {
  return uft::structPayload<ExpandedNodeReference>(value, descriptor());
}

uft::Value ExpandedNodeReference::make(ExpanderTraversal* view, const mdom::Node& node) {
  uft::Value slot;
  view->getNodeProperty(&slot, node, referenceSlotKey());
  uft::Value reference = slot.isNull() ? slot : slot.resolve();
  // Fails for an empty slot and for a WeakRef whose reference is gone; in both cases a new
  // reference is made below.
  if (fromValue(reference) != nullptr) {
    ExpandedNodeCache::store(reference, node, false);
    return reference;
  }
  uft::Value host;
  // A view without a host leaves the host reference null, which is what ends the recursion in
  // resolveReference.
  if (!view->host().isNull()) {
    view->host().traversal()->getReference(&host, view->host(), mdom::kWeakReference);
  }
  uft::Value inner;
  view->target()->getReference(&inner, mdom::Node(node.handle(), view->target()),
                               mdom::kWeakReference);
  reference = uft::makeStruct<ExpandedNodeReference>(descriptor(), inner, host);
  // Held weakly, so that the node does not keep its own reference alive.
  view->setNodeProperty(node, referenceSlotKey(), uft::WeakRef::get(reference));
  ExpandedNodeCache::store(reference, node, true);
  return reference;
}

mdom::Node ExpanderDOM::resolveReference(const uft::Value& reference) {
  const ExpandedNodeReference* payload = ExpandedNodeReference::fromValue(reference);
  if (payload == nullptr) return mdom::Node();
  mdom::Node inner = mdom::Node::fromValue(payload->innerReference);
  if (inner.isNull()) return mdom::Node();
  if (payload->hostReference.isNull()) {
    wrapIntoView(inner, uft::Value(), mdom::Node());
    return inner;
  }
  // The host comes first, as wrapping needs it. For a node in a view hosted by A, with A in a view
  // that has no host, this call wraps A with a null key and the code below then wraps inner with
  // A's key.
  mdom::Node host = resolveReference(payload->hostReference);
  if (host.isNull()) return host;
  uft::Value key;
  host.traversal()->getNodeProperty(&key, host, hostKeyProperty());
  // The key stays on the host, so later resolutions hand wrapIntoView the same key instead of a
  // fresh one each time.
  if (key.isNull()) {
    key = uft::Token::create();
    host.traversal()->setNodeProperty(host, hostKeyProperty(), key);
  }
  wrapIntoView(inner, key, host);
  return inner;
}

void ExpandedNodeCache::raiseDepth() { ++cache().depth; }

void ExpandedNodeCache::lowerDepth() {
  // Raise, raise, lower leaves depth 1 and the entries in place; the second lower reaches 0 and
  // clears them. A lower at 0 does nothing, so depth cannot go negative.
  if (cache().depth > 0 && --cache().depth == 0) clearIfDirty();
}

bool ExpandedNodeCache::inUse() { return cache().depth > 0; }

void ExpandedNodeCache::clearIfDirty() {
  CacheState& state = cache();
  if (!state.dirty) return;
  for (CacheEntry& entry : state.entries) {
    entry.key.release();
    entry.node.clear();
  }
  state.dirty = false;
}

const mdom::Node* ExpandedNodeCache::find(const uft::Value& reference) {
  if (!inUse()) return nullptr;
  const CacheEntry& entry = entryOf(reference);
  return entry.key == reference ? &entry.node : nullptr;
}

void ExpandedNodeCache::store(const uft::Value& reference, const mdom::Node& node, bool replace) {
  if (!inUse()) return;
  CacheEntry& entry = entryOf(reference);
  // Without replace, an entry for the same reference stays as it is; one for another reference is
  // overwritten either way.
  if (!replace && entry.key == reference) return;
  entry.key = reference;
  entry.node = node;
  cache().dirty = true;
}

}  // namespace xda
