#include "raster/canvas.h"

#include <new>

#include "raster/compositing_program.h"
#include "raster/layer_compositing.h"
#include "raster/pixel_stages.h"
#include "raster/raster_pipeline.h"
#include "raster/raster_planes.h"
#include "runtime/app_context.h"
#include "runtime/transient_heap.h"

namespace quorrin::imaging {

namespace {

PixelStage& planesStage(AppContext& context, const PlaneTriple& planes) {
  void* place = context.transientHeap().alloc(sizeof(RasterPlanesStage));
  return *new (place) RasterPlanesStage(planes);
}

// Sends the colour of the pixels of `rect` whose composite weight (in
// `weights`) lies strictly between 0 and 255 through the level table, as
// the compositing program does with a paint's partly covered colour.
void mapPartlyWeighted(const RasterView& weights, const RasterView& colour, const IntRect& rect, const uint8_t* table) {
  const PixelLayout& l = colour.layout;
  for (int32_t y = rect.y0; y < rect.y1; ++y) {
    const uint8_t* w = weights.pixel(rect.x0, y);
    uint8_t* c = colour.pixel(rect.x0, y);
    for (int32_t x = rect.x0; x < rect.x1; ++x, w += weights.layout.pixelStep, c += l.pixelStep) {
      if (*w == 0 || *w == 255) continue;
      for (int32_t k = 0; k < l.samples(); ++k) c[k * l.sampleStep] = table[c[k * l.sampleStep]];
    }
  }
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
    m_views[g] = *given[g];
    m_planes[g] = &m_views[g];
    m_descriptors[g] = &m_views[g];
  }
  const bool unitShape = layout.shapeKind == 1;
  if (unitShape) m_descriptors[0] = fullPlane();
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
  PixelStage* classifier = m_backdrop ? &m_initial->pixelSource(area, true) : nullptr;
  image::runCompositeProgram(*m_context, area, clip,
                             image::CompositeInputs{planes(), &coverage, shape, &colour, classifier, m_levelTable});
}

PixelStage& Canvas::pixelSource(const IntRect& rect, bool flag) {
  if (flag && m_backdrop) return m_initial->pixelSource(rect, true);
  return planesStage(*m_context, descriptors());
}

void compositeOnto(AppContext& context, Canvas& target, const IntRect& rect, const ClipRegion* clip,
                   PixelStage* coverage, PixelStage* mask, const ColorSpace& space, const PlaneTriple& layer,
                   float alpha) {
  PlaneTriple planes = target.planes();
  // A level table belongs to a client canvas, which has no shape plane: the
  // composite leaves its weights in that slot (the shape of what it adds,
  // united with zero), which then pick the pixels the table maps. A canvas
  // with a shape plane of its own keeps it and goes unmapped.
  const uint8_t* table = planes.shape == nullptr ? target.levelTable() : nullptr;
  if (table != nullptr) {
    PlaneSetRequest weights;
    weights.colour = false;
    weights.shapeKind = 2;
    planes.shape = rasterPlanes(context, weights, rect).shape;
  }
  PlainRasterLayer destination(context, target.colourSpace(), planes);
  PlainRasterLayer source(context, space, layer);
  compositeLayer(destination, rect, clip, coverage, mask, source, nullptr, alpha);
  if (table != nullptr) mapPartlyWeighted(*planes.shape, *planes.colour, rect, table);
}

}  // namespace quorrin::imaging
