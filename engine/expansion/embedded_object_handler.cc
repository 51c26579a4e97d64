/*
 * Keeps the size, content and box kind of an element that shows an embedded object, and answers
 * them as named properties. An update reads the attributes, settles the address, has the owner
 * load the content, measures it through its renderer and then chooses between the object's own box
 * and the fallback. Its results stay in members, which queryProperty reads without computing them
 * again, so they are as fresh as the latest update. Events go on to the renderer of the loaded
 * content.
 */
#include "expansion/embedded_object_handler.h"

#include <string>

#include "dom/traversal.h"
#include "expansion/document_processor.h"
#include "expansion/embedded_object.h"
#include "expansion/forwarded_events.h"
#include "expansion/processor_attachment.h"
#include "expansion/resource_requests.h"
#include "foundation/predefined_atoms.h"
#include "foundation/qname.h"
#include "foundation/string.h"
#include "foundation/tuple.h"
#include "foundation/url.h"
#include "foundation/value_parsers.h"
#include "platform/renderer.h"
#include "style/css_length.h"
#include "style/svg_rect.h"
#include "vocabulary/attribute_configs.h"
#include "vocabulary/handler_table.h"
#include "vocabulary/known_name_table.h"

namespace xda {
namespace {

// Configuration ordinals read here.
enum : int32_t {
  // Each number selects an entry through attributeConfig, so it must stay in step with that table.
  kNameOrdinal = 1,
  kValueOrdinal = 2,
  kSrcOrdinal = 6,
  kCssWidthOrdinal = 120,
  kCssHeightOrdinal = 121,
  kDisplayOrdinal = 157,
  kFloatOrdinal = 158,
  kAlignOrdinal = 249,
  kXmlWidthOrdinal = 256,
  kXmlHeightOrdinal = 257,
  kDataOrdinal = 261,
  kSvgWidthOrdinal = 278,
  kSvgHeightOrdinal = 279,
  kPreserveAspectRatioOrdinal = 318,
  kImageHrefOrdinal = 337,
};

// The viewport of an object whose element gives no size.
constexpr float kDefaultWidth = 300;
constexpr float kDefaultHeight = 150;

// Player flags: every bit set for an "object" before its parameters, 0x17
// for the other kinds.
constexpr uint32_t kObjectFlags = 7;
constexpr uint32_t kOtherFlags = 0x17;

uft::Value attributeOf(const mdom::Node& node, int32_t ordinal) {
  uft::Value value;
  node.traversal()->getAttribute(&value, node, attributeConfig(ordinal));
  return value;
}

std::string textOf(const uft::Value& value) {
  uft::Value text = value.isString() ? value : value.toString();
  return text.isString() ? std::string(uft::String::data(text), uft::String::length(text)) : std::string();
}

uft::Value atomOf(const char* text) { return uft::String::atomFromCString(text); }

// Null is excluded first, so a missing attribute matches no keyword, whatever its text form is.
bool isKeyword(const uft::Value& value, const char* keyword) { return !value.isNull() && textOf(value) == keyword; }

// A null equals only another null. Two lengths are compared as lengths, other values by plain
// Value equality; update relies on this to tell whether a size really changed.
bool sameLength(const uft::Value& a, const uft::Value& b) {
  if (a.isNull() || b.isNull()) return a.isNull() && b.isNull();
  if (css::Length::isLength(a) && css::Length::isLength(b)) return css::Length::equals(a, b);
  return a == b;
}

// The "/2004/css" box kind of a display value (xda:container for a null or
// unknown one, xda:noop for "none").
uint32_t displayBoxKind(const uft::Value& display) {
  // The switch in shownBoxKind tests several of these ids as literals, so an id changed here must
  // be changed there as well.
  static const struct {
    const char* display;
    uint32_t id;
  } kKinds[] = {
      {"kelvane-other-region", 0xd801},
      {"block", 0xc901},
      {"inline", 0xc801},
      {"inline-block", 0xcc01},
      {"inline-table", 0xce01},
      {"list-item", 0xca01},
      {"run-in", 0xcb01},
      {"table", 0xcd01},
      {"table-caption", 0xd601},
      {"table-cell", 0xd501},
      {"table-column", 0xd401},
      {"table-column-group", 0xd301},
      {"table-footer-group", 0xd101},
      {"table-header-group", 0xd001},
      {"table-row", 0xd201},
      {"table-row-group", 0xcf01},
      {"none", 0xd01},
  };
  if (display.isNull()) return nameIdOf(kXdaContainer);
  const std::string text = textOf(display);
  for (const auto& kind : kKinds) {
    if (text == kind.display) return kind.id;
  }
  return nameIdOf(kXdaContainer);
}

// The box kind of a shown object.
uint32_t shownBoxKind(const uft::Value& display, const uft::Value& floating, const uft::Value& align) {
  // The alignment counts only when there is no float value at all: align "left" floats an element
  // without float, but not one whose float is "none".
  const uft::Value& side = floating.isNull() ? align : floating;
  if (isKeyword(side, "left") || isKeyword(side, "right")) return nameIdOf(kXdaForeignObjectFloat);
  if (display.isNull()) return nameIdOf(kXdaContainer);
  const uint32_t kind = displayBoxKind(display);
  switch (kind) {
    case 0xc901:
      return nameIdOf(kAtfForeignObjectBlock);
    case 0xc801:
    case 0xcc01:
    case 0xce01:
      return nameIdOf(kAtfForeignObjectInline);
    case 0xd01:
      return nameIdOf(kXdaNoop);
    case 0xd801:
      return nameIdOf(kXdaContainer);
    default:
      // List items, run-ins and the table displays.
      return kind == nameIdOf(kXdaContainer) ? kind : nameIdOf(kAtfBlockContainer);
  }
}

// The parameters of an XHTML "object": its size where the element gives
// none, its address, its player flags and its alignment.
struct ObjectParameters {
  uft::Value movie;
  uint32_t flags = kObjectFlags;
  uft::Value preserveAspectRatio;

  // width and height are read and written: a parameter fills one only while it is null, so a size
  // from the element itself wins.
  void read(const mdom::Node& object, uft::Value* width, uft::Value* height) {
    const char* align = nullptr;
    const char* fit = nullptr;
    mdom::Node child = object;
    child.traversal()->moveToChild(child, 0, true);
    for (; !child.isNull(); child.traversal()->moveToSibling(child, 1, true)) {
      // Only direct children are visited, so the parameters of an object nested inside this one do
      // not count here.
      if (static_cast<NameId>(child.traversal()->nodeType(child)) != nameIdOf(kXhtmlParam)) continue;
      const std::string name = textOf(attributeOf(child, kNameOrdinal));
      const uft::Value value = attributeOf(child, kValueOrdinal);
      const std::string text = textOf(value);
      if (name == "width" || name == "height") {
        uft::Value* target = name == "width" ? width : height;
        // The first parameter that parses to a length wins, since the target is no longer null
        // afterwards. For movie below, the last one wins.
        if (target->isNull()) *target = css::lengthParser->parse(nullptr, value);
      } else if (name == "movie") {
        movie = uft::URL::parse(value.toString());
      } else if (name == "loop") {
        // Only the exact text "false" clears bits. From the initial 7, loop off leaves 3, play off
        // leaves 4 and both off leave 0.
        if (text == "false") flags &= ~0x4u;
      } else if (name == "play") {
        if (text == "false") flags &= ~0x3u;
      } else if (name == "quality") {
        if (text == "low") flags |= 0x8;
      } else if (name == "wmode") {
        if (text == "transparent") flags |= 0x10;
      } else if (name == "salign") {
        static const char* const kAligns[][2] = {
            {"t", "xMidYMin"},  {"b", "xMidYMax"},  {"l", "xMinYMid"},  {"r", "xMaxYMid"},
            {"tl", "xMinYMin"}, {"tr", "xMaxYMin"}, {"bl", "xMinYMax"}, {"br", "xMaxYMax"},
        };
        // A text outside the table leaves an earlier alignment in place.
        for (const auto& a : kAligns) {
          if (text == a[0]) align = a[1];
        }
      } else if (name == "scale") {
        static const char* const kFits[][2] = {{"noborder", "slice"}, {"showall", "meet"}, {"exactfit", "none"}};
        for (const auto& f : kFits) {
          if (text == f[0]) fit = f[1];
        }
      }
    }
    // With neither parameter the value stays null, which the "viewBox" answer tells apart from a
    // given one.
    if (align == nullptr && fit == nullptr) return;
    if (fit == nullptr) fit = "meet";
    if (align == nullptr) align = "xMidYMid";
    // A missing half gets its default: salign "tl" alone gives xMinYMin with meet, scale
    // "noborder" alone gives xMidYMid with slice. "exactfit" gives the single atom none and drops
    // any alignment.
    preserveAspectRatio =
        std::string(fit) == "none" ? uft::Tuple::single(atomOf(fit)) : uft::Tuple::pair(atomOf(align), atomOf(fit));
  }
};

// The object's address as the element names it, before resolution.
uft::Value addressOf(const mdom::Node& node, NameId kind, const uft::Value& movie) {
  // A movie parameter takes precedence over the data attribute.
  if (kind == nameIdOf(kXhtmlObject)) return movie.isNull() ? attributeOf(node, kDataOrdinal) : movie;
  if (kind == nameIdOf(kSvgImage)) return attributeOf(node, kImageHrefOrdinal);
  uft::Value src = attributeOf(node, kSrcOrdinal);
  // An empty src counts as no address; resolved as a relative URL it would name the base document
  // itself. The attribute may hold a parsed URL or another value, hence the two ways to its text.
  if (!src.isNull() && textOf(uft::URL::fromValue(src) != nullptr ? uft::URL::toString(src) : src).empty()) {
    return uft::Value();
  }
  return src;
}

// Compares the written form, so a URL parsed anew at each update still equals the stored one and
// does not cause another load.
bool sameAddress(const uft::Value& a, const uft::Value& b) {
  if (a.isNull() || b.isNull()) return a.isNull() && b.isNull();
  return textOf(uft::URL::toString(a)) == textOf(uft::URL::toString(b));
}

}  // namespace

// May run many times for one node. Size and address are compared with the values of the previous
// run, and only a difference, or a new natural size reported by the content, makes the renderer
// measure again.
void EmbeddedObjectHandler::update(ProcessorHolder& holder, const mdom::Node& node, uint32_t nameId) {
  Processor* processor = holder.processor();
  if (node.isNull()) return;
  const auto kind = static_cast<NameId>(nameId);
  const bool isObject = kind == nameIdOf(kXhtmlObject);
  uft::Value w, h;
  if (kind == nameIdOf(kSvgImage)) {
    w = attributeOf(node, kSvgWidthOrdinal);
    h = attributeOf(node, kSvgHeightOrdinal);
  } else {
    w = attributeOf(node, kCssWidthOrdinal);
    h = attributeOf(node, kCssHeightOrdinal);
  }
  // The XML attribute is consulted only when the style or SVG attribute gave nothing, and the
  // parameters of an object come last: a width attribute of 200 beats a width parameter of 300.
  if (w.isNull()) w = attributeOf(node, kXmlWidthOrdinal);
  if (h.isNull()) h = attributeOf(node, kXmlHeightOrdinal);
  ObjectParameters parameters;
  if (isObject) {
    parameters.read(node, &w, &h);
    m_preserveAspectRatio = parameters.preserveAspectRatio;
  } else {
    parameters.flags = kOtherFlags;
    m_preserveAspectRatio = kind == nameIdOf(kSvgImage) ? attributeOf(node, kPreserveAspectRatioOrdinal)
                                                        : uft::Tuple::single(uft::predefinedAtom(uft::atoms::k_none));
  }
  // Converted before the comparison, so that the stored and the new value are in the same form.
  w = css::Length::toPixels(w, nullptr);
  h = css::Length::toPixels(h, nullptr);
  bool changed = false;
  if (!sameLength(w, m_specifiedWidth)) {
    m_specifiedWidth = w;
    changed = true;
  }
  if (!sameLength(h, m_specifiedHeight)) {
    m_specifiedHeight = h;
    changed = true;
  }

  uft::Value address = addressOf(node, kind, parameters.movie);
  if (!address.isNull()) {
    if (uft::URL::fromValue(address) == nullptr) address = uft::URL::parse(address.toString());
    uft::Value base;
    node.traversal()->baseURL(&base, node);
    // An address with a scheme stands as it is; a relative one is resolved only when the node has
    // a base URL.
    if (uft::URL::fromValue(base) != nullptr && !uft::URL::hasScheme(address)) {
      address = uft::URL::resolve(base, address);
    }
    // Objects come from the document's own package or data: URLs only;
    // an address elsewhere is never asked for.
    if (!resource_context::isInsideDocumentPackage(base, address)) address = uft::Value();
  }
  // A different address drops the old content and also the refusal, which belonged to the old
  // address. Losing the address altogether takes this path too and leaves no content.
  if (!sameAddress(address, m_source)) {
    m_source = address;
    m_objectData = uft::Value();
    m_refused = false;
    changed = true;
  }
  // m_refused remembers that this address gave nothing to show, so later updates do not ask the
  // owner for it again. Without an owner nothing is refused, and a later update can still load.
  if (m_objectData.isNull() && !m_source.isNull() && !m_refused && processor != nullptr &&
      processor->owner() != nullptr) {
    uft::Value reference;
    node.traversal()->getReference(&reference, node, mdom::kWeakReference);
    m_objectData = processor->owner()->loadExternalDocument(m_source, reference);
    EmbeddedObject* loaded = EmbeddedObject::of(m_objectData);
    // Plug-in content is never run: the element shows its fallback.
    if (loaded == nullptr || loaded->isPlugIn()) {
      // Recorded before the data is dropped, because the "viewBox" answer still needs to know that
      // the content was of the plug-in type.
      m_isFlash = loaded != nullptr;
      m_objectData = uft::Value();
      m_refused = true;
    }
  }
  EmbeddedObject* object = EmbeddedObject::of(m_objectData);
  if (object != nullptr) {
    object->flags = parameters.flags;
    m_isFlash = false;
  }
  dpdoc::Renderer* renderer = object != nullptr ? object->renderer() : nullptr;
  // The report is consumed here, so one change of natural size causes one new measurement.
  if (object != nullptr && object->naturalSizeChanged) {
    object->naturalSizeChanged = false;
    changed = true;
  }
  if (changed && renderer != nullptr) {
    // Both sizes must be plain numbers to be used: a width of 200 without a height gives a
    // viewport of 300 by 150, not 200 by 150.
    if (w.isNumber() && h.isNumber()) {
      renderer->setViewport(w.toDouble(), h.toDouble(), 1);
    } else {
      renderer->setViewport(kDefaultWidth, kDefaultHeight, 1);
    }
    dpdoc::Rectangle size;
    // Cleared before measuring, so that the default size below is never taken for points.
    m_intrinsicInPoints = false;
    // The far corner is used as the size, and an empty or negative extent counts as no answer.
    if (renderer->getNaturalSize(&size, 0) != 0 && size.x1 > 0 && size.y1 > 0) {
      m_intrinsicWidth = static_cast<float>(size.x1);
      m_intrinsicHeight = static_cast<float>(size.y1);
      // A document measured in points (a PDF page) answers its size in
      // points, which layout must not take for pixels.
      m_intrinsicInPoints = object->document() != nullptr && object->document()->getCapabilities() == 1;
    } else {
      m_intrinsicWidth = kDefaultWidth;
      m_intrinsicHeight = kDefaultHeight;
    }
  }
  m_width = w;
  m_height = h;

  const uft::Value display = attributeOf(node, kDisplayOrdinal);
  const uft::Value floating = attributeOf(node, kFloatOrdinal);
  // One of the two kinds is always kNoBox: with a renderer the element shows the object's box,
  // otherwise the box for its fallback content.
  if (renderer != nullptr) {
    m_fallbackNodeType = kNoBox;
    m_nodeType = shownBoxKind(display, floating, attributeOf(node, kAlignOrdinal));
  } else if (floating.isNull() || isKeyword(floating, "none")) {
    m_nodeType = kNoBox;
    m_fallbackNodeType = displayBoxKind(display);
  } else {
    m_nodeType = kNoBox;
    m_fallbackNodeType = nameIdOf(kAtfFloatContainer);
  }
  // Marked at each update, even when changed is false, because that flag does not cover display,
  // float, player flags or aspect ratio.
  node.traversal()->markChanged(node, mdom::kChangedBelow);
}

uft::Value EmbeddedObjectHandler::intrinsicLength(float size) const {
  // A measured width of 612 is answered as 612pt for a document measured in points and as the
  // plain number 612 otherwise.
  return m_intrinsicInPoints ? css::Length::make(size, "pt") : uft::Value::fromFloat(size);
}

uft::Value EmbeddedObjectHandler::queryProperty(HandlerContext&, const uft::Value& name, int, const uft::Value*) {
  const std::string key = textOf(name);
  if (key == "width") return m_width;
  if (key == "height") return m_height;
  if (key == "intrinsic-width") return intrinsicLength(m_intrinsicWidth);
  if (key == "intrinsic-height") return intrinsicLength(m_intrinsicHeight);
  if (key == "objectData") return m_objectData;
  if (key == "preserveAspectRatio") return m_preserveAspectRatio;
  if (key == "nodeType") return uft::Value::fromInt(static_cast<int32_t>(m_nodeType));
  if (key == "fallbackNodeType") return uft::Value::fromInt(static_cast<int32_t>(m_fallbackNodeType));
  if (key == "viewBox") {
    // Refused plug-in content has not been measured, so without an aspect-ratio value there is no
    // view box to answer.
    if (m_isFlash && m_preserveAspectRatio.isNull()) return uft::Value();
    return svg::RealRect::make(0, 0, m_intrinsicWidth, m_intrinsicHeight);
  }
  return uft::Value();
}

void EmbeddedObjectHandler::handleEvent(ProcessorHolder& holder, const mdom::Node& node, uint32_t,
                                        const uft::Value& event) {
  EmbeddedObject* object = EmbeddedObject::of(m_objectData);
  // While the fallback is shown there is no renderer, and the event is neither forwarded nor used
  // to move the focus.
  if (object == nullptr || object->renderer() == nullptr) return;
  // The focus is set before the event is forwarded. The holder may carry no processor, and then
  // only the forwarding takes place.
  if (eventTypeName(event) == "mousedown" && holder.processor() != nullptr)
    holder.processor()->interactiveState().setFocus(node);
  (void)forwardEvent(*object->renderer(), event);
}

void EmbeddedObjectHandler::addTo(HandlerTable& handlers) {
  // A new handler is made at each call, because it keeps the sizes, address and content of one
  // element; a shared one would mix those of different elements.
  handlers.setFactory(HandlerKind::kEmbeddedObject, []() -> ProcessorExtension* { return new EmbeddedObjectHandler; });
}

}  // namespace xda
