#pragma once

#include "base/matrix.h"
#include "base/rect.h"
#include "dom/node.h"

namespace uft {
class Value;
}

namespace quorrin {
class TransientHeap;
}

namespace quorrin::imaging {
class ClipRegion;
class Path;
class PixelStage;
}

namespace mrend {

class PaintState;
class RenderPass;

// The region of `existing` narrowed (intersect) or widened (union) by the
// pixels a coverage stage covers at all; in the heap. Raises what the stage
// and the heap raise.
[[nodiscard]] const quorrin::imaging::ClipRegion& combineRegion(quorrin::TransientHeap& heap, bool intersect,
                                                                quorrin::imaging::PixelStage& coverage,
                                                                const quorrin::imaging::ClipRegion& existing);

// `region` ∩ the even-odd coverage of `path` under `matrix` over `bounds`.
[[nodiscard]] const quorrin::imaging::ClipRegion& clipRegionToPath(quorrin::TransientHeap& heap,
                                                                   const quorrin::imaging::ClipRegion& region,
                                                                   const quorrin::imaging::Path& path,
                                                                   const quorrin::IntRect& bounds,
                                                                   const quorrin::imaging::Matrix& matrix);

// The device region a clip-path element lets through for `element` (whose
// user space is the current state's), over `bounds`: the union of its
// shapes and text outlines, each narrowed by its own clip. A clip path met
// again inside its own evaluation clips nothing there. Raises the heap's and
// the imaging's errors.
[[nodiscard]] const quorrin::imaging::ClipRegion& clipRegionFor(RenderPass& pass, const mdom::Node& clipPath,
                                                                const mdom::Node& element,
                                                                const quorrin::IntRect& bounds);

// The coverage and alpha with which the group layer of `state` is
// composited under its mask `mask` over `layerBounds`; false when the mask
// is declined (met again inside itself, or an empty box in object units).
bool applyMask(RenderPass& pass, const PaintState& state, const mdom::Node& mask,
               const quorrin::IntRect& layerBounds, quorrin::imaging::PixelStage*& coverage,
               quorrin::imaging::PixelStage*& alpha);

}  // namespace mrend
