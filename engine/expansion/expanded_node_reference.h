#pragma once

// Durable names of nodes of the expanding layer. A view node is a handle on
// a view traversal, and views come and go; a reference keeps the node's
// reference one layer down and, for a node of a hosted view, the reference
// of the host, and resolves back into an equal view through the "mdom::Node"
// interface. While a reflow update loop runs, resolved references are kept
// in a small process-wide cache (one document is processed at a time; no
// reflow work may run on another thread while it is in use).

#include <cstdint>

#include "dom/node.h"
#include "foundation/value.h"

namespace xda {

class ExpanderDOM;
class ExpanderTraversal;

// Payload of "xda::ExpandedNodeReference". It answers "mdom::Reference::check"
// always, and "mdom::DOM" (the expanding layer) and "mdom::Node" when the
// DOM of innerReference carries a processor.
struct ExpandedNodeReference {
  uft::Value innerReference;  // the same node one layer down
  uft::Value hostReference;   // the view host's reference, or null for the main view
  uint32_t viewFlags = 0;     // not used to resolve
  void* weakSlot = nullptr;   // the WeakRef naming this reference, or null

  ExpandedNodeReference(const uft::Value& inner, const uft::Value& host)
      : innerReference(inner), hostReference(host) {}
  // A copy is not the reference its node's WeakRef names.
  ExpandedNodeReference(const ExpandedNodeReference& other)
      : innerReference(other.innerReference),
        hostReference(other.hostReference),
        viewFlags(other.viewFlags) {}
  ExpandedNodeReference& operator=(const ExpandedNodeReference&) = delete;
  // Clears the WeakRef's target first.
  ~ExpandedNodeReference();

  [[nodiscard]] static const uft::StructDescriptor* descriptor();
  [[nodiscard]] static ExpandedNodeReference* fromValue(const uft::Value& value);
  // The reference of node in view: the one already handed out while it
  // lives, else a new one, remembered on the node through a WeakRef.
  [[nodiscard]] static uft::Value make(ExpanderTraversal* view, const mdom::Node& node);
};

// The cache of resolved references: 256 entries by the low byte of the
// reference word's hash, in use while its depth is above 0.
class ExpandedNodeCache {
 public:
  static constexpr int kEntries = 256;

  static void raiseDepth();
  // At depth 0 the cache is emptied (clearIfDirty): no entry outlives the
  // loop that filled it, nor the documents of its nodes.
  static void lowerDepth();
  [[nodiscard]] static bool inUse();
  // Empties every entry when something was stored since the last clear.
  static void clearIfDirty();
  // The cached node of reference, or null when its entry holds another.
  [[nodiscard]] static const mdom::Node* find(const uft::Value& reference);
  // Stores (reference, node) in its entry unless it holds that reference.
  static void store(const uft::Value& reference, const mdom::Node& node, bool replace);
};

}  // namespace xda
