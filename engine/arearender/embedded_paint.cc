#include <cstring>

#include "arearender/area_attributes.h"
#include "arearender/area_renderer.h"
#include "arearender/paint_dispatch.h"
#include "arearender/paint_state.h"
#include "arearender/screen_walk.h"
#include "arearender/style_scope.h"
#include "expansion/embedded_object.h"
#include "raster/canvas.h"
#include "raster/color_space.h"
#include "raster/paint_device.h"
#include "render/canvas_surface.h"
#include "render/render_records.h"
#include "runtime/app_context.h"
#include "runtime/transient_heap.h"

namespace mrend {

namespace {

namespace imaging = quorrin::imaging;
using quorrin::IntRect;

// Bytes of a pixel of the temporary layer: B, G, R, A.
constexpr int32_t kLayerPixel = 4;

// Sets the object's suppress flag for the life of the scope: repaint
// requests that painting causes are dropped.
class SuppressedRepaints {
 public:
  explicit SuppressedRepaints(xda::EmbeddedObject& object) : m_object(object), m_saved(object.suppressRepaint) {
    object.suppressRepaint = true;
  }
  SuppressedRepaints(const SuppressedRepaints&) = delete;
  SuppressedRepaints& operator=(const SuppressedRepaints&) = delete;
  ~SuppressedRepaints() { m_object.suppressRepaint = m_saved; }

 private:
  xda::EmbeddedObject& m_object;
  bool m_saved;
};

// The renderer paints into a transparent BGRA layer over the canvas's
// drawable pixels, which is then composited onto the canvas within the
// state's clip, its RGB converted to the canvas's colour space.
void paintThroughLayer(RenderPass& pass, PaintState& state, dpdoc::Renderer& renderer) {
  imaging::Canvas& canvas = state.target();
  quorrin::AppContext& context = *pass.app;
  quorrin::TransientHeap& heap = context.transientHeap();
  const IntRect rect = imaging::drawableRect(canvas.bounds());
  if (rect.x0 >= rect.x1 || rect.y0 >= rect.y1) return;
  const int32_t stride = (rect.x1 - rect.x0) * kLayerPixel;
  const size_t bytes = static_cast<size_t>(stride) * static_cast<size_t>(rect.y1 - rect.y0);
  auto* pixels = static_cast<uint8_t*>(heap.alloc(bytes));
  std::memset(pixels, 0, bytes);
  CanvasSurface surface(kLayerPixel, stride, dpdoc::kPixelBGRA, pixels, rect.x0, rect.y0);
  const imaging::RasterBounds& k = canvas.bounds();
  renderer.paint(k.x0, k.y0, k.x1, k.y1, &surface);
  // Colour: red at offset 2, samples running backwards; alpha at offset 3,
  // which also serves as the shape of what the renderer painted. The
  // renderer composites onto transparent black, so the colour is
  // premultiplied.
  auto* colour = heap.make<imaging::RasterView>(imaging::RasterView{pixels, rect, {3, 2, -1, kLayerPixel, stride, 0}});
  auto* alpha = heap.make<imaging::RasterView>(imaging::RasterView{pixels, rect, {-1, 3, 1, kLayerPixel, stride, 0}});
  const quorrin::RCPtr<imaging::ColorSpace> rgb = imaging::getDeviceColorSpace(context, imaging::kFamilyRgb);
  state.device().compositePlanes(rect, *rgb, imaging::PlaneTriple{alpha, alpha, colour});
}

// The object of an embed that shows: not hidden, sized w by h above 0, with
// a renderer. Null otherwise.
xda::EmbeddedObject* shownObject(const StyleScope& scope, const mdom::Node& embed, float* w, float* h) {
  if (scope.hidden()) return nullptr;
  *w = numberAttribute(embed, kWidthAttribute, 0);
  *h = numberAttribute(embed, kHeightAttribute, 0);
  if (!(*w > 0 && *h > 0)) return nullptr;
  xda::EmbeddedObject* object = xda::EmbeddedObject::of(attributeOf(embed, kObjectDataAttribute));
  return object != nullptr && object->renderer() != nullptr ? object : nullptr;
}

// A transform that collapses an axis shows nothing.
bool degenerate(const imaging::Matrix& t) { return (t.a == 0 && t.b == 0) || (t.c == 0 && t.d == 0); }

}  // namespace

void paintEmbedded(RenderPass& pass, const mdom::Node& embed) {
  StyleScope scope(pass, embed);
  float w = 0, h = 0;
  xda::EmbeddedObject* object = shownObject(scope, embed, &w, &h);
  if (object == nullptr) return;
  dpdoc::Renderer& renderer = *object->renderer();
  quorrin::TransientHeap& heap = pass.app->transientHeap();
  quorrin::TransientHeapMark mark(heap);
  // Under a mask or an opacity the state opens a group layer.
  PaintState state(pass, embed, scope.effects().clipPathElement, scope.effects().clipPathValue,
                   scope.effects().maskElement, scope.effects().opacity);
  SuppressedRepaints suppressed(*object);
  renderer.setViewport(w, h, 1);
  const imaging::Matrix& t = state.transform();
  if (degenerate(t)) return;
  object->placement = dpdoc::Matrix{t.a, t.b, t.c, t.d, t.e, t.f};
  renderer.setViewMatrix(object->placement);
  imaging::Canvas& canvas = state.target();
  const int32_t components = canvas.colourSpace().components();
  const int32_t format = channelFormatOf(canvas);
  const imaging::PlaneTriple planes = canvas.planes();
  // The embedded renderer never honours clips: it paints straight into the
  // target only where nothing is clipped, in a format of the target's (a
  // group layer, whose alpha plane no format holds, has none).
  const bool straight = (state.flags() & PaintState::kClipped) == 0;
  if (straight && (components == 1 || components == 3) && format >= 0 && planes.colour != nullptr &&
      renderer.acceptsEvent(format)) {
    const imaging::RasterView& view = *planes.colour;
    CanvasSurface surface(view.layout.pixelStep, view.layout.rowStride, format, view.data, view.rect.x0, view.rect.y0);
    const imaging::RasterBounds& k = canvas.bounds();
    renderer.paint(k.x0, k.y0, k.x1, k.y1, &surface);
  } else {
    paintThroughLayer(pass, state, renderer);
  }
}

bool hitTestEmbedded(RenderPass& pass, const mdom::Node& embed, EmbeddedHit* hit) {
  StyleScope scope(pass, embed);
  float w = 0, h = 0;
  xda::EmbeddedObject* object = shownObject(scope, embed, &w, &h);
  if (object == nullptr) return false;
  dpdoc::Renderer& renderer = *object->renderer();
  quorrin::TransientHeap& heap = pass.app->transientHeap();
  quorrin::TransientHeapMark mark(heap);
  PaintState state(pass, embed, scope.effects().clipPathElement, scope.effects().clipPathValue,
                   scope.effects().maskElement, scope.effects().opacity);
  renderer.setViewport(w, h, 1);
  const imaging::Matrix& t = state.transform();
  imaging::Matrix inverse;
  if (degenerate(t) || imaging::invertMatrix(inverse, t) == 0) return false;
  // A point where the clip cuts the picture away does not reach it.
  if (!state.clipHolds(0, 0)) return false;
  // The point under test sits at the device origin: in the element's space
  // it is the inverse's translation, which the placement of the last paint
  // takes into the view the object's renderer knows.
  const dpdoc::Matrix& m = object->placement;
  const double x = m.a * inverse.e + m.c * inverse.f + m.e;
  const double y = m.b * inverse.e + m.d * inverse.f + m.f;
  dpdoc::Location* found = renderer.hitTest(x, y, 3);
  if (found == nullptr) return false;
  found->release();
  hit->x = static_cast<float>(x);
  hit->y = static_cast<float>(y);
  hit->transform = t;
  return true;
}

void walkEmbedded(RenderPass& pass, const mdom::Node& embed, ScreenWalker& walker, LocationMaker* maker) {
  StyleScope scope(pass, embed);
  float w = 0, h = 0;
  if (shownObject(scope, embed, &w, &h) == nullptr) return;
  quorrin::TransientHeapMark mark(pass.app->transientHeap());
  PaintState state(pass, embed, scope.effects().clipPathElement, scope.effects().clipPathValue,
                   scope.effects().maskElement, scope.effects().opacity);
  const float bounds[4] = {0, 0, w, h};
  ScreenItem item(ScreenItem::kEmbedded, bounds, state.transform(), maker, embed);
  walker.beginItem(item);
  walker.endItem(item);
}

}  // namespace mrend
