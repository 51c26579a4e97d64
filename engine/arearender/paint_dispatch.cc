#include "arearender/paint_dispatch.h"

#include <algorithm>

#include "arearender/area_attributes.h"
#include "arearender/area_renderer.h"
#include "arearender/element_bounds.h"
#include "arearender/paint_state.h"
#include "arearender/path_data.h"
#include "arearender/style_scope.h"
#include "dom/traversal.h"
#include "paint/document_paint.h"
#include "raster/canvas.h"
#include "raster/clip_region.h"
#include "raster/color_space.h"
#include "raster/paint_device.h"
#include "raster/path_fill_source.h"
#include "raster/plane_buffer.h"
#include "raster/stroker.h"
#include "runtime/app_context.h"
#include "runtime/transient_heap.h"
#include "vocabulary/attribute_configs.h"

namespace mrend {

namespace {

namespace imaging = quorrin::imaging;
using quorrin::IntRect;

// Deeper trees are not painted below this many elements: the walk recurses.
constexpr int32_t kMaxNesting = 256;

// Counts an element entered; false (and nothing counted) past the limit.
class Nesting {
 public:
  explicit Nesting(RenderPass& pass) : m_pass(pass), m_entered(pass.depth < kMaxNesting) {
    if (m_entered) ++m_pass.depth;
  }
  Nesting(const Nesting&) = delete;
  Nesting& operator=(const Nesting&) = delete;
  ~Nesting() {
    if (m_entered) --m_pass.depth;
  }
  [[nodiscard]] bool entered() const { return m_entered; }

 private:
  RenderPass& m_pass;
  bool m_entered;
};

template <typename Visit>
void forEachChild(const mdom::Node& node, Visit&& visit) {
  mdom::Node child = node;
  child.traversal()->moveToChild(child, 0, true);
  for (; !child.isNull(); child.traversal()->moveToSibling(child, 1, true)) {
    if (!visit(child)) return;
  }
}

// An element state for the scope's element with the scope's clip, mask
// and the given opacity.
struct ScopedState {
  ScopedState(RenderPass& pass, const StyleScope& scope, float opacity)
      : state(pass, scope.element(), scope.effects().clipPathElement, scope.effects().clipPathValue,
              scope.effects().maskElement, opacity) {}
  PaintState state;
};

void paintPage(RenderPass& pass, const mdom::Node& page) {
  Nesting nesting(pass);
  if (!nesting.entered()) return;
  StyleScope scope(pass, page);
  ScopedState s(pass, scope, 1);
  PaintState& state = s.state;
  quorrin::TransientHeap& heap = pass.app->transientHeap();
  const uft::Value data = attributeOf(page, kPathAttribute);
  const imaging::Path outline = buildPathFromData(heap, data);
  // Everything on the page is cut at its outline; a page without one (a
  // layout page box) is not cut.
  if (!data.isNull()) {
    imaging::PathFillSource coverage(heap, state.target().bounds(), outline, state.transform(), true);
    state.intersectClip(imaging::ClipRegion::fromCoverage(imaging::drawableRect(state.target().bounds()), coverage));
  }
  if (const Paint* background = scope.effects().viewportFill) {
    GeometryBounds geometry(heap, page, &outline);
    fillPath(pass, *background, state.transform(), outline, true, 1, geometry);
  }
  paintChildren(pass, page);
}

// The children of a page set in paginated mode: groups and containers are
// entered, pages counted; only the page whose ordinal is the shown index is
// painted, and the walk ends once it is passed.
void paintPageChildren(RenderPass& pass, const mdom::Node& node, int32_t& counter) {
  const int32_t shown = pass.renderer->pageIndex();
  forEachChild(node, [&](const mdom::Node& child) {
    if (counter > shown) return false;
    switch (kindOf(child)) {
      case kGroupKind:
      case kContainerKind: {
        Nesting nesting(pass);
        if (!nesting.entered()) break;
        StyleScope scope(pass, child);
        ScopedState state(pass, scope, scope.effects().opacity);
        paintPageChildren(pass, child, counter);
        break;
      }
      case kPageKind:
        if (counter++ == shown) paintPage(pass, child);
        break;
      default:
        break;
    }
    return true;
  });
}

void paintPageSet(RenderPass& pass, const mdom::Node& pageSet) {
  if (pass.renderer->paginated() == 0) {
    if (pass.renderer->getHost() == nullptr || pass.renderer->getHost()->canContinue()) paintGroup(pass, pageSet);
    return;
  }
  const uft::Value number = attributeOf(pageSet, kPageSetNumberAttribute);
  if (static_cast<int32_t>(numberValue(number, 0)) != pass.renderer->pageSetNumber()) return;
  Nesting nesting(pass);
  if (!nesting.entered()) return;
  StyleScope scope(pass, pageSet);
  ScopedState state(pass, scope, scope.effects().opacity);
  int32_t counter = 0;
  paintPageChildren(pass, pageSet, counter);
}

void paintPath(RenderPass& pass, const mdom::Node& shape) {
  StyleScope scope(pass, shape);
  if (scope.hidden()) return;
  const Paint* fill = scope.fill();
  const Paint* stroke = scope.stroke();
  if (fill == nullptr && stroke == nullptr) return;
  const uft::Value data = attributeOf(shape, kPathAttribute);
  if (data.isNull()) return;
  quorrin::TransientHeap& heap = pass.app->transientHeap();
  // The path, outline, state and layer of the shape go when it is painted.
  quorrin::TransientHeapMark mark(heap);
  const imaging::Path path = buildPathFromData(heap, data);
  const bool strokeVisible = stroke != nullptr && scope.paint().strokeWidth > 0;
  const FillStrokeProperties& fs = scope.fillStroke();
  float opacity = scope.effects().opacity;
  float fillOpacity = fs.fillOpacity;
  float strokeOpacity = fs.strokeOpacity;
  // Only a shape that paints both a fill and a stroke needs a group layer
  // for its opacity; otherwise the opacity goes into its one paint.
  if (opacity < 1 && !(fill != nullptr && strokeVisible)) {
    fillOpacity *= opacity;
    strokeOpacity *= opacity;
    opacity = 1;
  }
  ScopedState s(pass, scope, opacity);
  PaintState& state = s.state;
  GeometryBounds geometry(heap, shape, &path);
  if (fill != nullptr) {
    fillPath(pass, *fill, state.transform(), path, fs.fillRuleEvenOdd != 0, fillOpacity, geometry);
  }
  if (strokeVisible) {
    const imaging::Path outline =
        strokeOutline(pass, imaging::drawableRect(state.target().bounds()), state.transform(), scope, path);
    fillPath(pass, *stroke, state.transform(), outline, false, strokeOpacity, geometry);
  }
}

// Painting composites onto the tile as onto a layer, which keeps colour
// weighted by alpha; the tile is drawn as a colour of its own under its
// alpha, which would weigh the colour twice. So the tile's colour is divided
// by its alpha once painted, and weighted again before a later cell is
// painted into the same raster (the direct strategy paints every cell
// there).
void weighColour(const imaging::PlaneTriple& tile, bool divide) {
  if (tile.colour == nullptr || tile.alpha == nullptr) return;
  const imaging::RasterView& colour = *tile.colour;
  const imaging::RasterView& alpha = *tile.alpha;
  const int32_t samples = colour.layout.samples();
  const IntRect& rect = alpha.rect;
  for (int32_t y = rect.y0; y < rect.y1; ++y) {
    for (int32_t x = rect.x0; x < rect.x1; ++x) {
      const int32_t a = *alpha.pixel(x, y);
      if (a == 0 || a == 255) continue;
      uint8_t* c = colour.pixel(x, y);
      for (int32_t k = 0; k < samples; ++k) {
        uint8_t& sample = c[k * colour.layout.sampleStep];
        sample = static_cast<uint8_t>(divide ? std::min(255, (sample * 255 + a / 2) / a) : (sample * a + 127) / 255);
      }
    }
  }
}

// Paints the content of pattern tiles for the paint servers: the pattern
// element's children into the tile raster under the tile's matrix, in the
// current pass, inheriting nothing.
class PatternPainter final : public imaging::PaintServerRenderer {
 public:
  explicit PatternPainter(RenderPass& pass) : m_pass(pass) {}

  bool paintChildren(const mdom::Node& element, const imaging::PlaneTriple& target,
                     const imaging::Matrix& drawing) override {
    if (target.alpha == nullptr) return false;
    quorrin::AppContext& context = *m_pass.app;
    const IntRect rect = target.alpha->rect;
    imaging::PlaneSetRequest layout;
    layout.colour = target.colour != nullptr;
    layout.count = layout.colour ? target.colour->layout.samples() : 0;
    layout.alphaKind = 3;
    layout.rect = rect;
    const quorrin::RCPtr<imaging::ColorSpace> space =
        imaging::getDeviceColorSpace(context, layout.count == 3 ? imaging::kFamilyRgb : imaging::kFamilyGray);
    weighColour(target, false);
    imaging::PlanesSourceMaker initial(context, target);
    imaging::Canvas canvas(context, imaging::rasterBounds(rect), target, *space, layout, initial, false);
    PaintState root(m_pass, canvas, drawing);
    StyleScope scope(m_pass);
    mrend::paintChildren(m_pass, element);
    weighColour(target, true);
    return true;
  }

 private:
  RenderPass& m_pass;
};

}  // namespace

void paintGroup(RenderPass& pass, const mdom::Node& node) {
  Nesting nesting(pass);
  if (!nesting.entered()) return;
  StyleScope scope(pass, node);
  ScopedState state(pass, scope, scope.effects().opacity);
  paintChildren(pass, node);
}

void paintNode(RenderPass& pass, const mdom::Node& node) {
  RendererHost* host = pass.renderer->getHost();
  switch (kindOf(node)) {
    case kPageKind:
      paintPage(pass, node);
      break;
    case kPageSetKind:
      paintPageSet(pass, node);
      break;
    case kDocumentKind:
    case kGroupKind:
    case kContainerKind:
      if (host == nullptr || host->canContinue()) paintGroup(pass, node);
      break;
    case kShapeKind:
      paintPath(pass, node);
      break;
    case kTextKind:
      paintText(pass, node);
      break;
    case kEmbedKind:
      paintEmbedded(pass, node);
      break;
    default:
      break;
  }
}

void paintChildren(RenderPass& pass, const mdom::Node& node) {
  forEachChild(node, [&](const mdom::Node& child) {
    paintNode(pass, child);
    return true;
  });
}

void paintCoverage(RenderPass& pass, imaging::PixelStage& coverage, const Paint& paint,
                   const imaging::Matrix& transform, float opacity, imaging::BoundsProvider& geometry) {
  imaging::DocumentPaint documentPaint;
  if (paint.element != nullptr) {
    documentPaint.server = *paint.element;
  } else if (paint.components != nullptr) {
    documentPaint.colour = paint.components;
    documentPaint.componentCount = paint.componentCount;
  } else {
    return;
  }
  imaging::PaintDevice& device = pass.currentState->device();
  const imaging::Canvas& canvas = *device.canvas();
  const IntRect fillRect = imaging::drawableRect(canvas.bounds());
  imaging::PaintSources sources;
  PatternPainter patterns(pass);
  imaging::createGradientSource(*pass.app, documentPaint, &patterns, sources, canvas.colourSpace().components() > 1,
                                transform, fillRect, opacity, &geometry);
  const IntRect rect =
      IntRect::intersect(IntRect::intersect(fillRect, pass.currentState->clip().bounds()), coverage.bounds);
  if (rect.x0 >= rect.x1 || rect.y0 >= rect.y1 || sources.colour == nullptr) return;
  device.paintSources(rect, coverage, sources.opacity, *sources.colour);
}

void fillPath(RenderPass& pass, const Paint& paint, const imaging::Matrix& transform, const imaging::Path& path,
              bool evenOdd, float opacity, imaging::BoundsProvider& geometry) {
  quorrin::TransientHeap& heap = pass.app->transientHeap();
  quorrin::TransientHeapMark mark(heap);
  imaging::PathFillSource& coverage =
      *heap.make<imaging::PathFillSource>(heap, pass.currentState->target().bounds(), path, transform, evenOdd);
  paintCoverage(pass, coverage, paint, transform, opacity, geometry);
}

imaging::Path strokeOutline(RenderPass& pass, const IntRect& deviceBounds, const imaging::Matrix& transform,
                            const StyleScope& scope, const imaging::Path& path) {
  const FillStrokeProperties& fs = scope.fillStroke();
  imaging::StrokeParams params;
  params.width = scope.paint().strokeWidth;
  params.miterLimit = fs.miterLimit;
  params.join = fs.lineJoin;
  params.cap = fs.lineCap;
  params.dashPhase = fs.dashOffset;
  params.dashes = fs.dashArray;
  params.thinned = false;
  params.gridFitted = false;
  quorrin::TransientHeap& heap = pass.app->transientHeap();
  imaging::Path outline(heap);
  imaging::Stroker(params, deviceBounds, transform).strokePath(heap, path, outline);
  return outline;
}

}  // namespace mrend
