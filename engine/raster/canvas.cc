#include "raster/canvas.h"

#include <algorithm>
#include <new>

#include "raster/compositing_program.h"
#include "raster/pixel_stages.h"
#include "raster/raster_pipeline.h"
#include "runtime/app_context.h"
#include "runtime/transient_heap.h"

namespace mrend {

namespace {

namespace imaging = quorrin::imaging;

imaging::PixelStage& planesStage(quorrin::AppContext& context, const imaging::PlaneTriple& planes) {
  void* place = context.transientHeap().alloc(sizeof(imaging::RasterPlanesStage));
  return *new (place) imaging::RasterPlanesStage(planes);
}

}  // namespace

imaging::PixelStage& PlanesSourceMaker::pixelSource(const quorrin::IntRect&, bool) {
  return planesStage(*m_context, m_planes);
}

Canvas::Canvas(quorrin::AppContext& context, const imaging::RasterBounds& bounds, const imaging::PlaneTriple& planes,
               imaging::ColorSpace& space, const imaging::PlaneSetRequest& layout, PixelSourceMaker& initial,
               bool backdrop)
    : m_context(&context),
      m_space(quorrin::RCPtr<imaging::ColorSpace>::share(context, &space)),
      m_backdrop(backdrop),
      m_bounds(bounds),
      m_layout(layout),
      m_initial(&initial) {
  const imaging::RasterView* given[3] = {planes.shape, planes.alpha, planes.colour};
  for (int g = 0; g < 3; ++g) {
    if (given[g] == nullptr) continue;
    m_views[g] = *given[g];
    m_planes[g] = &m_views[g];
    m_descriptors[g] = &m_views[g];
  }
  const bool unitShape = layout.shapeKind == 1;
  if (unitShape) m_descriptors[0] = imaging::fullPlane();
  if (layout.alphaKind == 1 || (layout.alphaKind == 2 && unitShape)) m_descriptors[1] = imaging::fullPlane();

  // The canvas starts as a copy of its initial source.
  quorrin::TransientHeap& heap = context.transientHeap();
  quorrin::TransientHeapMark mark(heap);
  const quorrin::IntRect rect{std::max(bounds.x0, bounds.spanX0), bounds.y0, std::min(bounds.x1, bounds.spanX1),
                              bounds.y1};
  if (rect.x1 <= rect.x0 || rect.y1 <= rect.y0) return;
  imaging::PixelStage& source = initial.pixelSource(rect, false);
  imaging::RasterPipeline::run(context, rect, this->planes(), nullptr, source);
}

void Canvas::paint(const quorrin::IntRect& rect, const imaging::ClipRegion* clip, imaging::PixelStage& coverage,
                   imaging::PixelStage* shape, imaging::PixelStage& colour) {
  quorrin::TransientHeap& heap = m_context->transientHeap();
  quorrin::TransientHeapMark mark(heap);
  const quorrin::IntRect area = quorrin::IntRect::intersect(
      rect, quorrin::IntRect{std::max(m_bounds.x0, m_bounds.spanX0), m_bounds.y0,
                             std::min(m_bounds.x1, m_bounds.spanX1), m_bounds.y1});
  if (area.x1 <= area.x0 || area.y1 <= area.y0) return;
  imaging::PixelStage* classifier = m_backdrop ? &m_initial->pixelSource(area, true) : nullptr;
  image::runCompositeProgram(*m_context, area, clip,
                             image::CompositeInputs{planes(), &coverage, shape, &colour, classifier, m_levelTable});
}

imaging::PixelStage& Canvas::pixelSource(const quorrin::IntRect& rect, bool flag) {
  if (flag && m_backdrop) return m_initial->pixelSource(rect, true);
  return planesStage(*m_context, descriptors());
}

}  // namespace mrend
