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

// A span operation as a two-input kernel: A the backdrop, B the source, the
// mask (when the operation reads one) the source's alpha.
template <SpanKind kKind>
void spanKernel(const KernelSpan& span, int32_t x, int32_t xEnd) {
  const RowCursor* mask = kKind == SpanKind::kMultiplyByMask ? span.source.alpha : nullptr;
  SpanOperation(kKind, SpanWorker{span.backdrop, span.source, span.out, mask, 255, 0, nullptr}, 0).run(x, xEnd);
}

int32_t samplesOf(const RasterView* view) { return view == nullptr ? 0 : view->layout.samples(); }

}  // namespace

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
  return *make<TwoInputStage>(heap, heap, planes, backdrop, content, &spanKernel<SpanKind::kCopyUnionCopy>);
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
    // The content (first input) scaled by the weight's alpha.
    source = make<TwoInputStage>(heap, heap, makePlaneSet(heap, n, rect), *source, *weight,
                                 &spanKernel<SpanKind::kMultiplyByMask>);
  }
  // Source over backdrop for the colour, shape and alpha by union.
  source = make<TwoInputStage>(heap, heap, makePlaneSet(heap, n, rect), *backdrop, *source,
                               &spanKernel<SpanKind::kUnionOver>);
  RasterPipeline::run(context, rect, target, clip, *source);
}

}  // namespace quorrin::imaging
