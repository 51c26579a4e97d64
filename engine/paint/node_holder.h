#pragma once

#include <cstdint>

#include <new>
#include <utility>

#include "dom/node.h"
#include "raster/tracked_alloc.h"
#include "runtime/app_context.h"
#include "runtime/thread_context.h"
#include "runtime/transient_heap.h"
#include "runtime/unwindable.h"

namespace quorrin::imaging {

// A clean-up record that keeps a document node (and so its document) alive
// until it runs: when the heap mark it was handed to is restored, or when an
// error unwinds past it. Running it releases the node and unlinks the record.
class NodeHolder : public Unwindable {
 public:
  NodeHolder() = default;
  explicit NodeHolder(const mdom::Node& node) : m_node(node) {}

  [[nodiscard]] const mdom::Node& node() const { return m_node; }
  void unwind() override;

 private:
  friend void releaseNodeHolder(NodeHolder& holder);
  mdom::Node m_node;
};

// Releases the holder's node (a holder without a document only unlinks) and
// takes the record off its clean-up list. Releasing the last node of a
// document lets the document go (the traversal's last-reference hook).
void releaseNodeHolder(NodeHolder& holder);

// A holder (a NodeHolder or a class derived from it) built in `heap` and
// handed to the heap's current mark: its node is released when the mark is
// restored. Raises the heap's errors.
template <typename Holder, typename... Args>
Holder& newNodeHolder(TransientHeap& heap, Args&&... args) {
  void* place = allocTracked(heap, sizeof(Holder));
  auto* holder = new (place) Holder(std::forward<Args>(args)...);
  heap.context().threadContext().chain().push(*holder);
  handOffTracked(heap);
  return *holder;
}

// A holder of `node` in `heap` (see newNodeHolder).
inline NodeHolder& holdNode(TransientHeap& heap, const mdom::Node& node) {
  return newNodeHolder<NodeHolder>(heap, node);
}

// A paint as the renderer hands it over: a colour of three components, and
// the paint-server element when the paint refers to one (null node for a
// solid colour).
struct DocumentPaint {
  const float* colour = nullptr;
  int32_t componentCount = 3;
  mdom::Node server;
};

// The shared solid paints (white, black) and a holder of no node; made on
// first use and only read afterwards.
[[nodiscard]] const DocumentPaint& whitePaint();
[[nodiscard]] const DocumentPaint& blackPaint();
[[nodiscard]] const NodeHolder& emptyNodeHolder();

}  // namespace quorrin::imaging
