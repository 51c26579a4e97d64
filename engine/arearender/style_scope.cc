/*
 * Resolves the painting properties of an element over those of its enclosing scope. A StyleScope
 * starts by pointing at shared records, then `resolveProperties` walks the element's attributes
 * and `resolveProperty` stores each known one through a `writable...` method, which copies the
 * record first if the scope does not own it yet. Colours and references become Paint objects in
 * the transient heap. Scopes form a stack through the context's `current` pointer, so they must
 * end in the reverse order of their construction.
 */
#include "arearender/area_attributes.h"
#include "arearender/style_scope.h"

#include <algorithm>
#include <vector>

#include "dom/attr_config.h"
#include "dom/link_value.h"
#include "dom/traversal.h"
#include "foundation/string.h"
#include "foundation/vector.h"
#include "paint/node_holder.h"
#include "raster/tracked_alloc.h"
#include "runtime/app_context.h"
#include "runtime/transient_heap.h"
#include "style/css_color.h"
#include "style/css_length.h"
#include "style/css_values.h"
#include "style/svg_path.h"
#include "vocabulary/attribute_configs.h"

namespace mrend {

namespace {

namespace imaging = quorrin::imaging;

// These values are compared with AttrConfig::ordinal in resolveProperties and resolveProperty, so
// they must agree with the numbering of the attribute configurations.
enum Ordinal : int32_t {
  kFillOpacity = 30,
  kFill = 31,
  kStrokeOpacity = 32,
  kStroke = 33,
  kStrokeWidth = 34,
  kStrokeLinecap = 35,
  kStrokeLinejoin = 36,
  kStrokeMiterlimit = 37,
  kStrokeDashoffset = 38,
  kStrokeDasharray = 39,
  kOpacity = 40,
  kViewportFill = 44,
  kColor = 45,
  kClipPath = 46,
  kClipRule = 47,
  kFillRule = 48,
  kMask = 49,
  kVisibility = 162,
  kPointerEvents = 165,
};

// The index of a keyword in `words`, or the fallback.
template <size_t N>
int32_t keywordIndex(const uft::Value& value, const char* const (&words)[N], const int32_t (&codes)[N],
                     int32_t fallback) {
  // Both arrays have the same length N by the template, and the word at index i stands for the
  // code at index i, so the two lists must be edited together.
  for (size_t i = 0; i < N; ++i) {
    if (isKeyword(value, words[i])) return codes[i];
  }
  return fallback;
}

float clampedUnit(float x) { return x < 0 ? 0 : x > 1 ? 1 : x; }

// No destructor is run for a Paint made here; it holds only numbers and plain pointers, so
// dropping its memory is enough.
Paint* newPaint(quorrin::TransientHeap& heap) { return new (heap.alloc(sizeof(Paint))) Paint(); }

const Paint* solidPaint(quorrin::TransientHeap& heap, const css::RGBColor& colour);

// The element a link value designates from `context`, or a null node.
mdom::Node linkTarget(const uft::Value& value, const mdom::Node& context) {
  mdom::Node target;
  if (mdom::Link::isLink(value) && !context.isNull()) mdom::Link::target(&target, value, context);
  return target;
}

// A length entry counts by its magnitude whatever its unit, a plain number by its value, and
// anything else as 0, so the entries keep their positions: a list of 4, a keyword and 2 gives 4,
// 0, 2.
void setDashes(quorrin::AppContext& context, imaging::DashVector& dashes, const uft::Value& value) {
  const css::DashArray* array = css::DashArray::fromValue(value);
  std::vector<float> entries;
  if (array != nullptr && uft::Vector::isVector(array->dashes)) {
    const uint32_t count = uft::Vector::length(array->dashes);
    entries.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
      const uft::Value& entry = *uft::Vector::at(array->dashes, i);
      const css::Length* length = css::Length::fromValue(entry);
      entries.push_back(length != nullptr ? length->magnitude : numberValue(entry, 0));
    }
  }
  // Anything that is no dash list reads as no dashes.
  dashes.set(context, entries.data(), static_cast<int32_t>(entries.size()));
}

}  // namespace

namespace {

}  // namespace

// SolidPaint points into itself, so the static object is built in place and only a reference to
// its inner paint is given out.
const Paint& Paint::black() {
  static const SolidPaint solid(0, 0, 0);
  return solid.paint;
}

namespace {

// The whole SolidPaint is placed in the heap, not just a Paint copied out of it, because
// `components` points at the array inside that same object.
const Paint* solidPaint(quorrin::TransientHeap& heap, const css::RGBColor& colour) {
  return &(new (heap.alloc(sizeof(SolidPaint))) SolidPaint(colour.red, colour.green, colour.blue))->paint;
}

}  // namespace

// Users recognise the marker by its isCurrentColor flag, not by its address, and replace it
// through resolveCurrentColor when the paint is read.
const Paint& Paint::currentColor() {
  static const Paint paint = [] {
    Paint p;
    p.isCurrentColor = true;
    return p;
  }();
  return paint;
}

float numberValue(const uft::Value& value, float fallback) {
  if (value.isInt()) return static_cast<float>(value.asInt());
  if (!value.isNull() && value.isNumber()) return value.asFloat();
  return fallback;
}

float numberAttribute(const mdom::Node& element, AreaAttribute attribute, float fallback) {
  const uft::Value value = attributeOf(element, attribute);
  if (value.isNull()) return fallback;
  // Percentages are fractions; other lengths count in user units.
  if (const css::Length* length = css::Length::fromValue(value)) {
    // The unit decides the scale: 50% gives 0.5, while a length of 50 in another unit gives 50.
    return isKeyword(length->unit, "%") ? length->magnitude * 0.01f : length->magnitude;
  }
  return numberValue(value, fallback);
}

// A null node gives 0, which is none of the AreaKind codes, so callers can compare the kind of a
// link target without a null test first.
int32_t kindOf(const mdom::Node& node) { return node.isNull() ? 0 : node.traversal()->nodeType(node); }

// One step is enough: this file sets colorPaint to black, a solid paint or null, never to the
// marker. Resolving at read time lets a child that changes only its colour also change an
// inherited currentColor fill.
const Paint* resolveCurrentColor(const PaintProperties& properties, const Paint* paint) {
  return paint != nullptr && paint->isCurrentColor ? properties.colorPaint : paint;
}

const Paint* colorPaintFromValue(quorrin::TransientHeap& heap, const uft::Value& value) {
  const css::RGBColor* colour = css::RGBColor::fromValue(value);
  return colour != nullptr ? solidPaint(heap, *colour) : nullptr;
}

// The tests run from keyword to colour to link. Any string other than the two spellings of the
// marker gives null, that is, no paint.
const Paint* paintFromValue(const StyleScope& scope, quorrin::TransientHeap& heap, const uft::Value& value) {
  if (value.isNull()) return nullptr;
  // The paint parser gives the keyword in lower case.
  if (value.isString()) {
    return isKeyword(value, "currentcolor") || isKeyword(value, "currentColor") ? &Paint::currentColor() : nullptr;
  }
  if (const css::RGBColor* colour = css::RGBColor::fromValue(value)) return solidPaint(heap, *colour);
  const mdom::Node target = linkTarget(value, scope.element());
  if (target.isNull()) return nullptr;
  Paint* p = newPaint(heap);
  p->element = &imaging::holdNode(heap, target).node();
  // The paint keeps a bare pointer to the scope, so it may be used only while that scope lives.
  // Scopes that inherit the paint are nested inside it and end earlier.
  p->scope = &scope;
  return p;
}

StyleScope::StyleScope(StyleContext& context)
    : m_context(&context),
      m_enclosing(context.current),
      m_effects(&context.defaultEffects),
      m_paint(&context.defaultPaint),
      m_fillStroke(&context.defaultFillStroke) {
  context.current = this;
}

// Paint and fill-stroke records are inherited by sharing the enclosing scope's pointers, while
// effects start from the context's defaults, so a parent's opacity, clip or mask is not applied
// again by its children.
StyleScope::StyleScope(StyleContext& context, const mdom::Node& element)
    : m_context(&context),
      m_enclosing(context.current),
      m_element(element),
      m_effects(&context.defaultEffects),
      m_paint(m_enclosing != nullptr ? m_enclosing->m_paint : &context.defaultPaint),
      m_fillStroke(m_enclosing != nullptr ? m_enclosing->m_fillStroke : &context.defaultFillStroke) {
  context.current = this;
  resolveProperties();
}

StyleScope::~StyleScope() { m_context->current = m_enclosing; }

const Paint* StyleScope::fill() const { return resolveCurrentColor(*m_paint, m_paint->fillPaint); }
const Paint* StyleScope::stroke() const { return resolveCurrentColor(*m_paint, m_paint->strokePaint); }

ElementEffects& StyleScope::writableEffects() {
  // The ownership bit is set after the copy, so an allocation that throws leaves the scope still
  // sharing the old record. Later writes find the bit set and change the same copy.
  if ((m_owned & 1) == 0) {
    m_effects = imaging::newTracked<ElementEffects>(m_context->app->transientHeap(), *m_effects);
    m_owned |= 1;
  }
  return const_cast<ElementEffects&>(*m_effects);
}

PaintProperties& StyleScope::writablePaint() {
  if ((m_owned & 2) == 0) {
    // PaintProperties has only numbers and plain pointers, so placement in the heap is enough. The
    // other two records have members such as nodes, a value or a dash vector and go through
    // newTracked.
    m_paint = new (m_context->app->transientHeap().alloc(sizeof(PaintProperties))) PaintProperties(*m_paint);
    m_owned |= 2;
  }
  return const_cast<PaintProperties&>(*m_paint);
}

FillStrokeProperties& StyleScope::writableFillStroke() {
  if ((m_owned & 4) == 0) {
    m_fillStroke = imaging::newTracked<FillStrokeProperties>(m_context->app->transientHeap(), *m_fillStroke);
    m_owned |= 4;
  }
  return const_cast<FillStrokeProperties&>(*m_fillStroke);
}

// Other kinds return before any attribute is read and keep the shared records unchanged.
void StyleScope::resolveProperties() {
  const int32_t kind = kindOf(m_element);
  switch (kind) {
    case kDocumentKind: case kGroupKind: case kPageKind: case kPageSetKind: case kShapeKind:
    case kTextKind: case kClipPathKind: case kMaskKind: case kContainerKind: case kEmbedKind:
      break;
    default:
      return;
  }
  mdom::Traversal* t = m_element.traversal();
  const uft::Value* name = nullptr;
  const uft::Value* value = nullptr;
  // The position starts at 0 and each call returns the next one; a returned 0 ends the loop.
  for (intptr_t p = t->nextAttribute(m_element, -1, 0, &name, &value); p != 0;
       p = t->nextAttribute(m_element, -1, p, &name, &value)) {
    const mdom::AttrConfig* config = name != nullptr ? mdom::AttrConfig::fromValue(*name) : nullptr;
    if (config == nullptr) continue;
    // An embed keeps its parent's paint and visibility; only how it is
    // blended and cut as a whole is its own.
    const int32_t ordinal = config->ordinal;
    if (kind == kEmbedKind && ordinal != kOpacity && ordinal != kClipPath && ordinal != kMask) continue;
    resolveProperty(ordinal, *value);
  }
}

// A value that does not fit replaces the inherited one with the fallback instead of leaving it
// alone: under a parent with miter limit 8, a child whose limit is no number gets 4.
void StyleScope::resolveProperty(int32_t ordinal, const uft::Value& v) {
  quorrin::TransientHeap& heap = m_context->app->transientHeap();
  switch (ordinal) {
    case kFillOpacity: writableFillStroke().fillOpacity = clampedUnit(numberValue(v, 1)); break;
    case kFill: writablePaint().fillPaint = paintFromValue(*this, heap, v); break;
    case kStrokeOpacity: writableFillStroke().strokeOpacity = clampedUnit(numberValue(v, 1)); break;
    case kStroke: writablePaint().strokePaint = paintFromValue(*this, heap, v); break;
    case kStrokeWidth: writablePaint().strokeWidth = numberValue(v, 1); break;
    case kStrokeLinecap: {
      static const char* const words[] = {"round", "square"};
      writableFillStroke().lineCap = keywordIndex(v, words, {imaging::kCapRound, imaging::kCapSquare}, 0);
      break;
    }
    case kStrokeLinejoin: {
      static const char* const words[] = {"bevel", "round"};
      writableFillStroke().lineJoin = keywordIndex(v, words, {imaging::kJoinBevel, imaging::kJoinRound}, 0);
      break;
    }
    case kStrokeMiterlimit: writableFillStroke().miterLimit = numberValue(v, 4); break;
    case kStrokeDashoffset: writableFillStroke().dashOffset = numberValue(v, 0); break;
    case kStrokeDasharray: setDashes(*m_context->app, writableFillStroke().dashArray, v); break;
    case kOpacity: writableEffects().opacity = clampedUnit(numberValue(v, 1)); break;
    case kViewportFill: writableEffects().viewportFill = colorPaintFromValue(heap, v); break;
    case kColor: writablePaint().colorPaint = colorPaintFromValue(heap, v); break;
    case kClipPath: {
      ElementEffects& e = writableEffects();
      // Both forms are cleared first, so at most one is set afterwards. A link to an element that
      // is not a clip path leaves no clip, since the path form is tried only when no target was
      // found.
      e.clipPathElement = mdom::Node();
      e.clipPathValue = uft::Value();
      const mdom::Node target = linkTarget(v, m_element);
      if (kindOf(target) == kClipPathKind) {
        e.clipPathElement = target;
      } else if (target.isNull() && svg::Path::fromValue(v) != nullptr) {
        e.clipPathValue = v;
      }
      break;
    }
    case kClipRule: writableFillStroke().clipRuleEvenOdd = isKeyword(v, "evenodd") ? 1 : 0; break;
    case kFillRule: writableFillStroke().fillRuleEvenOdd = isKeyword(v, "evenodd") ? 1 : 0; break;
    case kMask: {
      const mdom::Node target = linkTarget(v, m_element);
      writableEffects().maskElement = kindOf(target) == kMaskKind ? target : mdom::Node();
      break;
    }
    case kVisibility: {
      static const char* const words[] = {"collapse", "hidden"};
      // The codes follow the word order, collapse 2 and hidden 1. Any other word, visible
      // included, gives 0, so a visible child shows again inside a hidden parent.
      writablePaint().visibility = keywordIndex(v, words, {2, 1}, 0);
      break;
    }
    case kPointerEvents: {
      static const char* const words[] = {"visibleFill", "visibleStroke", "visible", "painted",
                                          "fill",        "stroke",        "all",     "none"};
      // Codes are the word's position counted from 1, so "none" gives 8; a word outside the table
      // gives 0.
      writableFillStroke().pointerEvents = keywordIndex(v, words, {1, 2, 3, 4, 5, 6, 7, 8}, 0);
      break;
    }
    default:
      break;
  }
}

}  // namespace mrend
