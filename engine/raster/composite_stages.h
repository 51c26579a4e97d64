#pragma once

#include "raster/span_operations.h"
#include "raster/two_input_stage.h"

namespace quorrin {
class TransientHeap;
}

namespace quorrin::imaging {

// A span operation as a two-input kernel: A the backdrop, B the source, the
// mask (when the operation reads one) the source's alpha.
template <SpanKind kKind>
void spanKernel(const KernelSpan& span, int32_t x, int32_t xEnd) {
  const RowCursor* mask = kKind == SpanKind::kMultiplyByMask ? span.source.alpha : nullptr;
  SpanOperation(kKind, SpanWorker{span.backdrop, span.source, span.out, mask, 255, 0, nullptr}, 0).run(x, xEnd);
}

// The stages compositeLayer chains. Each is a TwoInputStage writing into
// `planes` (a plane set from makePlaneSet), built in `heap`. Colour is
// premultiplied; shape and alpha composite by union.

// The layer over the backdrop: colour over the backdrop, shape and alpha by
// union. The combine stage of a group's content over its initial backdrop,
// and the plain composite of a source onto the destination planes.
[[nodiscard]] PixelStage& makeCombineStage(TransientHeap& heap, const PlaneTriple& planes,
                                           PixelStage& backdrop, PixelStage& layer);

// The combine stage with the layer's weight scaled by the constant `weight`
// (0..1) in single precision, for a constant alpha finer than a byte: the
// layer's colour plus the backdrop's weakened by the weighted alpha, shape
// and alpha by union with the weighted ones, each rounded once.
[[nodiscard]] PixelStage& makeWeightedCombineStage(TransientHeap& heap, const PlaneTriple& planes, PixelStage& backdrop,
                                                   PixelStage& layer, float weight);

// The layer's colour over the backdrop's colour; shape and alpha the layer's.
[[nodiscard]] PixelStage& makeOverStage(TransientHeap& heap, const PlaneTriple& planes,
                                        PixelStage& backdrop, PixelStage& layer);

// The stage's samples, every group, scaled by the alpha of `mask` (a coverage
// or a mask source).
[[nodiscard]] PixelStage& makeMaskStage(TransientHeap& heap, const PlaneTriple& planes, PixelStage& stage,
                                        PixelStage& mask);

// Takes the contribution of the backdrop out of a result that was composited
// over it: with α the result's alpha (the alpha of what was composited, as
// the group alone), c = cn − c0·(1 − α), limited to 0..α: the result
// composited over the backdrop again gives cn back. Shape and alpha are the
// stage's.
[[nodiscard]] PixelStage& makeBackdropRemovalStage(TransientHeap& heap, const PlaneTriple& planes,
                                                   PixelStage& backdrop, PixelStage& stage);

// The knockout composite onto the destination planes: the stage replaces the
// destination in proportion to its shape f (alpha and colour: the stage's
// plus the destination's weakened by 1 − f); shape by union.
[[nodiscard]] PixelStage& makeKnockoutStage(TransientHeap& heap, const PlaneTriple& planes,
                                            PixelStage& destination, PixelStage& stage);

}  // namespace quorrin::imaging
