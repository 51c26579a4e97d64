#include "arearender/paint_state.h"

#include <algorithm>

#include "arearender/area_attributes.h"
#include "arearender/clip_mask.h"
#include "arearender/path_data.h"
#include "arearender/raster_planes.h"
#include "arearender/renderer.h"
#include "dom/traversal.h"
#include "raster/canvas.h"
#include "raster/clip_region.h"
#include "raster/gradient_source.h"
#include "raster/path_fill_source.h"
#include "raster/plane_buffer.h"
#include "raster/tracked_alloc.h"
#include "runtime/app_context.h"
#include "runtime/transient_heap.h"
#include "style/svg_matrix.h"
#include "vocabulary/attribute_configs.h"

namespace mrend {

namespace {

namespace imaging = quorrin::imaging;
using quorrin::IntRect;


const imaging::ClipRegion& rectRegion(quorrin::TransientHeap& heap, const IntRect& rect) {
  return *new (heap.alloc(sizeof(imaging::ClipRegion))) imaging::ClipRegion(heap, rect);
}

}  // namespace

bool guarded(const GuardEntry* list, const mdom::Node& node) {
  for (const GuardEntry* e = list; e != nullptr; e = e->next) {
    if (*e->element == node) return true;
  }
  return false;
}

bool elementTransform(const mdom::Node& element, imaging::Matrix& out) {
  const uft::Value value = attributeOf(element, kTransformAttribute);
  if (value.isNull()) return false;
  svg::Matrix m;
  if (!svg::Matrix::queryTransform(value, &m)) return false;
  out = m;
  return !(out == imaging::Matrix{});
}

RenderPass::RenderPass(Renderer& owner, bool direct)
    : StyleContext(owner.context()), renderer(&owner), directMode(direct) {
  owner.m_currentPass = this;
}

RenderPass::~RenderPass() { renderer->m_currentPass = nullptr; }

PaintState::PaintState(RenderPass& pass, const mdom::Node& element, const mdom::Node& clipPath,
                       const uft::Value& clipValue, const mdom::Node& mask, float opacity, bool directPainter)
    : m_pass(&pass), m_previous(pass.currentState), m_node(element), m_target(&m_previous->target()),
      m_clip(&m_previous->clip()), m_opacity(opacity), m_mask(mask) {
  pass.currentState = this;
  try {
    imaging::Matrix own;
    m_transform = m_previous->transform();
    if (elementTransform(element, own)) imaging::concatMatrix(m_transform, own, m_previous->transform());
    // A direct painter draws over the whole target: under a clip, its own or
    // an enclosing one, it paints into a layer that the clip then cuts.
    const bool clipped = (m_previous->flags() & kClipped) != 0 || !clipPath.isNull() || !clipValue.isNull();
    const bool wanted = opacity < 1 || !mask.isNull() || (directPainter && clipped);
    if (wanted && !pass.directMode) {
      openLayer();
    } else {
      m_flags |= m_previous->flags() & kClipped;
    }
    quorrin::TransientHeap& heap = pass.app->transientHeap();
    const IntRect bounds = drawableRect(m_target->bounds());
    if (!clipPath.isNull()) {
      const imaging::ClipRegion& region = clipRegionFor(pass, clipPath, element, bounds);
      intersectClip(region);
    } else if (!clipValue.isNull()) {
      const imaging::Path path = buildPathFromData(heap, clipValue);
      m_clip = &clipRegionToPath(heap, *m_clip, path, bounds, m_transform);
      m_flags |= kClipped;
    }
  } catch (...) {
    pass.currentState = m_previous;
    throw;
  }
}

PaintState::PaintState(RenderPass& pass, Canvas& canvas, const imaging::Matrix& transform)
    : m_pass(&pass), m_previous(pass.currentState), m_transform(transform), m_target(&canvas) {
  m_clip = &rectRegion(pass.app->transientHeap(), drawableRect(canvas.bounds()));
  pass.currentState = this;
}

PaintState::PaintState(RenderPass& pass, const imaging::Matrix& matrix, Canvas* canvas)
    : m_pass(&pass), m_previous(pass.currentState) {
  m_target = canvas != nullptr ? canvas : &m_previous->target();
  if (m_previous == nullptr) {
    m_transform = matrix;
  } else if (matrix == imaging::Matrix{}) {
    m_transform = m_previous->transform();
  } else {
    imaging::concatMatrix(m_transform, matrix, m_previous->transform());
  }
  m_clip = &rectRegion(pass.app->transientHeap(), drawableRect(m_target->bounds()));
  pass.currentState = this;
}

PaintState::~PaintState() {
  if ((m_flags & kLayerOpen) != 0) {
    try {
      compositeLayer();
    } catch (const quorrin::ErrorRecord& error) {
      if (!m_pass->deferredError) m_pass->deferredError = error;
    } catch (...) {
      if (!m_pass->deferredError) m_pass->deferredError = quorrin::ErrorRecord{nullptr, 0, 0, nullptr};
    }
  }
  m_pass->currentState = m_previous;
}

void PaintState::intersectClip(const imaging::ClipRegion& region) {
  quorrin::TransientHeap& heap = m_pass->app->transientHeap();
  m_clip = new (heap.alloc(sizeof(imaging::ClipRegion)))
      imaging::ClipRegion(imaging::ClipRegion::combine(heap, imaging::ClipRegion::kIntersection, *m_clip, region));
  m_flags |= kClipped;
}

bool PaintState::clipHolds(int32_t x, int32_t y) const {
  imaging::ClipRowWalker walker(*m_clip);
  walker.setRow(y);
  return walker.query(x).inside;
}

void PaintState::openLayer() {
  quorrin::AppContext& context = *m_pass->app;
  quorrin::TransientHeap& heap = context.transientHeap();
  Canvas& parent = *m_target;
  // Pixels outside the enclosing clip never reach the parent: the layer
  // covers the parent's bounds within it.
  const IntRect rect = IntRect::intersect(drawableRect(parent.bounds()), m_clip->bounds());
  imaging::PlaneSetRequest layout = parent.layout();
  layout.rect = rect.x0 < rect.x1 && rect.y0 < rect.y1 ? rect : IntRect{rect.x0, rect.y0, rect.x0, rect.y0};
  const imaging::PlaneTriple planes = rasterPlanes(context, layout, layout.rect);
  const imaging::RasterBounds bounds{layout.rect.x0, layout.rect.y0, layout.rect.x1,
                                     layout.rect.y1, layout.rect.x0, layout.rect.x1};
  m_layer = imaging::newTracked<Canvas>(heap, context, bounds, planes, parent.colourSpace(), layout, parent, false);
  m_target = m_layer;
  m_flags |= kLayerOpen;
}

void PaintState::compositeLayer() {
  quorrin::AppContext& context = *m_pass->app;
  quorrin::TransientHeap& heap = context.transientHeap();
  quorrin::TransientHeapMark mark(heap);
  const imaging::RasterBounds& lb = m_layer->bounds();
  const IntRect layerRect = drawableRect(lb);
  if (layerRect.x0 >= layerRect.x1 || layerRect.y0 >= layerRect.y1) return;
  imaging::PixelStage* coverage = nullptr;
  imaging::PixelStage* alpha = nullptr;
  if (m_mask.isNull() || !applyMask(*m_pass, *this, m_mask, layerRect, coverage, alpha)) {
    const imaging::Path outline = imaging::Path::rectangle(heap, float(layerRect.x0), float(layerRect.y0),
                                                           float(layerRect.x1 - layerRect.x0),
                                                           float(layerRect.y1 - layerRect.y0));
    coverage = heap.make<imaging::PathFillSource>(heap, lb, outline, imaging::Matrix{}, false);
    alpha = &imaging::makeOpacitySource(heap, m_opacity);
  }
  const IntRect rect = IntRect::intersect(IntRect::intersect(layerRect, m_clip->bounds()), coverage->bounds);
  if (rect.x0 >= rect.x1 || rect.y0 >= rect.y1) return;
  // The state's own clip lies within the enclosing one and holds back what
  // a direct painter drew outside it.
  m_previous->target().paint(rect, m_clip, *coverage, alpha, m_layer->pixelSource(rect, false));
}

}  // namespace mrend
