/*
 * A canvas ties shape, alpha and colour planes to the source it starts from, and turns paints into
 * runs of the compositing program. The constructor copies the initial source into the planes
 * through the raster pipeline; later paints hand over the same planes with their coverage, shape
 * and colour stages. The stages made here live in the context's transient heap, so a caller of
 * pixelSource needs a mark of its own around their use.
 */
#include "raster/canvas.h"

#include <new>

#include "raster/compositing_program.h"
#include "raster/pixel_stages.h"
#include "raster/raster_pipeline.h"
#include "raster/surface.h"
#include "runtime/app_context.h"
#include "runtime/transient_heap.h"

namespace quorrin::imaging {

namespace {

PixelStage& planesStage(AppContext& context, const PlaneTriple& planes) {
  void* place = context.transientHeap().alloc(sizeof(RasterPlanesStage));
  return *new (place) RasterPlanesStage(planes);
}

}  // namespace

PixelStage& PlanesSourceMaker::pixelSource(const IntRect&, bool) { return planesStage(*m_context, m_planes); }

Canvas::Canvas(AppContext& context, const RasterBounds& bounds, const PlaneTriple& planes, ColorSpace& space,
               const PlaneSetRequest& layout, PixelSourceMaker& initial, bool backdrop)
    : m_context(&context),
      m_space(RCPtr<ColorSpace>::share(context, &space)),
      m_backdrop(backdrop),
      m_bounds(bounds),
      m_layout(layout),
      m_initial(&initial) {
  const RasterView* given[3] = {planes.shape, planes.alpha, planes.colour};
  for (int g = 0; g < 3; ++g) {
    if (given[g] == nullptr) continue;
    // The view is copied but its pixels stay borrowed. Both pointer arrays point into m_views, so
    // a memberwise copy of a canvas would still refer to the first one's views.
    m_views[g] = *given[g];
    m_planes[g] = &m_views[g];
    m_descriptors[g] = &m_views[g];
  }
  const bool unitShape = layout.shapeKind == 1;
  if (unitShape) m_descriptors[0] = fullPlane();
  // The unit constant goes into the descriptors alone; m_planes stays as given. Alpha kind 2
  // follows the shape: with shape kind 1 it reads as full, with shape kind 2 it doesn't.
  if (layout.alphaKind == 1 || (layout.alphaKind == 2 && unitShape)) m_descriptors[1] = fullPlane();

  // The canvas starts as a copy of its initial source.
  TransientHeap& heap = context.transientHeap();
  TransientHeapMark mark(heap);
  const IntRect rect = drawableRect(bounds);
  if (rect.x1 <= rect.x0 || rect.y1 <= rect.y0) return;
  PixelStage& source = initial.pixelSource(rect, false);
  RasterPipeline::run(context, rect, this->planes(), nullptr, source);
}

void Canvas::paint(const IntRect& rect, const ClipRegion* clip, PixelStage& coverage, PixelStage* shape,
                   PixelStage& colour) {
  TransientHeap& heap = m_context->transientHeap();
  TransientHeapMark mark(heap);
  const IntRect area = IntRect::intersect(rect, drawableRect(m_bounds));
  if (area.x1 <= area.x0 || area.y1 <= area.y0) return;
  // Built after the mark, so that the classifier's memory goes back when paint returns.
  PixelStage* classifier = m_backdrop ? &m_initial->pixelSource(area, true) : nullptr;
  image::runCompositeProgram(*m_context, area, clip,
                             image::CompositeInputs{planes(), &coverage, shape, &colour, classifier, m_levelTable});
}

PixelStage& Canvas::pixelSource(const IntRect& rect, bool flag) {
  if (flag && m_backdrop) return m_initial->pixelSource(rect, true);
  return planesStage(*m_context, descriptors());
}

PlaneSetRequest surfaceLayout(Surface& surface) {
  const PlaneTriple planes = surface.planes();
  PlaneSetRequest layout;
  layout.count = planes.colour != nullptr ? planes.colour->layout.samples() : 0;
  layout.colour = planes.colour != nullptr;
  // Neither kind asks for the unit constant, so a canvas with this layout reads the surface's own
  // planes.
  layout.alphaKind = planes.alpha != nullptr ? 3 : 0;
  layout.shapeKind = planes.shape != nullptr ? 2 : 0;
  layout.rect = surface.rect();
  return layout;
}

}  // namespace quorrin::imaging
