#include "arearender/hit_test.h"

#include <cfloat>

#include "arearender/area_attributes.h"
#include "arearender/area_renderer.h"
#include "arearender/element_bounds.h"
#include "arearender/glyph_runs.h"
#include "arearender/paint_dispatch.h"
#include "arearender/paint_state.h"
#include "arearender/path_data.h"
#include "arearender/shown_page_walk.h"
#include "arearender/style_scope.h"
#include "raster/canvas.h"
#include "runtime/app_context.h"
#include "runtime/error_record.h"
#include "runtime/transient_heap.h"
#include "textlayout/glyph_set.h"

namespace mrend {

namespace {

namespace imaging = quorrin::imaging;

// How much less a distance along a line counts than one across
// lines when the nearest text is looked for.
constexpr float kAlongLineWeight = 1.0f / 12;

struct HitRecord {
  mdom::Node node;
  int32_t characterIndex = -1;
  float textA = 0, textB = 0;
  float embeddedX = 0, embeddedY = 0;
  imaging::Matrix transform;
  uint8_t* hitFlag = nullptr;
  int32_t mode = 0;
  float bestDistance = FLT_MAX;
  mdom::Node nearest;
  imaging::Matrix nearestTransform;
};

// Which areas of an element count for a pointer-events code.
struct PointerAreas {
  bool fill = false;
  bool stroke = false;
};

PointerAreas pointerAreas(const StyleScope& scope) {
  const int32_t code = scope.fillStroke().pointerEvents;
  PointerAreas areas;
  if (code == 8 || (code <= 3 && scope.hidden())) return areas;
  const bool always = code == 3 || code == 7;
  const bool painted = code == 0 || code == 4;
  areas.fill = always || code == 1 || code == 5 || (painted && scope.fill() != nullptr);
  areas.stroke =
      (always || code == 2 || code == 6 || (painted && scope.stroke() != nullptr)) && scope.paint().strokeWidth > 0;
  return areas;
}

class HitWalk final : public ShownPageWalk {
 public:
  HitWalk(RenderPass& pass, HitRecord& record) : ShownPageWalk(pass), m_record(record) {}

 private:
  void element(const mdom::Node& node, int32_t kind) override {
    if (kind == kShapeKind) {
      path(node);
    } else if (kind == kTextKind) {
      text(node);
    } else if (kind == kEmbedKind && (m_record.mode & kHitNearestText) == 0) {
      embedded(node);
    }
  }

  // An embed whose object's renderer answers a hit at the point.
  void embedded(const mdom::Node& embed) {
    EmbeddedHit hit;
    if (!hitTestEmbedded(m_pass, embed, &hit)) return;
    m_record.node = embed;
    m_record.characterIndex = -1;
    m_record.textA = m_record.textB = 0;
    m_record.embeddedX = hit.x;
    m_record.embeddedY = hit.y;
    m_record.transform = hit.transform;
  }

  // A shape whose counting areas, filled white into the one-pixel canvas,
  // reach the pixel.
  void path(const mdom::Node& shape) {
    if ((m_record.mode & kHitNearestText) != 0) return;
    StyleScope scope(m_pass, shape);
    const PointerAreas areas = pointerAreas(scope);
    if (!areas.fill && !areas.stroke) return;
    const uft::Value data = attributeOf(shape, kPathAttribute);
    if (data.isNull()) return;
    quorrin::TransientHeap& heap = m_pass.app->transientHeap();
    quorrin::TransientHeapMark mark(heap);
    const imaging::Path path = buildPathFromData(heap, data);
    PaintState state(m_pass, shape, scope.effects().clipPathElement, scope.effects().clipPathValue,
                     scope.effects().maskElement, 1);
    *m_record.hitFlag = 0;
    static const SolidPaint white(1, 1, 1);
    GeometryBounds geometry(heap, shape, &path);
    if (areas.fill) {
      fillPath(m_pass, white.paint, state.transform(), path, scope.fillStroke().fillRuleEvenOdd != 0, 1, geometry);
    }
    if (areas.stroke) {
      const imaging::Path outline =
          strokeOutline(m_pass, imaging::drawableRect(state.target().bounds()), state.transform(), scope, path);
      fillPath(m_pass, white.paint, state.transform(), outline, false, 1, geometry);
    }
    if (*m_record.hitFlag == 0) return;
    m_record.node = shape;
    m_record.characterIndex = -1;
    m_record.textA = m_record.textB = 0;
    m_record.embeddedX = m_record.embeddedY = 0;
    m_record.transform = state.transform();
  }

  // A text element whose run holds the point; in nearest-text mode one that
  // does not may still be the nearest.
  void text(const mdom::Node& element) {
    const uft::Value glyphs = attributeOf(element, kGlyphsAttribute);
    if (glyphs.isNull()) return;
    StyleScope scope(m_pass, element);
    PaintState state(m_pass, element, scope.effects().clipPathElement, scope.effects().clipPathValue,
                     scope.effects().maskElement, 1);
    const int32_t code = scope.fillStroke().pointerEvents;
    const bool painted = scope.fill() != nullptr || (scope.stroke() != nullptr && scope.paint().strokeWidth > 0);
    const bool tested = code == 8   ? false
                        : code >= 5 ? true
                        : code == 4 ? painted
                        : code == 0 ? !scope.hidden() && painted
                                    : !scope.hidden();
    if (!tested) return;
    imaging::Matrix inverse;
    bool hit = false;
    // Text that the clip cuts away at the point is not hit there; it may
    // still be the nearest text.
    if (state.clipHolds(0, 0) && imaging::invertMatrix(inverse, state.transform()) != 0) {
      const float px = inverse.e, py = inverse.f;  // the device origin in the element's space
      for (GlyphRunIterator runs(glyphs, imaging::Matrix{}); runs.valid(); runs.next()) {
        const float* b = runs.accessor().getBoundingBox(runs.run());
        if (!(b[0] <= px && px < b[2] && b[1] <= py && py < b[3])) continue;
        float a = 0, c = 0;
        const int32_t k = runs.accessor().getClusterAtPoint(runs.run(), px, py, &a, &c);
        if (k < 0) continue;
        hit = true;
        m_record.node = element;
        m_record.characterIndex = k;
        m_record.textA = a;
        m_record.textB = c;
        m_record.embeddedX = m_record.embeddedY = 0;
        m_record.transform = state.transform();
      }
    }
    if (hit || (m_record.mode & kHitNearestText) == 0) return;
    const GlyphRunIterator first(glyphs, state.transform());
    if (!first.valid() || first.glyphCount() <= 0) return;
    quorrin::FloatRect box = kEmptyBox;
    addGlyphRunBounds(box, glyphs, state.transform());
    float dx = box.x0 > 0 ? box.x0 : box.x1 < 0 ? box.x1 : 0;
    float dy = box.y0 > 0 ? box.y0 : box.y1 < 0 ? box.y1 : 0;
    // Along the lines is down the columns in vertical text, whether or not
    // its glyphs stand upright (a sideways Latin run is not turned).
    (isVerticalText(element) ? dy : dx) *= kAlongLineWeight;
    const float distance = dx * dx + dy * dy;
    if (!(distance < m_record.bestDistance)) return;
    m_record.bestDistance = distance;
    m_record.nearest = element;
    m_record.nearestTransform = state.transform();
  }

  HitRecord& m_record;
};

// Records the cluster of the nearest text under a device point, with the
// run's two values; leaves the record as it is when no run answers.
void snapToClusterAt(HitRecord& record, const uft::Value& glyphs, imaging::FloatPoint devicePoint) {
  imaging::Matrix inverse;
  if (imaging::invertMatrix(inverse, record.nearestTransform) == 0) return;
  const imaging::FloatPoint p = imaging::transformPoint(inverse, devicePoint);
  for (GlyphRunIterator runs(glyphs, imaging::Matrix{}); runs.valid(); runs.next()) {
    const float* b = runs.accessor().getBoundingBox(runs.run());
    if (p.x < b[0] && p.y > b[3]) continue;
    float a = 0, c = 0;
    const int32_t k = runs.accessor().getClusterAtPoint(runs.run(), p.x, p.y, &a, &c);
    if (k < 0) continue;
    record.characterIndex = k;
    record.textA = a;
    record.textB = c;
    return;
  }
}

// The nearest text made the hit, judged along its lines (left to right, or
// top to bottom in columns): its first cluster when the text begins past
// the point, its last when it ends before it, else the cluster level with
// the point on the middle of the text's box across the lines.
void snapToNearest(HitRecord& record) {
  const uft::Value glyphs = attributeOf(record.nearest, kGlyphsAttribute);
  quorrin::FloatRect box = kEmptyBox;
  addGlyphRunBounds(box, glyphs, record.nearestTransform);
  const bool vertical = isVerticalText(record.nearest);
  record.characterIndex = 0;
  record.textA = record.textB = 0;
  if ((vertical ? box.y0 : box.x0) > 0) {
    // The text begins past the point: its first cluster.
  } else if ((vertical ? box.y1 : box.x1) < 0) {
    const mtext::GlyphSetListAccessor* list = mtext::glyphSetListAccessorOf(glyphs);
    record.characterIndex = (list != nullptr ? list->getClusterCount(glyphs) : 0) - 1;
    record.textA = record.textB = FLT_MAX;
  } else {
    const imaging::FloatPoint onMiddle =
        vertical ? imaging::FloatPoint{(box.x0 + box.x1) * 0.5f, 0} : imaging::FloatPoint{0, (box.y0 + box.y1) * 0.5f};
    snapToClusterAt(record, glyphs, onMiddle);
  }
  record.node = record.nearest;
  record.transform = record.nearestTransform;
}

}  // namespace

int32_t caretOffset(const HitResult& hit) {
  if (hit.node.isNull() || hit.characterIndex < 0) return -1;
  const uft::Value glyphs = attributeOf(hit.node, kGlyphsAttribute);
  const mtext::GlyphSetListAccessor* list = mtext::glyphSetListAccessorOf(glyphs);
  if (list == nullptr) return -1;
  return list->getTextOffsetOfCluster(glyphs, static_cast<uint32_t>(hit.characterIndex), hit.textA, hit.textB, true, 0);
}

void Renderer::hitTest(HitResult& out, int32_t x, int32_t y, int32_t, int32_t flags) {
  // Also the answer after an error: nothing hit, and every number 0.
  out = HitResult();
  if (m_treeSource == nullptr) return;
  quorrin::AppContext& context = m_context;
  quorrin::TransientHeapMark mark(context.transientHeap());
  try {
    PixelCanvas pixel(context);
    HitRecord record;
    record.hitFlag = pixel.pixel();
    record.mode = flags;
    RenderPass pass(*this, true);
    {
      // The view point lands on the pixel at the device origin.
      imaging::Matrix device = m_matrix;
      device.e -= static_cast<float>(x);
      device.f -= static_cast<float>(y);
      PaintState root(pass, device, &pixel.canvas());
      StyleScope rootScope(pass);
      const mdom::Node document = m_treeSource->rootNode(0);
      if (!document.isNull()) HitWalk(pass, record).node(document);
    }
    if ((flags & kHitNearestText) != 0 && record.node.isNull() && !record.nearest.isNull()) snapToNearest(record);
    HitResult result;
    if (!record.node.isNull()) {
      imaging::Matrix inverse;
      if (imaging::invertMatrix(inverse, record.transform) != 0) {
        result.x = inverse.e;
        result.y = inverse.f;
      }
      result.node = record.node;
      result.characterIndex = record.characterIndex;
      result.textA = record.textA;
      result.textB = record.textB;
      result.embeddedX = record.embeddedX;
      result.embeddedY = record.embeddedY;
    }
    out = result;
  } catch (const quorrin::ErrorRecord& error) {
    reportError("hitTest", error);
  } catch (...) {
    reportError("hitTest", quorrin::ErrorRecord{nullptr, 0, 0, nullptr});
  }
}

}  // namespace mrend
