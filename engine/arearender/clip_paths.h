#pragma once

#include "base/matrix.h"
#include "base/rect.h"
#include "dom/node.h"
#include "raster/clip_region.h"
#include "raster/paint_device.h"

namespace uft {
class Value;
}

namespace quorrin {
class TransientHeap;
}

namespace quorrin::imaging {
class Path;
class PixelStage;
}  // namespace quorrin::imaging

namespace mrend {

class PaintState;
class RenderPass;

// `region` ∩ the even-odd coverage of `path` under `matrix` over `bounds`.
// Raises the heap's and the imaging's errors.
[[nodiscard]] quorrin::imaging::ClipRegion clipRegionToPath(quorrin::TransientHeap& heap,
                                                            const quorrin::imaging::ClipRegion& region,
                                                            const quorrin::imaging::Path& path,
                                                            const quorrin::IntRect& bounds,
                                                            const quorrin::imaging::Matrix& matrix);

// The device region a clip-path element lets through for `element` (whose
// user space is the current state's), over `bounds`: the union of its
// shapes and text outlines, each narrowed by its own clip. A clip path met
// again inside its own evaluation clips nothing there. Raises the heap's and
// the imaging's errors.
[[nodiscard]] quorrin::imaging::ClipRegion clipRegionFor(RenderPass& pass, const mdom::Node& clipPath,
                                                         const mdom::Node& element, const quorrin::IntRect& bounds);

// The mask `mask` of the group layer of `state` over `layerBounds`; not
// found when the mask is declined (met again inside itself, or an empty
// box in object units). Raises the heap's and the imaging's errors.
[[nodiscard]] quorrin::imaging::LayerMask applyMask(RenderPass& pass, const PaintState& state, const mdom::Node& mask,
                                                    const quorrin::IntRect& layerBounds);

}  // namespace mrend
