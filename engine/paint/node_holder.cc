/*
 * Releases held nodes, through one path for both unwinding and direct calls, and supplies the
 * shared solid paints and the empty holder.
 */
#include "paint/node_holder.h"

namespace quorrin::imaging {

void NodeHolder::unwind() { releaseNodeHolder(*this); }

void releaseNodeHolder(NodeHolder& holder) {
  holder.m_node.clear();
  holder.unlink();
}

namespace {

// The shared paints keep pointers to these arrays, so they need static storage.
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
  static const NodeHolder holder;
  return holder;
}

}  // namespace quorrin::imaging
