#include "raster/composite_stages.h"

#include <new>

#include "runtime/transient_heap.h"

namespace quorrin::imaging {

namespace {

using bytemath::over;

PixelStage& makeStage(TransientHeap& heap, const PlaneTriple& planes, PixelStage& backdrop, PixelStage& source,
                      SpanKernel kernel) {
  return *new (heap.alloc(sizeof(TwoInputStage))) TwoInputStage(heap, planes, backdrop, source, kernel);
}

// Colour: source over backdrop by the source's alpha; shape and alpha: the
// source's.
void overKernel(const KernelSpan& span, int32_t x, int32_t xEnd) {
  ShapeAlphaCopy shapeAlpha(span, x);
  KernelCursor out(span.out.colour, x), backdrop(span.backdrop.colour, x), source(span.source.colour, x);
  KernelCursor alpha(span.source.alpha, x);
  for (int32_t i = x; i < xEnd; ++i) {
    shapeAlpha.pixel();
    if (out.present) {
      for (int32_t k = 0; k < out.samples; ++k) out[k] = over(source[k], backdrop[k], alpha[k]);
      out.advance();
      backdrop.advance();
      source.advance();
      alpha.advance();
    }
  }
}

// The removal is the clipped difference of the span operation that takes a
// backdrop's colour, weakened by the united alpha, out of a result: with the
// backdrop's alpha read as ZERO the united alpha is the result's own.
void removalKernel(const KernelSpan& span, int32_t x, int32_t xEnd) {
  RowCursor zero{zeroSample(), *zeroPlane()};
  CursorTriple backdrop{nullptr, &zero, span.backdrop.colour};
  SpanOperation(SpanKind::kCopyUnionClip, SpanWorker{span.source, backdrop, span.out, nullptr, 255, 0, nullptr}, 0)
      .run(x, xEnd);
}

// Destination (the backdrop input) weakened by the source's shape, plus the
// source; shape by union.
void knockoutKernel(const KernelSpan& span, int32_t x, int32_t xEnd) {
  KernelCursor outShape(span.out.shape, x), outAlpha(span.out.alpha, x), outColour(span.out.colour, x);
  KernelCursor dShape(span.backdrop.shape, x), dAlpha(span.backdrop.alpha, x), dColour(span.backdrop.colour, x);
  KernelCursor sShape(span.source.shape, x), sAlpha(span.source.alpha, x), sColour(span.source.colour, x);
  for (int32_t i = x; i < xEnd; ++i) {
    const uint32_t f = sShape[0];
    if (outShape.present) {
      for (int32_t k = 0; k < outShape.samples; ++k) outShape[k] = bytemath::unite(dShape[k], sShape[k]);
    }
    if (outAlpha.present) {
      for (int32_t k = 0; k < outAlpha.samples; ++k) outAlpha[k] = over(sAlpha[k], dAlpha[k], f);
    }
    if (outColour.present) {
      for (int32_t k = 0; k < outColour.samples; ++k) outColour[k] = over(sColour[k], dColour[k], f);
    }
    for (KernelCursor* c : {&outShape, &outAlpha, &outColour, &dShape, &dAlpha, &dColour, &sShape, &sAlpha, &sColour}) {
      c->advance();
    }
  }
}

}  // namespace

PixelStage& makeCombineStage(TransientHeap& heap, const PlaneTriple& planes, PixelStage& backdrop,
                             PixelStage& layer) {
  return makeStage(heap, planes, backdrop, layer, &spanKernel<SpanKind::kUnionOver>);
}

PixelStage& makeOverStage(TransientHeap& heap, const PlaneTriple& planes, PixelStage& backdrop, PixelStage& layer) {
  return makeStage(heap, planes, backdrop, layer, &overKernel);
}

PixelStage& makeMaskStage(TransientHeap& heap, const PlaneTriple& planes, PixelStage& stage, PixelStage& mask) {
  return makeStage(heap, planes, stage, mask, &spanKernel<SpanKind::kMultiplyByMask>);
}

PixelStage& makeBackdropRemovalStage(TransientHeap& heap, const PlaneTriple& planes, PixelStage& backdrop,
                                     PixelStage& stage) {
  return makeStage(heap, planes, backdrop, stage, &removalKernel);
}

PixelStage& makeKnockoutStage(TransientHeap& heap, const PlaneTriple& planes, PixelStage& destination,
                              PixelStage& stage) {
  return makeStage(heap, planes, destination, stage, &knockoutKernel);
}

}  // namespace quorrin::imaging
