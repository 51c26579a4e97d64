#pragma once

#include <cstdint>

#include "arearender/area_attributes.h"
#include "dom/node.h"
#include "foundation/value.h"
#include "raster/stroker.h"

namespace quorrin {
class AppContext;
class TransientHeap;
}

namespace mrend {

class StyleScope;

// A paint: the currentColor marker, a solid colour or a paint-server
// element. Paints live in the transient heap of the pass (element nodes in
// node holders released with the heap's mark); null stands for no paint.
struct Paint {
  bool isCurrentColor = false;
  const float* components = nullptr;    // solid colours: the three below
  const mdom::Node* element = nullptr;  // paint servers
  const StyleScope* scope = nullptr;    // the scope that resolved the reference
  float inlineComponents[3] = {0, 0, 0};
  int32_t componentCount = 0;

  // The process's constant paints.
  [[nodiscard]] static const Paint& black();
  [[nodiscard]] static const Paint& currentColor();
};

// A solid paint whose components point into itself: built in place.
struct SolidPaint {
  SolidPaint(float red, float green, float blue) {
    paint.inlineComponents[0] = red;
    paint.inlineComponents[1] = green;
    paint.inlineComponents[2] = blue;
    paint.components = paint.inlineComponents;
    paint.componentCount = 3;
  }
  SolidPaint(const SolidPaint&) = delete;
  SolidPaint& operator=(const SolidPaint&) = delete;
  Paint paint;
};

// Inherited paint properties.
struct PaintProperties {
  int32_t visibility = 0;  // 0 visible, 1 hidden, 2 collapse
  const Paint* colorPaint = &Paint::black();
  const Paint* fillPaint = &Paint::currentColor();
  const Paint* strokePaint = nullptr;
  float strokeWidth = 1;
};

// Inherited fill and stroke properties.
struct FillStrokeProperties {
  float fillOpacity = 1;
  int32_t fillRuleEvenOdd = 0;
  float strokeOpacity = 1;
  quorrin::imaging::DashVector dashArray;
  float dashOffset = 0;
  int32_t lineCap = quorrin::imaging::kCapButt;
  int32_t lineJoin = quorrin::imaging::kJoinMiter;
  float miterLimit = 4;
  int32_t clipRuleEvenOdd = 0;
  int32_t pointerEvents = 0;  // 0 visiblePainted, see the keyword table of resolveProperties
};

// Effects of one element, not inherited.
struct ElementEffects {
  const Paint* viewportFill = nullptr;
  float opacity = 1;
  mdom::Node clipPathElement;
  uft::Value clipPathValue;  // an svg::Path clipped even-odd, or null
  mdom::Node maskElement;
};

// The default records every scope of a pass (or of a clip evaluation)
// starts from, and the innermost scope.
struct StyleContext {
  explicit StyleContext(quorrin::AppContext& context) : app(&context) {}
  StyleContext(const StyleContext&) = delete;
  StyleContext& operator=(const StyleContext&) = delete;

  quorrin::AppContext* app;
  ElementEffects defaultEffects;
  PaintProperties defaultPaint;
  FillStrokeProperties defaultFillStroke;
  StyleScope* current = nullptr;
};

// The painting properties of one element, pushed on a style context while
// the element is handled and popped when the scope ends. A scope shares its
// enclosing scope's inherited records and the context's default effects
// until it writes one: the first write copies the record into the transient
// heap (released with the heap's mark).
class StyleScope {
 public:
  // A scope for `element`: its computed properties resolved over the
  // enclosing scope's. Raises the heap's errors.
  StyleScope(StyleContext& context, const mdom::Node& element);
  // A root scope without element over the context's defaults.
  explicit StyleScope(StyleContext& context);
  StyleScope(const StyleScope&) = delete;
  StyleScope& operator=(const StyleScope&) = delete;
  ~StyleScope();

  [[nodiscard]] const ElementEffects& effects() const { return *m_effects; }
  [[nodiscard]] const PaintProperties& paint() const { return *m_paint; }
  [[nodiscard]] const FillStrokeProperties& fillStroke() const { return *m_fillStroke; }
  [[nodiscard]] const mdom::Node& element() const { return m_element; }
  [[nodiscard]] bool hidden() const { return m_paint->visibility != 0; }
  // The fill and stroke paints with currentColor resolved.
  [[nodiscard]] const Paint* fill() const;
  [[nodiscard]] const Paint* stroke() const;

 private:
  void resolveProperties();
  void resolveProperty(int32_t ordinal, const uft::Value& value);
  ElementEffects& writableEffects();
  PaintProperties& writablePaint();
  FillStrokeProperties& writableFillStroke();

  StyleContext* m_context;
  StyleScope* m_enclosing;
  mdom::Node m_element;
  const ElementEffects* m_effects;
  const PaintProperties* m_paint;
  const FillStrokeProperties* m_fillStroke;
  uint32_t m_owned = 0;  // bit 0 effects, bit 1 paint, bit 2 fill and stroke
};

// The record's colorPaint when `paint` is the currentColor marker, else
// `paint` (null stays null).
[[nodiscard]] const Paint* resolveCurrentColor(const PaintProperties& properties, const Paint* paint);

// Property values made into paints and references; what does not fit gives
// no paint or no reference. New paints come from the context's transient
// heap; raises its errors.
[[nodiscard]] const Paint* paintFromValue(const StyleScope& scope, quorrin::TransientHeap& heap,
                                          const uft::Value& value);
[[nodiscard]] const Paint* colorPaintFromValue(quorrin::TransientHeap& heap, const uft::Value& value);

// A number attribute of an element: absent or of another type the default;
// a percentage counts as its number × 0.01, any other css::Length as its
// number.
[[nodiscard]] float numberAttribute(const mdom::Node& element, AreaAttribute attribute, float fallback);

// A float of a number value (integers included), or the fallback.
[[nodiscard]] float numberValue(const uft::Value& value, float fallback);

// The node type codes of the area-tree kinds: (name index << 8) | 1.
enum AreaKind : int32_t {
  kDocumentKind = 9,
  kGroupKind = 257,
  kPageKind = 513,
  kPageSetKind = 769,
  kShapeKind = 1025,
  kTextKind = 1281,
  kClipPathKind = 1537,
  kMaskKind = 1793,
  kEmbedKind = 3073,
  kContainerKind = 3585,
};

[[nodiscard]] int32_t kindOf(const mdom::Node& node);

}  // namespace mrend
