/*
 * Brackets an object's construction: first a block and a clean-up marker, then the hand-over to
 * the heap's mark.
 */
#include "raster/tracked_alloc.h"

namespace quorrin::imaging {

void* allocTracked(TransientHeap& heap, size_t n) {
  void* block = heap.alloc(n);
  (void)heap.context().reserveCleanup(0);
  return block;
}

void handOffTracked(TransientHeap& heap) {
  heap.context().handOffCleanup(heap.currentMark().pendingCallbacks());
}

}  // namespace quorrin::imaging
