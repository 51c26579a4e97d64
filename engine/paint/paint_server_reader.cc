#include "paint/paint_server_reader.h"

#include <set>
#include <utility>
#include <vector>

#include "dom/attr_config.h"
#include "dom/delegating_traversal.h"
#include "dom/link_value.h"
#include "dom/traversal.h"
#include "foundation/predefined_atoms.h"
#include "foundation/string.h"
#include "foundation/url.h"
#include "foundation/value.h"
#include "foundation/value_parsers.h"
#include "raster/gradient_source.h"
#include "style/css_color.h"
#include "style/css_length.h"
#include "style/svg_matrix.h"
#include "vocabulary/attribute_configs.h"
#include "vocabulary/attribute_ordinals.h"
#include "vocabulary/known_name_table.h"

namespace quorrin::imaging {

namespace {

// The typed value of an attribute: as the document stores it under its
// configuration, or, where the element's class left it as text, the text
// parsed by the configuration's parser. Null when absent.
uft::Value attributeOf(const mdom::Node& node, int32_t ordinal) {
  const uft::Value& config = xda::attributeConfig(ordinal);
  uft::Value value;
  node.traversal()->getAttribute(&value, node, config);
  if (value.isString()) {
    const mdom::AttrConfig* payload = mdom::AttrConfig::fromValue(config);
    if (payload != nullptr && payload->parser != nullptr) value = payload->parser->parse(nullptr, value);
  }
  return value;
}

bool isAtom(const uft::Value& value, uft::AtomIndex atom) { return value == uft::predefinedAtom(atom); }

// The number a length value stands for (see readPaintLength); false when it
// stands for none.
bool lengthNumber(const uft::Value& value, float* out) {
  if (value.isNull()) return false;
  if (value.isFloat()) {
    *out = value.asFloat();
    return true;
  }
  const css::Length* length = css::Length::fromValue(value);
  if (length == nullptr) return false;
  if (isAtom(length->unit, uft::atoms::kPercent)) {
    *out = length->magnitude * 0.01f;
    return true;
  }
  uft::Value pixels = css::Length::toPixels(value, nullptr);
  if (!pixels.isFloat()) return false;  // font-relative: no font here
  *out = pixels.asFloat();
  return true;
}

void readLengthAttribute(float* target, int32_t flag, int32_t* flags, const mdom::Node& node, int32_t ordinal) {
  if (*flags & flag) return;
  readPaintLength(target, flag, flags, attributeOf(node, ordinal));
}

// A transform attribute while its flag is clear: the matrix its value answers
// (the identity when it answers none).
void readTransform(Matrix* out, int32_t flag, int32_t* flags, const mdom::Node& node, int32_t ordinal) {
  if (*flags & flag) return;
  uft::Value value = attributeOf(node, ordinal);
  if (value.isNull()) return;
  svg::Matrix m;
  if (!svg::Matrix::queryTransform(value, &m)) m = svg::Matrix();
  *out = m;
  *flags |= flag;
}

// A keyword attribute while its flag is clear: `apply` gets its value when
// present, and the flag is set.
template <typename Apply>
void readKeyword(int32_t flag, int32_t* flags, const mdom::Node& node, int32_t ordinal, Apply apply) {
  if (*flags & flag) return;
  uft::Value value = attributeOf(node, ordinal);
  if (value.isNull()) return;
  apply(value);
  *flags |= flag;
}

// The element a link attribute names, or a null node. The document keeps an
// identifier link as its URL, which the link protocol follows; values of any
// other kind are not followed.
mdom::Node linkTarget(const mdom::Node& node, int32_t ordinal) {
  uft::Value href = attributeOf(node, ordinal);
  mdom::Node target;
  if (mdom::Link::isLink(href) || uft::URL::fromValue(href) != nullptr) mdom::Link::target(&target, href, node);
  return target;
}

// The elements already read along a chain of links. A layer over the
// document may show the target of each followed link in a view of its own
// (a -> b -> a meets a again in a new view), so an element is known by its
// node beneath every layer: layers hand out the handles of the traversal
// they delegate to.
class Visited {
 public:
  // False when the node was read before.
  bool add(const mdom::Node& node) {
    mdom::Traversal* traversal = node.traversal();
    while (auto* layer = dynamic_cast<mdom::DelegatingTraversal*>(traversal)) traversal = layer->target();
    return m_nodes.insert({traversal, node.handle()}).second;
  }

 private:
  std::set<std::pair<const void*, uintptr_t>> m_nodes;
};

// Appends the stop of a gradient-stop element; false when the walk ends.
bool readStop(AppContext& context, GradientAttributes& a, const mdom::Node& stop, bool colourFlag) {
  float offset = 0;
  if (!lengthNumber(attributeOf(stop, xda::kOffsetOrdinal), &offset)) offset = 0;
  float colour[3] = {0, 0, 0};
  if (const css::RGBColor* rgb = css::RGBColor::fromValue(attributeOf(stop, xda::kStopColorOrdinal))) {
    colour[0] = rgb->red;
    colour[1] = rgb->green;
    colour[2] = rgb->blue;
  }
  int32_t components = 3;
  if (!colourFlag) {
    colour[0] = rgbToGray(context, colour);
    components = 1;
  }
  uft::Value opacityValue = attributeOf(stop, xda::kStopOpacityOrdinal);
  float opacity = opacityValue.isFloat() ? opacityValue.asFloat() : 1.0f;
  return a.addStop(offset, colour, components, opacity);
}

// The stops among the element's children, in document order; the children
// of transparent containers count as the element's own.
void readStops(AppContext& context, GradientAttributes& a, const mdom::Node& element, bool colourFlag) {
  const int32_t containerId = int32_t(xda::nameIdOf(xda::kXdaContainer));
  const int32_t stopId = int32_t(xda::nameIdOf(xda::kRvtGradientStop));
  std::vector<mdom::Node> open;  // the containers entered
  mdom::Node at = element;
  at.traversal()->moveToChild(at, 0, false);
  for (;;) {
    if (at.isNull()) {
      if (open.empty()) return;
      at = std::move(open.back());
      open.pop_back();
      at.traversal()->moveToSibling(at, 1, false);
      continue;
    }
    const int32_t id = elementIdOf(at);
    if (id == containerId) {
      mdom::Node inner = at;
      inner.traversal()->moveToChild(inner, 0, false);
      if (!inner.isNull()) {
        open.push_back(at);
        at = std::move(inner);
        continue;
      }
    } else if (id == stopId) {
      if (!readStop(context, a, at, colourFlag)) return;
    }
    at.traversal()->moveToSibling(at, 1, false);
  }
}

// What one gradient element adds to `a` (only what is still missing).
void readGradientElement(AppContext& context, GradientAttributes& a, bool radial, const mdom::Node& node,
                         bool colourFlag) {
  if (!(a.flags & kGradientStops)) readStops(context, a, node, colourFlag);
  readTransform(&a.transform, kGradientTransform, &a.flags, node, xda::kGradientTransformOrdinal);
  readKeyword(kGradientUnits, &a.flags, node, xda::kGradientUnitsOrdinal, [&](const uft::Value& units) {
    if (isAtom(units, uft::atoms::k_userSpaceOnUse)) a.objectBoundingBox = false;
  });
  readKeyword(kGradientSpread, &a.flags, node, xda::kSpreadMethodOrdinal, [&](const uft::Value& spread) {
    if (isAtom(spread, uft::atoms::k_reflect)) a.spreadCode = kSpreadReflect;
    if (isAtom(spread, uft::atoms::k_repeat)) a.spreadCode = kSpreadRepeat;
  });
  if (radial) {
    readLengthAttribute(&a.radial.cx, kGradientCx, &a.flags, node, xda::kRadialCxOrdinal);
    readLengthAttribute(&a.radial.cy, kGradientCy, &a.flags, node, xda::kRadialCyOrdinal);
    readLengthAttribute(&a.radial.r, kGradientR, &a.flags, node, xda::kRadialROrdinal);
    readLengthAttribute(&a.radial.fx, kGradientFx, &a.flags, node, xda::kFxOrdinal);
    readLengthAttribute(&a.radial.fy, kGradientFy, &a.flags, node, xda::kFyOrdinal);
  } else {
    readLengthAttribute(&a.linear.x1, kGradientX1, &a.flags, node, xda::kX1Ordinal);
    readLengthAttribute(&a.linear.y1, kGradientY1, &a.flags, node, xda::kY1Ordinal);
    readLengthAttribute(&a.linear.x2, kGradientX2, &a.flags, node, xda::kX2Ordinal);
    readLengthAttribute(&a.linear.y2, kGradientY2, &a.flags, node, xda::kY2Ordinal);
  }
}

void readPatternElement(PatternServerAttributes& a, const mdom::Node& node) {
  PatternAttributes& p = a.pattern;
  readTransform(&p.transform, kPatternTransform, &a.flags, node, xda::kPatternTransformOrdinal);
  readKeyword(kPatternUnits, &a.flags, node, xda::kPatternUnitsOrdinal, [&](const uft::Value& units) {
    if (isAtom(units, uft::atoms::k_userSpaceOnUse)) p.tileUnitsBox = false;
  });
  readKeyword(kPatternContentUnits, &a.flags, node, xda::kPatternContentUnitsOrdinal, [&](const uft::Value& units) {
    if (isAtom(units, uft::atoms::k_objectBoundingBox)) p.contentUnitsBox = true;
  });
  readLengthAttribute(&p.x, kPatternX, &a.flags, node, xda::kPatternXOrdinal);
  readLengthAttribute(&p.y, kPatternY, &a.flags, node, xda::kPatternYOrdinal);
  readLengthAttribute(&p.width, kPatternWidth, &a.flags, node, xda::kPatternWidthOrdinal);
  readLengthAttribute(&p.height, kPatternHeight, &a.flags, node, xda::kPatternHeightOrdinal);
  if (!(a.flags & kPatternContent)) {
    // Text between the tags (line breaks, indentation) is not content.
    mdom::Node child = node;
    child.traversal()->moveToChild(child, 0, true);
    if (!child.isNull()) {
      a.contentNode = node;
      a.flags |= kPatternContent;
    }
  }
}

}  // namespace

int32_t linearGradientId() { return int32_t(xda::nameIdOf(xda::kRvtLinearGradient)); }
int32_t radialGradientId() { return int32_t(xda::nameIdOf(xda::kRvtRadialGradient)); }
int32_t patternId() { return int32_t(xda::nameIdOf(xda::kRvtPattern)); }

int32_t elementIdOf(const mdom::Node& node) {
  if (node.isNull() || node.traversal() == nullptr) return 0;
  int type = node.traversal()->nodeType(node);
  if (type == mdom::kInvalidNodeType || mdom::nodeKind(type) != mdom::kElementNode) return 0;
  return type;
}

void readPaintLength(float* target, int32_t flag, int32_t* flags, const uft::Value& value) {
  if (lengthNumber(value, target)) *flags |= flag;
}

void readGradientAttributes(AppContext& context, GradientAttributes& a, bool radial, const mdom::Node& node,
                            bool colourFlag) {
  if (node.isNull()) return;
  const int32_t complete = radial ? kRadialComplete : kLinearComplete;
  Visited visited;
  visited.add(node);
  mdom::Node current = node;
  for (;;) {
    readGradientElement(context, a, radial, current, colourFlag);
    if (a.flags == complete) return;
    mdom::Node target = linkTarget(current, xda::kGradientHrefOrdinal);
    if (target.isNull() || !visited.add(target)) return;
    current = std::move(target);
  }
}

void readPatternAttributes(PatternServerAttributes& a, const mdom::Node& node) {
  if (node.isNull()) return;
  Visited visited;
  visited.add(node);
  mdom::Node current = node;
  for (;;) {
    readPatternElement(a, current);
    if (a.flags == kPatternComplete) return;
    mdom::Node target = linkTarget(current, xda::kPatternHrefOrdinal);
    if (target.isNull() || !visited.add(target)) return;
    current = std::move(target);
  }
}

}  // namespace quorrin::imaging
