/*
 * Turns the box properties of an expanded document by a quarter turn, in styling rules and in the
 * attributes and parsed style of elements. One walk in document order drives it and picks the
 * treatment by node name: rules and style sheets are converted wherever they stand, other elements
 * only from the body on. Rules are changed through their attributes, an element's style through a
 * private copy of its Dict, and both use the same table of configurations. The conversion is not
 * repeatable: sides 1 2 3 4 become 2 3 4 1, and a second run would make them 3 4 1 2.
 */
#include "expansion/vertical_writing.h"

#include <array>
#include <utility>

#include "dom/attr_config.h"
#include "dom/traversal.h"
#include "expansion/node_steps_internal.h"
#include "foundation/dict.h"
#include "foundation/string.h"
#include "foundation/tuple.h"
#include "style/css_value_parsers.h"
#include "style/style_sheet.h"
#include "vocabulary/known_name_services.h"
#include "vocabulary/known_name_table.h"

namespace xda {
namespace {

// The configurations the conversion reads and writes, by name, and the
// local ones of plain XML attributes (not style properties).
struct Configs {
  // margin, padding, border style, border width, border colour, border.
  static constexpr int kGroups = 6;
  // The first five groups and the shorthands pair up by index, so the two name lists below must
  // keep the same order. The sixth group, the whole border of each side, has no shorthand with a
  // value per side and is turned on its own as kGroups - 1.
  static constexpr int kShorthands = 5;
  // The second index runs clockwise from the top: 0 top, 1 right, 2 bottom, 3 left. The rotation
  // depends on this order.
  std::array<std::array<uft::Value, 4>, kGroups> sides;
  std::array<uft::Value, kShorthands> shorthands;
  std::array<std::pair<uft::Value, uft::Value>, 3> swaps;  // width/height, max-, min-
  uft::Value backgroundRepeat;
  uft::Value xmlWidth;
  uft::Value xmlHeight;
  uft::Value style;

  Configs() {
    const char* const groupNames[kGroups][4] = {
        {"margin-top", "margin-right", "margin-bottom", "margin-left"},
        {"padding-top", "padding-right", "padding-bottom", "padding-left"},
        {"border-top-style", "border-right-style", "border-bottom-style", "border-left-style"},
        {"border-top-width", "border-right-width", "border-bottom-width", "border-left-width"},
        {"border-top-color", "border-right-color", "border-bottom-color", "border-left-color"},
        {"border-top", "border-right", "border-bottom", "border-left"},
    };
    const char* const shorthandNames[kShorthands] = {"margin", "padding", "border-style",
                                                     "border-width", "border-color"};
    const char* const swapNames[3][2] = {
        {"width", "height"}, {"max-width", "max-height"}, {"min-width", "min-height"}};
    for (int g = 0; g < kGroups; ++g) {
      for (int s = 0; s < 4; ++s) sides[g][s] = property(groupNames[g][s]);
    }
    for (int s = 0; s < kShorthands; ++s) shorthands[s] = property(shorthandNames[s]);
    for (int s = 0; s < 3; ++s) swaps[s] = {property(swapNames[s][0]), property(swapNames[s][1])};
    backgroundRepeat = property("background-repeat");
    xmlWidth = local("width", css::lengthOrKeywordParser());
    xmlHeight = local("height", css::lengthOrKeywordParser());
    style = local("style", css::styleSheetParser());
  }
  // The result holds references into sides, so it is valid only as long as this object; the one
  // behind configs() lasts to the end of the program.
  SideGroup group(int g) const { return {sides[g][0], sides[g][1], sides[g][2], sides[g][3]}; }

  static uft::Value property(const char* name) {
    return propertyConfigForName(uft::String::atomFromCString(name));
  }
  static uft::Value local(const char* name, uft::ValueParser* parser) {
    return mdom::AttrConfig::make(uft::String::atomFromCString(name), parser, 512, 3,
                                  uft::Value(), 0);
  }
};

const Configs& configs() {
  // Built on the first call, so the names are looked up once and not for each node.
  static const Configs made;
  return made;
}

uft::Value attributeOf(const mdom::Node& node, const uft::Value& config) {
  uft::Value value;
  node.traversal()->getAttribute(&value, node, config);
  return value;
}

void setAttributeOf(const mdom::Node& node, const uft::Value& config, const uft::Value& value) {
  node.traversal()->setAttribute(node, config, value);
}

// "repeat-x" and "repeat-y" trade places; other values stay.
uft::Value turnedRepeat(const uft::Value& repeat) {
  static const uft::Value x = uft::String::atomFromCString("repeat-x");
  static const uft::Value y = uft::String::atomFromCString("repeat-y");
  if (repeat == x) return y;
  if (repeat == y) return x;
  return repeat;
}

void swapAttributes(const mdom::Node& node, const uft::Value& a, const uft::Value& b) {
  // Both values are read before either is written, or the first write would destroy the source of
  // the second. With a width of 10 and no height, the width is removed and the height becomes 10.
  uft::Value first = attributeOf(node, a);
  uft::Value second = attributeOf(node, b);
  if (first.isNull() && second.isNull()) return;
  setAttributeOf(node, a, second);
  setAttributeOf(node, b, first);
}

void swapDeclarations(uft::Value& declarations, const uft::Value& a, const uft::Value& b) {
  const uft::Value* found = uft::Dict::find(declarations, a);
  // The old values are copied out of the Dict before it changes, for the same reason as in
  // swapAttributes.
  uft::Value first = found != nullptr ? *found : uft::Value();
  found = uft::Dict::find(declarations, b);
  uft::Value second = found != nullptr ? *found : uft::Value();
  for (const auto& [key, value] : {std::pair{&a, &second}, std::pair{&b, &first}}) {
    // An absent value must remove the key: a null left in the Dict would still be found as a
    // declaration.
    if (value->isNull()) {
      uft::Dict::lookup(declarations, *key, uft::kLookupRemove);
    } else {
      *uft::Dict::lookup(declarations, *key, uft::kLookupFindOrInsert) = *value;
    }
  }
}

void convertStylingRule(const mdom::Node& rule) {
  const Configs& c = configs();
  for (int s = 0; s < Configs::kShorthands; ++s) {
    uft::Value shorthand = attributeOf(rule, c.shorthands[s]);
    // Only a tuple has sides to turn; a shorthand with any other value stays as it is. The check
    // matters because rotateBoxShorthand answers a non-tuple with four nulls, which would wipe out
    // the value.
    if (uft::Tuple::isTuple(shorthand)) {
      setAttributeOf(rule, c.shorthands[s], rotateBoxShorthand(shorthand));
    }
    // The single sides are turned along with their shorthand, so a rule that sets margin and then
    // margin-left still overrides the same edge of the box.
    rotateSideAttributes(rule, c.group(s));
  }
  rotateSideAttributes(rule, c.group(Configs::kGroups - 1));
  for (const auto& [a, b] : c.swaps) swapAttributes(rule, a, b);
  uft::Value repeat = attributeOf(rule, c.backgroundRepeat);
  if (!repeat.isNull()) setAttributeOf(rule, c.backgroundRepeat, turnedRepeat(repeat));
}

void convertElement(const mdom::Node& element) {
  const Configs& c = configs();
  // The plain width and height attributes trade places even when the element has no style to
  // convert.
  swapAttributes(element, c.xmlWidth, c.xmlHeight);
  uft::Value shared = attributeOf(element, c.style);
  if (!uft::Dict::isDict(shared)) return;
  // The parsed Dict may be shared by every element with the same style
  // text: convert a copy of this element's own.
  uft::Value declarations = uft::Value::copyUnique(shared);
  for (const auto& [a, b] : c.swaps) swapDeclarations(declarations, a, b);
  for (int s = 0; s < Configs::kShorthands; ++s) {
    // This pointer leads into the Dict, so it is used up before rotateSideDeclarations removes and
    // inserts keys.
    uft::Value* shorthand = uft::Dict::lookup(declarations, c.shorthands[s], uft::kLookupFind);
    if (shorthand != nullptr && uft::Tuple::isTuple(*shorthand)) {
      *shorthand = rotateBoxShorthand(*shorthand);
    }
    rotateSideDeclarations(declarations, c.group(s));
  }
  rotateSideDeclarations(declarations, c.group(Configs::kGroups - 1));
  uft::Value* repeat = uft::Dict::lookup(declarations, c.backgroundRepeat, uft::kLookupFind);
  if (repeat != nullptr) *repeat = turnedRepeat(*repeat);
  // Until this call the element still holds the shared Dict; storing the copy is what makes the
  // conversion take effect.
  setAttributeOf(element, c.style, declarations);
}

// The styling rules a style sheet's element holds, at any depth: a sheet's
// rules sit in containers that are not elements, after the sheet's text.
void convertSheetRules(const mdom::Node& sheet) {
  mdom::Node child = sheet;
  // Elements alone would not do here, since the containers that hold the rules are not elements.
  child.traversal()->moveToChild(child, 0, false);
  for (; !child.isNull(); child.traversal()->moveToSibling(child, 1, false)) {
    if (static_cast<NameId>(child.traversal()->nodeType(child)) == nameIdOf(kKvqStylingRule)) {
      convertStylingRule(child);
    } else {
      // Whatever is not a rule is searched as a container; a text node has no children, so the
      // recursion ends there at once. The children of a rule are not visited.
      convertSheetRules(child);
    }
  }
}

}  // namespace

void rotateSideAttributes(const mdom::Node& node, const SideGroup& sides) {
  // All four sides are read before the first write, because each side is the source of another.
  // Margins of 1 2 3 4 (top, right, bottom, left) become 2 3 4 1.
  uft::Value top = attributeOf(node, sides.top);
  uft::Value right = attributeOf(node, sides.right);
  uft::Value bottom = attributeOf(node, sides.bottom);
  uft::Value left = attributeOf(node, sides.left);
  if (top.isNull() && right.isNull() && bottom.isNull() && left.isNull()) return;
  setAttributeOf(node, sides.top, right);
  setAttributeOf(node, sides.right, bottom);
  setAttributeOf(node, sides.bottom, left);
  setAttributeOf(node, sides.left, top);
}

void rotateSideDeclarations(uft::Value& declarations, const SideGroup& sides) {
  const uft::Value* keys[4] = {&sides.top, &sides.right, &sides.bottom, &sides.left};
  uft::Value old[4];
  bool any = false;
  for (int s = 0; s < 4; ++s) {
    const uft::Value* found = uft::Dict::find(declarations, *keys[s]);
    if (found != nullptr) old[s] = *found;
    // A key that is present with a null value counts as found, so it is removed below and not put
    // back.
    any = any || found != nullptr;
  }
  if (!any) return;
  // Removing all four keys first means that a side whose source is absent ends up absent, without
  // a case of its own.
  for (const uft::Value* key : keys) uft::Dict::lookup(declarations, *key, uft::kLookupRemove);
  // Side s takes the old value of the side after it clockwise.
  for (int s = 0; s < 4; ++s) {
    // The index wraps round so that left (3) takes old[0], the top. With only left set to 5,
    // bottom (2) takes old[3] and becomes 5, and the other three stay removed.
    const uft::Value& value = old[(s + 1) % 4];
    if (!value.isNull()) *uft::Dict::lookup(declarations, *keys[s], uft::kLookupFindOrInsert) = value;
  }
}

uft::Value rotateBoxShorthand(const uft::Value& shorthand) {
  if (shorthand.isNull()) return uft::Value();
  // A value that is not a tuple counts as having no sides and gets the four nulls of a wrong
  // count.
  size_t n = uft::Tuple::isTuple(shorthand) ? uft::Tuple::length(shorthand) : 0;
  if (n < 1 || n > 4) return uft::Tuple::quad(uft::Value(), uft::Value(), uft::Value(), uft::Value());
  const uft::Value& top = uft::Tuple::at(shorthand, 0);
  // Missing sides are filled in as CSS does: right from top, bottom from top, left from right. So
  // (1, 2) stands for 1 2 1 2 and gives (2, 1, 2, 1), while (1, 2, 3) stands for 1 2 3 2 and gives
  // (2, 3, 2, 1).
  const uft::Value& right = n < 2 ? top : uft::Tuple::at(shorthand, 1);
  const uft::Value& bottom = n < 3 ? top : uft::Tuple::at(shorthand, 2);
  const uft::Value& left = n < 4 ? right : uft::Tuple::at(shorthand, 3);
  return uft::Tuple::quad(right, bottom, left, top);
}

void convertToVerticalWriting(const mdom::Node& root) {
  // Set at the body and never reset, so it relies on the walk visiting nodes in document order.
  // Elements met earlier, such as the head, keep their attributes.
  bool afterBody = false;
  walkElements(root, mdom::kStepStart | mdom::kStepReportEntries | mdom::kStepElements,
               [&](const mdom::Node& node, NameId id) {
                 switch (id) {
                   case nameIdOf(kKvqStylingRule):
                     convertStylingRule(node);
                     // Skipping the subtree leaves a converted rule behind for good; the same goes
                     // for the style sheets below, whose rules convertSheetRules has already
                     // turned.
                     return Visit::kSkip;
                   case nameIdOf(kXhtmlBody):
                     afterBody = true;
                     convertElement(node);
                     return Visit::kEnter;
                   // Style sheets keep their own boxes; only their rules turn.
                   case nameIdOf(kXhtmlStyle):
                   case nameIdOf(kXhtmlLink):
                   case nameIdOf(kSvgStyle):
                     convertSheetRules(node);
                     return Visit::kSkip;
                   default:
                     if (afterBody) convertElement(node);
                     return Visit::kEnter;
                 }
               });
}

}  // namespace xda
