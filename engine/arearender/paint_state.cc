#include "arearender/paint_state.h"

#include <algorithm>
#include <cstring>

#include "arearender/area_attributes.h"
#include "arearender/area_renderer.h"
#include "arearender/clip_paths.h"
#include "arearender/path_data.h"
#include "arearender/raster_planes.h"
#include "dom/traversal.h"
#include "raster/canvas.h"
#include "raster/channel_converter.h"
#include "raster/layer_compositing.h"
#include "raster/mask_layer.h"
#include "raster/pixel_stage.h"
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

// A layer's alpha plane as a coverage: runs of transparent pixels as the
// ZERO plane, the others as the FULL one, so that ClipRegion::fromCoverage
// takes each run whole. It records the box of the painted runs it returns.
class PaintedPixels final : public imaging::PixelStage {
 public:
  explicit PaintedPixels(const imaging::RasterView& alpha)
      : m_none{imaging::zeroSample(), *imaging::zeroPlane()},
        m_all{imaging::fullSample(), *imaging::fullPlane()},
        m_alpha{alpha.data, alpha} {
    m_outputs[0] = imaging::CursorTriple{&m_none, nullptr, nullptr};
    m_outputs[1] = imaging::CursorTriple{&m_all, nullptr, nullptr};
    outputs = m_outputs;
    outputCount = 2;
    bounds = alpha.rect;
  }

  // The smallest rectangle holding every painted run returned so far; empty
  // before the first.
  [[nodiscard]] const IntRect& box() const { return m_box; }

  void setRow(int32_t y) override {
    m_alpha.setRow(y);
    m_y = y;
  }
  void nextRow() override {
    m_alpha.nextRow();
    ++m_y;
  }
  int32_t run(int32_t x, int32_t xLimit) override {
    const int32_t step = m_alpha.layout().pixelStep;
    const uint8_t* p = m_alpha.pixel(x);
    const bool transparent = *p == 0;
    int32_t end = x + 1;
    p += step;
    // Most of a layer is transparent: packed alpha is passed over eight
    // pixels a step.
    if (transparent && step == 1) {
      for (uint64_t word = 0; end + 8 <= xLimit; p += 8, end += 8) {
        std::memcpy(&word, p, sizeof word);
        if (word != 0) break;
      }
    }
    for (; end < xLimit && (*p == 0) == transparent; p += step) ++end;
    currentOutput = transparent ? 0 : 1;
    if (!transparent) include(x, end);
    return end;
  }

 private:
  void include(int32_t x0, int32_t x1) {
    if (m_box.x0 >= m_box.x1) {
      m_box = IntRect{x0, m_y, x1, m_y + 1};
      return;
    }
    m_box =
        IntRect{std::min(m_box.x0, x0), std::min(m_box.y0, m_y), std::max(m_box.x1, x1), std::max(m_box.y1, m_y + 1)};
  }

  imaging::RowCursor m_none;
  imaging::RowCursor m_all;
  imaging::RowCursor m_alpha;
  imaging::CursorTriple m_outputs[2]{};
  int32_t m_y = 0;
  IntRect m_box{0, 0, 0, 0};
};

// Sends the colour of the pixels of `rect` whose composite weight (in
// `weights`) lies strictly between 0 and 255 through the level table, as
// the compositing program does with a paint's partly covered colour.
void mapPartlyWeighted(const imaging::RasterView& weights, const imaging::RasterView& colour, const IntRect& rect,
                       const uint8_t* table) {
  const imaging::PixelLayout& l = colour.layout;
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

void compositeOnto(quorrin::AppContext& context, imaging::Canvas& target, const IntRect& rect, const imaging::ClipRegion* clip,
                   imaging::PixelStage* coverage, imaging::PixelStage* mask, const imaging::ColorSpace& space,
                   const imaging::PlaneTriple& layer, float alpha) {
  imaging::PlaneTriple planes = target.planes();
  // A level table belongs to a client canvas, which has no shape plane: the
  // composite leaves its weights in that slot (the shape of what it adds,
  // united with zero), which then pick the pixels the table maps. A canvas
  // with a shape plane of its own keeps it and goes unmapped.
  const uint8_t* table = planes.shape == nullptr ? target.levelTable() : nullptr;
  if (table != nullptr) {
    imaging::PlaneSetRequest weights;
    weights.colour = false;
    weights.shapeKind = 2;
    planes.shape = rasterPlanes(context, weights, rect).shape;
  }
  imaging::PlainRasterLayer destination(context, target.colourSpace(), planes);
  imaging::PlainRasterLayer source(context, space, layer);
  imaging::compositeLayer(destination, rect, clip, coverage, mask, source, nullptr, alpha);
  if (table != nullptr) mapPartlyWeighted(*planes.shape, *planes.colour, rect, table);
}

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
                       const uft::Value& clipValue, const mdom::Node& mask, float opacity)
    : m_pass(&pass),
      m_previous(pass.currentState),
      m_node(element),
      m_target(&m_previous->target()),
      m_clip(m_previous->m_clip),
      m_opacity(opacity),
      m_mask(mask) {
  pass.currentState = this;
  try {
    imaging::Matrix own;
    m_transform = m_previous->transform();
    if (elementTransform(element, own)) imaging::concatMatrix(m_transform, own, m_previous->transform());
    m_flags |= m_previous->flags() & kClipped;
    if ((opacity < 1 || !mask.isNull()) && !pass.directMode) openLayer();
    quorrin::TransientHeap& heap = pass.app->transientHeap();
    const IntRect bounds = drawableRect(m_target->bounds());
    if (!clipPath.isNull()) {
      intersectClip(clipRegionFor(pass, clipPath, element, bounds));
    } else if (!clipValue.isNull()) {
      const imaging::Path path = buildPathFromData(heap, clipValue);
      m_clip = imaging::ClipStack(clipRegionToPath(heap, clip(), path, bounds, m_transform));
      m_flags |= kClipped;
    }
  } catch (...) {
    pass.currentState = m_previous;
    throw;
  }
}

PaintState::PaintState(RenderPass& pass, imaging::Canvas& canvas, const imaging::Matrix& transform)
    : m_pass(&pass),
      m_previous(pass.currentState),
      m_transform(transform),
      m_target(&canvas),
      m_clip(imaging::ClipRegion(drawableRect(canvas.bounds()))) {
  pass.currentState = this;
}

PaintState::PaintState(RenderPass& pass, const imaging::Matrix& matrix, imaging::Canvas* canvas)
    : m_pass(&pass),
      m_previous(pass.currentState),
      m_target(canvas != nullptr ? canvas : &m_previous->target()),
      m_clip(imaging::ClipRegion(drawableRect(m_target->bounds()))) {
  if (m_previous == nullptr) {
    m_transform = matrix;
  } else if (matrix == imaging::Matrix{}) {
    m_transform = m_previous->transform();
  } else {
    imaging::concatMatrix(m_transform, matrix, m_previous->transform());
  }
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
  m_clip.narrow(region);
  m_flags |= kClipped;
}

bool PaintState::clipHolds(int32_t x, int32_t y) const { return m_clip.holds(x, y); }

void PaintState::openLayer() {
  quorrin::AppContext& context = *m_pass->app;
  quorrin::TransientHeap& heap = context.transientHeap();
  imaging::Canvas& parent = *m_target;
  // Pixels outside the enclosing clip never reach the parent: the layer
  // covers the parent's bounds within it. It holds the group's own result,
  // premultiplied colour in the parent's channels and an alpha, and starts
  // transparent: its planes are cleared where they lie, and the canvas
  // starts as what they hold.
  const IntRect rect = IntRect::intersect(drawableRect(parent.bounds()), m_clip.rect());
  imaging::PlaneSetRequest layout;
  layout.count = parent.layout().count;
  layout.bytesPerPixel = layout.count;
  layout.colour = parent.layout().colour;
  layout.alphaKind = 3;
  layout.rect = rect.x0 < rect.x1 && rect.y0 < rect.y1 ? rect : IntRect{rect.x0, rect.y0, rect.x0, rect.y0};
  const imaging::PlaneTriple planes = rasterPlanes(context, layout, layout.rect);
  const imaging::RasterBounds bounds{layout.rect.x0, layout.rect.y0, layout.rect.x1,
                                     layout.rect.y1, layout.rect.x0, layout.rect.x1};
  auto* transparent = heap.make<imaging::PlanesSourceMaker>(context, planes);
  m_layer =
      imaging::newTracked<imaging::Canvas>(heap, context, bounds, planes, parent.colourSpace(), layout, *transparent, false);
  m_target = m_layer;
  m_flags |= kLayerOpen;
}

void PaintState::compositeLayer() {
  quorrin::TransientHeap& heap = m_pass->app->transientHeap();
  quorrin::TransientHeapMark mark(heap);
  const IntRect reach = IntRect::intersect(drawableRect(m_layer->bounds()), m_clip.rect());
  // Only what the group painted changes the parent: the state's own clip
  // (within the enclosing one) narrowed to those pixels spares the
  // compositor the rest of the layer, and their box bounds the mask.
  const imaging::PlaneTriple own = m_layer->planes();
  PaintedPixels paintedPixels(*own.alpha);
  const imaging::ClipRegion painted = imaging::ClipRegion::combine(
      imaging::ClipRegion::kIntersection, clip(), imaging::ClipRegion::fromCoverage(reach, paintedPixels));
  const IntRect box = IntRect::intersect(painted.bounds(), paintedPixels.box());
  if (box.x0 >= box.x1 || box.y0 >= box.y1) return;
  const LayerMask mask = m_mask.isNull() ? LayerMask{} : applyMask(*m_pass, *this, m_mask, box);
  const IntRect rect = mask.found() ? IntRect::intersect(box, mask.coverage->bounds) : box;
  if (rect.x0 >= rect.x1 || rect.y0 >= rect.y1) return;
  imaging::PixelStage* values = mask.found() ? &mask.values->source(heap, rect) : nullptr;
  // What the group painted counts as painted by the parent: its alpha
  // serves as its shape too.
  const imaging::PlaneTriple layer{own.alpha, own.alpha, own.colour};
  // Opacity counts in whole levels of a byte, as the alpha of a paint does,
  // under a mask too.
  const float alpha = float(imaging::floatToByte(m_opacity)) / 255.0f;
  compositeOnto(*m_pass->app, m_previous->target(), rect, &painted, mask.coverage, values, m_layer->colourSpace(),
                layer, alpha);
}

}  // namespace mrend
