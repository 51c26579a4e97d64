#pragma once

#include <cstdint>

#include "raster/raster_view.h"

namespace quorrin {
class TransientHeap;
}

namespace quorrin::imaging {

// How a run of a stage's output triple reaches the destination triple.
enum class TransferKind {
  kNothing,     // the output is the destination itself
  kFullConst,   // alpha 255, colour the constant byte
  kFullCopy,    // alpha 255, colour copied
  kCopyCopy,    // alpha and colour copied
  kClearCopy,   // alpha 0, colour copied
  kClearConst,  // alpha 0, colour the constant byte
  kAllPlanes,   // every group, every sample, any layout
};

// Moves the run x0 .. x1-1 of a source triple into a destination triple at the
// same columns. Built once per output triple of a pipeline's last stage.
class PlaneTransfer {
 public:
  PlaneTransfer(const CursorTriple& destination, const CursorTriple& source)
      : m_destination(destination), m_source(source) {}
  virtual ~PlaneTransfer() = default;
  virtual void apply(int32_t x0, int32_t x1) = 0;

 protected:
  CursorTriple m_destination;
  CursorTriple m_source;
};

// The transfer for `source` into `destination`, the first match in this order:
// the same planes: nothing; no destination shape with packed alpha and colour:
// full + constant, full + copy, copy + copy; a gray-alpha destination fed zero
// shape and alpha: clear + copy or clear + constant; else all planes.
[[nodiscard]] TransferKind chooseTransferKind(const CursorTriple& destination,
                                              const CursorTriple& source);
// A transfer of that kind from `heap`.
[[nodiscard]] PlaneTransfer* makePlaneTransfer(TransientHeap& heap, TransferKind kind,
                                               const CursorTriple& destination,
                                               const CursorTriple& source);

}  // namespace quorrin::imaging
