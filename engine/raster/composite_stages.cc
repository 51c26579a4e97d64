#include "raster/composite_stages.h"

#include <new>

#include "raster/layer_compositing.h"
#include "runtime/transient_heap.h"

namespace quorrin::imaging {

namespace {

PixelStage& makeStage(TransientHeap& heap, const PlaneTriple& planes, PixelStage& backdrop, PixelStage& source,
                      SpanKernel kernel, float weight = 1.0f) {
  return *heap.make<TwoInputStage>(heap, planes, backdrop, source, kernel, weight);
}

// A present cursor of `samples` contiguous samples per pixel, pixels side
// by side (the usual layer planes and plane sets).
bool isPacked(const KernelCursor& c, int32_t samples) {
  return c.present && c.samples == samples && c.pixelStep == samples && (samples == 1 || c.sampleStep == 1);
}

// A one-sample plane, packed, or absent (its FULL constant steps by 0).
bool isByteRun(const KernelCursor& c) { return !c.present || isPacked(c, 1); }

// The cursors of every plane a kernel writes (out) and reads (d the
// backdrop, s the source) from pixel x on.
struct PlaneCursors {
  KernelCursor outShape, outAlpha, outColour, dShape, dAlpha, dColour, sShape, sAlpha, sColour;

  PlaneCursors(const KernelSpan& span, int32_t x)
      : outShape(span.out.shape, x),
        outAlpha(span.out.alpha, x),
        outColour(span.out.colour, x),
        dShape(span.backdrop.shape, x),
        dAlpha(span.backdrop.alpha, x),
        dColour(span.backdrop.colour, x),
        sShape(span.source.shape, x),
        sAlpha(span.source.alpha, x),
        sColour(span.source.colour, x) {}
  // Every shape and alpha plane a byte run and every colour plane packed
  // with the output's sample count: the layout of the kernels' fast paths.
  [[nodiscard]] bool packed() const {
    const int32_t n = outColour.samples;
    return isByteRun(outShape) && isByteRun(outAlpha) && isPacked(outColour, n) && isByteRun(dShape) &&
           isByteRun(dAlpha) && isPacked(dColour, n) && isByteRun(sShape) && isByteRun(sAlpha) && isPacked(sColour, n);
  }
  void advance() {
    for (KernelCursor* c : {&outShape, &outAlpha, &outColour, &dShape, &dAlpha, &dColour, &sShape, &sAlpha, &sColour}) {
      c->advance();
    }
  }
};

// The source's colour s over the backdrop's colour b by the source's alpha a.
uint8_t overBackdrop(uint32_t s, uint32_t b, uint32_t a) {
  return overPremultiplied<ByteWeights>(int32_t(s), int32_t(b), int32_t(a));
}

// Colour: kColour(source colour, backdrop colour, source alpha) per sample;
// shape and alpha: the source's.
template <uint8_t (*kColour)(uint32_t, uint32_t, uint32_t)>
void colourKernel(const KernelSpan& span, int32_t x, int32_t xEnd) {
  ShapeAlphaCopy shapeAlpha(span, x);
  KernelCursor out(span.out.colour, x), backdrop(span.backdrop.colour, x), source(span.source.colour, x);
  KernelCursor alpha(span.source.alpha, x);
  const int32_t n = out.samples;
  if (isPacked(out, n) && isPacked(backdrop, n) && isPacked(source, n) && isByteRun(alpha)) {
    const int32_t step = alpha.pixelStep;
    for (int32_t i = 0; i < xEnd - x; ++i) {
      shapeAlpha.pixel();
      const uint32_t a = alpha.p[i * step];
      for (int32_t k = i * n; k < (i + 1) * n; ++k) out.p[k] = kColour(source.p[k], backdrop.p[k], a);
    }
    return;
  }
  for (int32_t i = x; i < xEnd; ++i) {
    shapeAlpha.pixel();
    if (out.present) {
      for (int32_t k = 0; k < out.samples; ++k) out[k] = kColour(source[k], backdrop[k], alpha[k]);
      out.advance();
      backdrop.advance();
      source.advance();
      alpha.advance();
    }
  }
}

// Destination (the backdrop input) weakened by the source's shape, plus the
// source; shape by union.
void knockoutKernel(const KernelSpan& span, int32_t x, int32_t xEnd) {
  PlaneCursors cursors(span, x);
  auto& [outShape, outAlpha, outColour, dShape, dAlpha, dColour, sShape, sAlpha, sColour] = cursors;
  if (cursors.packed()) {
    const int32_t n = outColour.samples;
    // One-sample planes step by 1, absent ones (FULL) by 0.
    const int32_t ds = dShape.pixelStep, da = dAlpha.pixelStep, ss = sShape.pixelStep, sa = sAlpha.pixelStep;
    for (int32_t i = 0; i < xEnd - x; ++i) {
      const int32_t f = sShape.p[i * ss];
      if (outShape.present) outShape.p[i] = unite<ByteWeights>(dShape.p[i * ds], f);
      if (outAlpha.present) outAlpha.p[i] = overPremultiplied<ByteWeights>(sAlpha.p[i * sa], dAlpha.p[i * da], f);
      for (int32_t k = i * n; k < (i + 1) * n; ++k) {
        outColour.p[k] = overPremultiplied<ByteWeights>(sColour.p[k], dColour.p[k], f);
      }
    }
    return;
  }
  for (int32_t i = x; i < xEnd; ++i) {
    const int32_t f = sShape[0];
    if (outShape.present) {
      for (int32_t k = 0; k < outShape.samples; ++k) outShape[k] = unite<ByteWeights>(dShape[k], sShape[k]);
    }
    if (outAlpha.present) {
      for (int32_t k = 0; k < outAlpha.samples; ++k) {
        outAlpha[k] = overPremultiplied<ByteWeights>(sAlpha[k], dAlpha[k], f);
      }
    }
    if (outColour.present) {
      for (int32_t k = 0; k < outColour.samples; ++k) {
        outColour[k] = overPremultiplied<ByteWeights>(sColour[k], dColour[k], f);
      }
    }
    cursors.advance();
  }
}

// The combine kernel in single precision, the source weighted by the
// span's weight w: shape and alpha unite with w times the source's, colour
// is the source's times w plus the backdrop's weakened by w times the
// source's alpha (a premultiplied source never takes it past 255).
void weightedCombineKernel(const KernelSpan& span, int32_t x, int32_t xEnd) {
  PlaneCursors cursors(span, x);
  auto& [outShape, outAlpha, outColour, dShape, dAlpha, dColour, sShape, sAlpha, sColour] = cursors;
  const float w = span.weight;
  const float perByte = w / 255.0f;
  if (cursors.packed()) {
    const int32_t n = outColour.samples;
    // One-sample planes step by 1, absent ones (FULL) by 0.
    const int32_t ds = dShape.pixelStep, da = dAlpha.pixelStep, ss = sShape.pixelStep, sa = sAlpha.pixelStep;
    for (int32_t i = 0; i < xEnd - x; ++i) {
      if (outShape.present) outShape.p[i] = unite<FloatWeights>(dShape.p[i * ds], float(sShape.p[i * ss]) * perByte);
      const float a = float(sAlpha.p[i * sa]) * perByte;
      if (outAlpha.present) outAlpha.p[i] = unite<FloatWeights>(dAlpha.p[i * da], a);
      for (int32_t k = i * n; k < (i + 1) * n; ++k) {
        outColour.p[k] = knockOut<FloatWeights>(dColour.p[k], 0, sColour.p[k], a, w);
      }
    }
    return;
  }
  for (int32_t i = x; i < xEnd; ++i) {
    if (outShape.present) outShape[0] = unite<FloatWeights>(dShape[0], float(sShape[0]) * perByte);
    const float a = float(sAlpha[0]) * perByte;
    if (outAlpha.present) outAlpha[0] = unite<FloatWeights>(dAlpha[0], a);
    if (outColour.present) {
      for (int32_t k = 0; k < outColour.samples; ++k) {
        outColour[k] = knockOut<FloatWeights>(dColour[k], 0, sColour[k], a, w);
      }
    }
    cursors.advance();
  }
}

}  // namespace

PixelStage& makeWeightedCombineStage(TransientHeap& heap, const PlaneTriple& planes, PixelStage& backdrop,
                                     PixelStage& layer, float weight) {
  return makeStage(heap, planes, backdrop, layer, &weightedCombineKernel, weight);
}

PixelStage& makeCombineStage(TransientHeap& heap, const PlaneTriple& planes, PixelStage& backdrop,
                             PixelStage& layer) {
  return makeStage(heap, planes, backdrop, layer, &spanKernel<SpanKind::kUnionOver>);
}

PixelStage& makeOverStage(TransientHeap& heap, const PlaneTriple& planes, PixelStage& backdrop, PixelStage& layer) {
  return makeStage(heap, planes, backdrop, layer, &colourKernel<&overBackdrop>);
}

PixelStage& makeMaskStage(TransientHeap& heap, const PlaneTriple& planes, PixelStage& stage, PixelStage& mask) {
  return makeStage(heap, planes, stage, mask, &spanKernel<SpanKind::kMultiplyByMask>);
}

PixelStage& makeBackdropRemovalStage(TransientHeap& heap, const PlaneTriple& planes, PixelStage& backdrop,
                                     PixelStage& stage) {
  return makeStage(heap, planes, backdrop, stage, &colourKernel<&removeBackdrop>);
}

PixelStage& makeKnockoutStage(TransientHeap& heap, const PlaneTriple& planes, PixelStage& destination,
                              PixelStage& stage) {
  return makeStage(heap, planes, destination, stage, &knockoutKernel);
}

}  // namespace quorrin::imaging
