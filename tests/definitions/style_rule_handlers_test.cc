// The vocabulary's handlers of style-rule elements, over documents parsed
// with the built-in element definitions in place.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "../dom/korvel_test_util.h"
#include "definitions_test_util.h"
#include "dom/attr_config.h"
#include "foundation/string.h"
#include "vocabulary/attribute_configs.h"
#include "vocabulary/known_name_table.h"
#include "vocabulary/style_rule_source.h"

namespace xda {
namespace {

// Puts style rules and the elements they style side by side under one root, then asks the handler
// registered for a rule's name what the rule gives an element. Each test goes two ways: value()
// for a single property, and enumerated(), which walks nextProperty() to its end. Cases name rules
// and elements by their position among the root's children, so a change in a fixture's order
// shifts the indexes. The constants are configuration ordinals, and expected lists hold them in
// ascending order.
constexpr int32_t kTextDecoration = 11;
constexpr int32_t kFontSize = 57;
constexpr int32_t kFontStyle = 60;
constexpr int32_t kMarginLeft = 64;

uft::Value atom(const char* text) { return uft::String::atomFromCString(text); }

struct Document {
  test::KnownDocument parsed;
  std::vector<mdom::Node> elements;  // the root's element children
};

Document parse(const std::string& body) {
  Document document;
  // The wrapper declares the prefixes kvq, h, s and fo, so a body can use them without
  // declarations of its own.
  document.parsed = test::parseKnown(
      "<r xmlns:kvq='http://ns.trelvik.com/2006/kvq' xmlns:h='http://www.w3.org/1999/xhtml'"
      " xmlns:s='urn:oasis:names:tc:opendocument:xmlns:style:1.0'"
      " xmlns:fo='urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0'>" +
      body + "</r>");
  mdom::Node outer = mdom::elementAt(document.parsed.root, {0});
  // The first null node marks the end of the children, so a fixture may have any number of them.
  for (int i = 0;; ++i) {
    mdom::Node child = mdom::elementAt(outer, {i});
    if (child.isNull()) break;
    document.elements.push_back(child);
  }
  return document;
}

// The properties a rule gives an element, as sorted configuration ordinals.
std::vector<int32_t> enumerated(StyleRuleSource& handler, const mdom::Node& element,
                                const mdom::Node& rule) {
  // Sorted before returning, so a test does not depend on the order in which a handler reports its
  // properties.
  std::vector<int32_t> ordinals;
  const uft::Value* name = nullptr;
  const uft::Value* value = nullptr;
  mdom::Traversal& traversal = *rule.traversal();
  // The returned number is the cursor of the walk: 0 starts it, each result goes into the next
  // call, and a returned 0 ends it. Name and value are read only after a nonzero result.
  for (intptr_t p = handler.nextProperty(traversal, element, rule, -1, 0, &name, &value); p != 0;
       p = handler.nextProperty(traversal, element, rule, -1, p, &name, &value)) {
    // A handler has to skip a property it has no value for, not report it with a null.
    EXPECT_FALSE(value->isNull());
    ordinals.push_back(mdom::AttrConfig::fromValue(*name)->ordinal);
  }
  std::sort(ordinals.begin(), ordinals.end());
  return ordinals;
}

TEST(StyleRuleHandlersTest, StylingRuleAppliesWhereItsConditionHolds) {
  // Rules take the indexes 0 to 4, the paragraphs 5 and 6. The last condition counts all children
  // of the root, rules included: 7 > 6 holds, but with one child fewer it would be 6 > 6 and fail.
  Document doc = parse(
      "<kvq:styling-rule font-style='italic' font-size='20px' condition=\"@id = 'a'\"/>"
      "<kvq:styling-rule font-style='italic' condition='false()'/>"
      "<kvq:styling-rule font-style='italic'/>"
      "<kvq:styling-rule font-style='italic' condition='(('/>"
      "<kvq:styling-rule font-style='italic' condition='count(../*) &gt; 6'/>"
      "<h:p id='a'/><h:p id='b'/>");
  StyleRuleSource* handler = test::definedServices().styleRules.forId(nameIdOf(kKvqStylingRule));
  ASSERT_NE(handler, nullptr);
  const mdom::Node& a = doc.elements[5];
  const mdom::Node& b = doc.elements[6];
  const struct {
    int rule;
    const mdom::Node* element;
    bool applies;
  } kCases[] = {
      {0, &a, true},  {0, &b, false},  // an XPath over the styled element
      {1, &a, false}, {1, &b, false},  // false() holds nowhere
      {2, &a, true},  {2, &b, true},   // no condition: everywhere
      {3, &a, false},                  // a condition that does not compile
      {4, &a, true},                   // boolean() of a comparison
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.rule);
    SCOPED_TRACE(c.element == &a ? "a" : "b");
    const mdom::Node& rule = doc.elements[static_cast<size_t>(c.rule)];
    uft::Value style = handler->value(*rule.traversal(), *c.element, rule,
                                      attributeConfig(kFontStyle));
    EXPECT_EQ(style, c.applies ? atom("italic") : uft::Value());
    // Both ways must agree: a rule whose condition fails gives null for a property and also
    // enumerates nothing.
    EXPECT_EQ(enumerated(*handler, *c.element, rule).empty(), !c.applies);
  }
  // The condition attribute of rule 0 is not reported as a property; only ordinals 57 and 60
  // remain.
  EXPECT_EQ(enumerated(*handler, a, doc.elements[0]), (std::vector<int32_t>{kFontSize, kFontStyle}));
}

TEST(StyleRuleHandlersTest, OfficeStyleReadsItsTextProperties) {
  // The styles are children 0 to 2 and the styled paragraph is child 3. The second style has no
  // name, yet its properties are still expected to be read.
  Document doc = parse(
      "<s:style s:name='P1'><s:text-properties fo:font-style='italic' fo:margin-left='2em'"
      " s:text-underline-style='solid' fo:line-break='strict'/></s:style>"
      "<s:style><s:text-properties s:text-underline-style='dotted'/></s:style>"
      "<s:style/><h:p/>");
  StyleRuleSource* handler = test::definedServices().styleRules.forId(nameIdOf(kOoStyleStyle));
  ASSERT_NE(handler, nullptr);
  const mdom::Node& p = doc.elements[3];
  // The underline style becomes a text decoration: "solid" reads as "underline", while "dotted"
  // keeps its own name. The left margin is covered by the enumeration alone.
  const struct {
    int style;
    int32_t property;
    uft::Value expected;
  } kCases[] = {
      {0, kFontStyle, atom("italic")},
      {0, kTextDecoration, atom("underline")},  // the line style "solid"
      {1, kTextDecoration, atom("dotted")},
      {0, kFontSize, uft::Value()},  // not set
      {2, kFontStyle, uft::Value()},  // no text properties
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.style);
    SCOPED_TRACE(c.property);
    const mdom::Node& style = doc.elements[static_cast<size_t>(c.style)];
    // The priority is the same for each style here, even the one without text properties.
    EXPECT_EQ(handler->priority(*style.traversal(), p, style), 1000);
    EXPECT_EQ(handler->value(*style.traversal(), p, style, attributeConfig(c.property)),
              c.expected);
  }
  // line-break has no property and is never reported.
  EXPECT_EQ(enumerated(*handler, p, doc.elements[0]),
            (std::vector<int32_t>{kTextDecoration, kFontStyle, kMarginLeft}));
  // A style without a text-properties child ends the walk at its first call.
  EXPECT_TRUE(enumerated(*handler, p, doc.elements[2]).empty());
}

}  // namespace
}  // namespace xda
