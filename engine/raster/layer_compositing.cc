#include "raster/layer_compositing.h"

#include <algorithm>
#include <new>

#include "raster/color_space.h"
#include "raster/composite_stages.h"
#include "raster/raster_pipeline.h"
#include "runtime/app_context.h"
#include "runtime/transient_heap.h"

namespace quorrin::imaging {

namespace {

int32_t samplesOf(const RasterView* view) { return view == nullptr ? 0 : view->layout.samples(); }

// The second half of compositeLayer: weights the source, composites it onto
// the destination by the destination's kind and runs the pipeline.
void composeOntoLayer(RasterLayer& destination, const IntRect& rect, const ClipRegion* clip, PixelStage* coverage,
                      PixelStage* mask, float alpha, PixelStage& destinationPlanes, PixelStage& layerSource) {
  AppContext& context = destination.context();
  TransientHeap& heap = context.transientHeap();
  const PlaneTriple& target = destination.planes();
  const int32_t n = samplesOf(target.colour);
  PixelStage* source = &layerSource;
  for (PixelStage* weight : {coverage, mask}) {
    if (weight == nullptr || alphaIsFull(*weight)) continue;
    // The content scaled by the weight's alpha: before compositing, where
    // it weights the composite by the same amount.
    source = &makeMaskStage(heap, makePlaneSet(heap, n, rect), *source, *weight);
  }
  PixelStage* stage;
  if (destination.backdropFlag()) {
    // Knockout: over the initial backdrop alone, its contribution taken out
    // again, the result replacing the group's planes by its shape.
    PixelStage& initial =
        destination.backdropFactory()->makeSource(destination.initialBackdropRect(), destination.parameters(), true);
    stage = &makeOverStage(heap, makePlaneSet(heap, n, rect), initial, *source);
    stage = &makeBackdropRemovalStage(heap, makePlaneSet(heap, n, rect), initial, *stage);
    stage = &makeKnockoutStage(heap, makePlaneSet(heap, n, rect), destinationPlanes, *stage);
  } else if (alpha < 1.0f) {
    stage =
        &makeWeightedCombineStage(heap, makePlaneSet(heap, n, rect), destinationPlanes, *source, std::max(0.0f, alpha));
  } else {
    // Source over the destination planes for the colour, shape and alpha by
    // union, in one pass.
    stage = &makeCombineStage(heap, makePlaneSet(heap, n, rect), destinationPlanes, *source);
  }
  RasterPipeline::run(context, rect, target, clip, *stage);
}

}  // namespace

PixelStage& RasterLayer::convertedPlanes(const PlaneTriple& planes, const IntRect& rect,
                                         const RenderingParameters& params) {
  TransientHeap& heap = m_context->transientHeap();
  PixelStage* stage = heap.make<PlaneSource>(planes);
  return insertColorConversion(heap, *stage, rect, *m_space, *params.colourSpace);
}

PixelStage& BackdropHeldLayer::contentSource(const IntRect& rect, const RenderingParameters& params) {
  TransientHeap& heap = m_context->transientHeap();
  PixelStage* content = heap.make<PlaneSource>(m_planes);
  if (m_backdrop.colour != nullptr) {
    content = &makeBackdropRemovalStage(heap, makePlaneSet(heap, m_space->components(), rect),
                                        *heap.make<PlaneSource>(m_backdrop), *content);
  }
  return insertColorConversion(heap, *content, rect, *m_space, *params.colourSpace);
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
  return *heap.make<TwoInputStage>(heap, planes, backdrop, content, &spanKernel<SpanKind::kCopyUnionCopy>);
}

PixelStage& GroupLayer::contentSource(const IntRect& rect, const RenderingParameters& params) {
  return convertedPlanes(m_planes, IntRect::intersect(m_rect, rect), params);
}

void compositeLayer(RasterLayer& destination, const IntRect& rect, const ClipRegion* clip, PixelStage* coverage,
                    PixelStage* mask, RasterLayer& layer, const DestinationFunction* function, float alpha) {
  AppContext& context = destination.context();
  TransientHeap& heap = context.transientHeap();
  TransientHeapMark mark(heap);
  RenderingParameters params = destination.parameters();
  const PlaneTriple& target = destination.planes();
  int32_t n = samplesOf(target.colour);

  PixelStage* source = &layer.contentSource(rect, params);
  PixelStage* destinationPlanes = heap.make<PlaneSource>(target);
  const DestinationFunction* own = destination.destinationFunction();
  if (destination.overStage() && (function != nullptr || own != nullptr)) {
    // The backdrop the functions blend against: the destination's planes,
    // or for a group the initial backdrop, with the group's planes over it
    // unless the group knocks out.
    PixelStage* backdrop = destinationPlanes;
    if (BackdropFactory* factory = destination.backdropFactory()) {
      PixelStage& initial = factory->makeSource(rect, params, destination.groupFlag());
      backdrop = destination.backdropFlag()
                     ? &initial
                     : &makeCombineStage(heap, makePlaneSet(heap, n, rect), initial, *destinationPlanes);
    }
    for (const DestinationFunction* f : {function, own}) {
      if (f != nullptr) source = &f->makeStage(rect, params, makePlaneSet(heap, n, rect), *backdrop, *source);
    }
  }
  composeOntoLayer(destination, rect, clip, coverage, mask, alpha, *destinationPlanes, *source);
}

}  // namespace quorrin::imaging
