// The built-in handlers of the two style-rule elements: kvq:styling-rule,
// whose style-property attributes apply to the elements its condition
// accepts, and ooStyle:style, whose ooStyle:text-properties child carries
// OpenDocument formatting attributes that stand for style properties.

#include <iterator>
#include <memory>

#include "dom/attr_config.h"
#include "dom/link_value.h"
#include "dom/node.h"
#include "dom/traversal.h"
#include "dom/xpath/context.h"
#include "dom/xpath/value_protocol.h"
#include "foundation/dict.h"
#include "foundation/predefined_atoms.h"
#include "foundation/string.h"
#include "style/css_selector.h"
#include "vocabulary/attribute_configs.h"
#include "vocabulary/attribute_ordinals.h"
#include "vocabulary/dict_helpers.h"
#include "vocabulary/style_rule_source.h"

namespace xda {
namespace {

// The weight of every ooStyle:style rule; a kvq:styling-rule takes its weight from its selector
// instead.
constexpr int32_t kOfficeStylePriority = 1000;

// Whether the rule's condition accepts element: a rule without one applies
// everywhere; an XPath condition applies where its boolean() is true; a
// condition that did not compile applies nowhere.
bool conditionHolds(xpath::Resolver* functions, mdom::Traversal& traversal, const mdom::Node& element,
                    const mdom::Node& rule) {
  uft::Value condition;
  // Read through the caller's traversal, so what that layer shows for the attribute counts, unlike
  // the selector, which priority reads in the rule's own tree.
  traversal.getAttribute(&condition, rule, attributeConfig(kConditionOrdinal));
  if (condition.isNull()) return true;
  // The wrapper keeps the parsed condition. A wrapper holding null is different from a missing
  // attribute: the first rejects every element, the second accepts every element.
  if (const mdom::GenericAttributeValue* parsed = mdom::GenericAttributeValue::fromValue(condition)) {
    condition = parsed->value;
    if (condition.isNull()) return false;
  }
  uft::Value result;
  // The element being styled is the context node, not the rule, so relative paths in the condition
  // start at the element.
  xpath::Context evaluation(element, 1, functions);
  xpath::convertValue(&result, condition, element, &evaluation,
                      uft::predefinedAtom(uft::atoms::k_boolean));
  // Only the boolean true passes; a result left null makes the rule not apply.
  return result == uft::Value::fromBool(true);
}

// Serves values straight from the attributes of the rule element. value and nextProperty test the
// condition before they give anything, while priority looks at the selector alone, so a weight
// does not tell that the rule applies.
class StylingRuleHandler final : public StyleRuleSource {
 public:
  explicit StylingRuleHandler(xpath::Resolver* conditionFunctions) : m_functions(conditionFunctions) {}

  int32_t priority(mdom::Traversal&, const mdom::Node&, const mdom::Node& rule) override {
    // Read in the rule's own tree: the selector link the DOM made of the
    // selector, which a layer above would hide.
    uft::Value selector;
    rule.traversal()->getAttribute(&selector, rule, attributeConfig(kSelectorOrdinal));
    uft::Value parsed = mdom::Link::parsedValue(selector);
    const css::Selector* payload = css::Selector::fromValue(parsed);
    // A selector that is missing or has no parsed css::Selector weighs 0.
    return payload != nullptr ? payload->priority : 0;
  }
  uft::Value value(mdom::Traversal& traversal, const mdom::Node& element, const mdom::Node& rule,
                   const uft::Value& configuration) override {
    // Null therefore means either that the condition failed or that the rule has no such
    // attribute.
    if (!conditionHolds(m_functions, traversal, element, rule)) return uft::Value();
    uft::Value value;
    traversal.getAttribute(&value, rule, configuration);
    return value;
  }
  intptr_t nextProperty(mdom::Traversal& traversal, const mdom::Node& element,
                        const mdom::Node& rule, int mask, intptr_t position,
                        const uft::Value** name, const uft::Value** value) override {
    // The condition is evaluated only when an enumeration starts. A nonzero position implies that
    // it held, so a caller must go on with the same element and rule.
    if (position == 0 && !conditionHolds(m_functions, traversal, element, rule)) return 0;
    // The traversal's position is handed back to the caller unchanged, which lets the next call
    // resume after the entry returned here.
    for (position = traversal.nextAttribute(rule, kStyleProperty, position, name, value);
         position != 0; position = traversal.nextAttribute(rule, kStyleProperty, position, name, value)) {
      const mdom::AttrConfig* config = mdom::AttrConfig::fromValue(**name);
      // Two separate tests: the configuration must be a style property, and it must share at least
      // one bit with mask. A single test against both sets of bits joined would let through
      // configurations that satisfy just one.
      if (config != nullptr && (config->flags & kStyleProperty) != 0 &&
          (config->flags & mask) != 0) {
        return position;
      }
    }
    return 0;
  }
  void forward(const mdom::Node& rule, int mask, intptr_t position) override {
    rule.traversal()->endAttributes(rule, mask, position);
  }

 private:
  // Borrowed, and passed to the context of each condition evaluated; it must outlive the handler.
  xpath::Resolver* m_functions;
};

// The style property of each ooStyle:text-properties attribute.
constexpr struct {
  // Both fields are ordinals that attributeConfig turns into configurations.
  int16_t property;
  int16_t attribute;
} kOfficeStylePairs[] = {{14, 369},
                         {57, 370},
                         {60, 371},
                         {59, 372},
                         {45, 367},
                         {77, 368},
                         {132, 373},
                         {134, 375},
                         {64, 376},
                         {65, 377},
                         {63, 379},
                         {62, 378},
                         {kTextDecorationOrdinal, kOoStyleTextUnderlineStyleOrdinal}};

// The pairs as a Dict keyed by the property or by the attribute.
uft::Value officeStyleDict(bool byAttribute) {
  // Laid out as key, value, key, value: the 13 pairs fill 26 slots.
  uft::Value pairs[2 * std::size(kOfficeStylePairs)];
  size_t n = 0;
  for (const auto& pair : kOfficeStylePairs) {
    const uft::Value& property = attributeConfig(pair.property);
    const uft::Value& attribute = attributeConfig(pair.attribute);
    // The first Value of each pair becomes the key, so swapping the two gives the reverse mapping
    // from the same table.
    pairs[n++] = byAttribute ? attribute : property;
    pairs[n++] = byAttribute ? property : attribute;
  }
  // The count is in pairs, not in Values: 13, not 26.
  return dictFromPairs(pairs, static_cast<uint32_t>(std::size(kOfficeStylePairs)));
}

const uft::Value& officeStyleProperties() {
  // Property to attribute, the direction value() needs; built on first use.
  static const uft::Value dict = officeStyleDict(false);
  return dict;
}

const uft::Value& officeStyleAttributes() {
  // Attribute to property, the direction nextProperty() needs; built on first use.
  static const uft::Value dict = officeStyleDict(true);
  return dict;
}

// An underline style other than "none" is drawn as a plain underline: the
// OpenDocument line style "solid" reads as text-decoration "underline".
const uft::Value& asTextDecoration(const uft::Value& value) {
  // Static because the function returns a reference: the replacement has to outlive the call. When
  // nothing is replaced the caller gets its own argument back, valid only as long as that
  // argument.
  static const uft::Value underline = uft::predefinedAtom(uft::atoms::k_underline);
  static const uft::Value solid = uft::predefinedAtom(uft::atoms::k_solid);
  return value == solid ? underline : value;
}

// The style element's first ooStyle:text-properties child, or a null node.
mdom::Node textProperties(mdom::Traversal& traversal, const mdom::Node& style) {
  mdom::Node child = style;
  // Starts at the first child and then steps one sibling at a time; running out of siblings leaves
  // a null handle, which ends the loop and becomes the result.
  traversal.moveToChild(child, 0, true);
  while (!child.isNull() &&
         static_cast<NameId>(traversal.nodeType(child)) != nameIdOf(kOoStyleTextProperties)) {
    traversal.moveToSibling(child, 1, true);
  }
  return child;
}

// Answers for a style element from its text-properties child, translating between style properties
// and OpenDocument attributes with the two Dicts. The element to be styled is not consulted, so a
// style gives the same values to whatever element it is asked about.
class OfficeStyleHandler final : public StyleRuleSource {
 public:
  int32_t priority(mdom::Traversal&, const mdom::Node&, const mdom::Node&) override {
    return kOfficeStylePriority;
  }
  uft::Value value(mdom::Traversal& traversal, const mdom::Node&, const mdom::Node& style,
                   const uft::Value& configuration) override {
    // A property outside the table is answered with null before the child is searched. For one
    // inside it, the attribute paired with it is read: asking for ordinal 14 reads ordinal 369.
    const uft::Value* attribute = uft::Dict::find(officeStyleProperties(), configuration);
    if (attribute == nullptr) return uft::Value();
    mdom::Node properties = textProperties(traversal, style);
    if (properties.isNull()) return uft::Value();
    uft::Value value;
    traversal.getAttribute(&value, properties, *attribute);
    // The result is a Value of its own, so the reference into the local does not escape.
    return asTextDecoration(value);
  }
  intptr_t nextProperty(mdom::Traversal& traversal, const mdom::Node&, const mdom::Node& style,
                        int, intptr_t position, const uft::Value** name,
                        const uft::Value** value) override {
    // Found again on every call because the handler keeps nothing between calls. position counts
    // in the attributes of this child, not in those of the style element.
    mdom::Node properties = textProperties(traversal, style);
    if (properties.isNull()) return 0;
    // -1 sets every mask bit; the lookup below decides which attributes count.
    for (position = traversal.nextAttribute(properties, -1, position, name, value); position != 0;
         position = traversal.nextAttribute(properties, -1, position, name, value)) {
      // The property reported comes from the static Dict, so that pointer does not depend on the
      // attribute entry. Attributes without a counterpart are skipped.
      const uft::Value* property = uft::Dict::find(officeStyleAttributes(), **name);
      if (property == nullptr) continue;
      *name = property;
      *value = &asTextDecoration(**value);
      return position;
    }
    return 0;
  }
  void forward(const mdom::Node& style, int, intptr_t position) override {
    // The enumeration has to be ended on the node where nextProperty ran it, so the same child is
    // looked up and the same -1 mask is passed.
    mdom::Node properties = textProperties(*style.traversal(), style);
    if (!properties.isNull()) style.traversal()->endAttributes(properties, -1, position);
  }
};

}  // namespace

std::unique_ptr<StyleRuleSource> makeStylingRuleSource(xpath::Resolver* conditionFunctions) {
  return std::make_unique<StylingRuleHandler>(conditionFunctions);
}

StyleRuleSource* officeStyleSource() {
  // One instance can serve every caller since the class has no fields; callers must not delete it.
  static OfficeStyleHandler officeStyle;
  return &officeStyle;
}

}  // namespace xda
