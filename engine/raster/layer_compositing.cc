#include "raster/layer_compositing.h"

#include <new>

#include "raster/color_space.h"
#include "raster/raster_pipeline.h"
#include "raster/span_operations.h"
#include "runtime/app_context.h"
#include "runtime/transient_heap.h"

namespace quorrin::imaging {

namespace {

template <typename T, typename... Args>
T* make(TransientHeap& heap, Args&&... args) {
  return new (heap.alloc(sizeof(T))) T(std::forward<Args>(args)...);
}

// Runs `perSample(group, out, backdrop, source)` for every sample of every
// present output plane of every pixel; the source alpha of a colour sample is
// handed as well (a one-sample alpha serves every colour sample).
template <typename PerSample>
void eachSample(const KernelSpan& span, int32_t x, int32_t xEnd, PerSample perSample) {
  KernelCursor out[3], bd[3], src[3];
  for (int g = 0; g < 3; ++g) {
    out[g] = KernelCursor(span.out.group(g), x);
    bd[g] = KernelCursor(span.backdrop.group(g), x);
    src[g] = KernelCursor(span.source.group(g), x);
  }
  for (; x < xEnd; ++x) {
    for (int g = 0; g < 3; ++g) {
      if (!out[g].present) continue;
      for (int32_t k = 0; k < out[g].samples; ++k) out[g][k] = perSample(g, bd[g][k], src[g][k], src[1][k]);
    }
    for (int g = 0; g < 3; ++g) {
      out[g].advance();
      bd[g].advance();
      src[g].advance();
    }
  }
}

int32_t samplesOf(const RasterView* view) { return view == nullptr ? 0 : view->layout.samples(); }

}  // namespace

void unionKernel(const KernelSpan& span, int32_t x, int32_t xEnd) {
  eachSample(span, x, xEnd, [](int g, uint8_t b, uint8_t s, uint8_t) {
    return g == 2 ? s : bytemath::unite(b, s);
  });
}

void overKernel(const KernelSpan& span, int32_t x, int32_t xEnd) {
  eachSample(span, x, xEnd, [](int g, uint8_t b, uint8_t s, uint8_t sAlpha) {
    return g == 2 ? bytemath::over(s, b, sAlpha) : s;
  });
}

void copyUnionCopyKernel(const KernelSpan& span, int32_t x, int32_t xEnd) {
  eachSample(span, x, xEnd, [](int g, uint8_t b, uint8_t s, uint8_t) {
    return g == 1 ? bytemath::unite(b, s) : b;
  });
}

void maskKernel(const KernelSpan& span, int32_t x, int32_t xEnd) {
  // The mask's alpha weights every group of the content (the backdrop input).
  eachSample(span, x, xEnd, [](int, uint8_t b, uint8_t, uint8_t m) {
    return static_cast<uint8_t>(bytemath::div255(uint32_t{b} * m));
  });
}

PixelStage& RasterLayer::convertedPlanes(const PlaneTriple& planes, const IntRect& rect,
                                         const RenderingParameters& params) {
  TransientHeap& heap = m_context->transientHeap();
  PixelStage* stage = make<PlaneSource>(heap, planes);
  return insertColorConversion(heap, *stage, rect, *m_space, *params.colourSpace);
}

PixelStage& GroupLayer::planesSource(const IntRect& rect, const RenderingParameters& params, bool flag) {
  TransientHeap& heap = m_context->transientHeap();
  if (flag) {
    if (m_backdropFlag) return m_backdrop->makeSource(rect, params, true);
    return convertedPlanes(PlaneTriple{zeroPlane(), zeroPlane(), m_planes.colour}, rect, params);
  }
  PixelStage& backdrop = m_backdrop->makeSource(rect, params, m_groupFlag);
  PixelStage& content = m_backdropFlag ? backdrop : convertedPlanes(m_planes, rect, params);
  PlaneTriple planes = makePlaneSet(heap, params.colourSpace->components(), rect);
  return *make<TwoInputStage>(heap, heap, planes, backdrop, content, &copyUnionCopyKernel);
}

PixelStage& GroupLayer::contentSource(const IntRect& rect, const RenderingParameters& params) {
  return convertedPlanes(m_planes, IntRect::intersect(m_rect, rect), params);
}

void compositeLayer(RasterLayer& destination, const IntRect& rect, const ClipRegion* clip,
                    PixelStage* coverage, PixelStage* mask, RasterLayer& layer,
                    const DestinationFunction* function) {
  AppContext& context = destination.context();
  TransientHeap& heap = context.transientHeap();
  TransientHeapMark mark(heap);
  RenderingParameters params = destination.parameters();
  const PlaneTriple& target = destination.planes();
  int32_t n = samplesOf(target.colour);

  PixelStage* source = &layer.contentSource(rect, params);
  PixelStage* backdrop = make<PlaneSource>(heap, target);
  if (function != nullptr) source = &function->makeStage(rect, params, makePlaneSet(heap, n, rect), *backdrop, *source);
  for (PixelStage* weight : {coverage, mask}) {
    if (weight == nullptr || alphaIsFull(*weight)) continue;
    source = make<TwoInputStage>(heap, heap, makePlaneSet(heap, n, rect), *source, *weight, &maskKernel);
  }
  // Source over backdrop for the colour, then shape and alpha by union.
  source = make<TwoInputStage>(heap, heap, makePlaneSet(heap, n, rect), *backdrop, *source, &overKernel);
  source = make<TwoInputStage>(heap, heap, makePlaneSet(heap, n, rect), *backdrop, *source, &unionKernel);
  RasterPipeline::run(context, rect, target, clip, *source);
}

}  // namespace quorrin::imaging
