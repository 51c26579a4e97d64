/*
 * Puts nodes held in transient memory on the thread context's chain, where unwinding clears them,
 * and supplies shared constant paints and an empty holder.
 */
#include "raster/paint/node_holder.h"

#include <new>

#include "raster/tracked_alloc.h"
#include "runtime/app_context.h"
#include "runtime/thread_context.h"
#include "runtime/transient_heap.h"

namespace quorrin::imaging {

void NodeHolder::unwind() { releaseNodeHolder(*this); }

void releaseNodeHolder(NodeHolder& holder) {
  holder.m_node.clear();
  holder.unlink();
}

NodeHolder& holdNode(TransientHeap& heap, const mdom::Node& node) {
  void* place = allocTracked(heap, sizeof(NodeHolder));
  auto* holder = new (place) NodeHolder(node);
  // The holder is fully constructed before it joins the chain, since unwind() clears its node.
  heap.context().threadContext().chain().push(*holder);
  handOffTracked(heap);
  return *holder;
}

namespace {

constexpr float kWhite[3] = {1.0f, 1.0f, 1.0f};
constexpr float kBlack[3] = {0.0f, 0.0f, 0.0f};

}  // namespace

const DocumentPaint& whitePaint() {
  static const DocumentPaint paint{kWhite, 3, mdom::Node()};
  return paint;
}

const DocumentPaint& blackPaint() {
  static const DocumentPaint paint{kBlack, 3, mdom::Node()};
  return paint;
}

const NodeHolder& emptyNodeHolder() {
  // Built once, on first call, and never pushed on the chain here; being const, it cannot be
  // passed to releaseNodeHolder.
  static const NodeHolder holder;
  return holder;
}

}  // namespace quorrin::imaging
