/*
 * Checks how values and DOM nodes turn into numbers, strings and booleans. The first test runs a
 * table of plain values through coerceValue, the second reads text out of parsed XML with
 * nodeValue and converts it with coerceNode, and the last passes a context to nodeValue and
 * inspects what the read left in it. Results are compared as text.
 */
#include "dom/value_coercion.h"

#include <gtest/gtest.h>

#include "dom/xpath/context.h"
#include "foundation/set.h"
#include "korvel_test_util.h"

namespace mdom {
namespace {

// Null is answered before toString, so a failed conversion reads "null" and stays distinct from
// empty text.
std::string formOf(const uft::Value& value) {
  if (value.isNull()) return "null";
  return textOf(value.toString());
}

TEST(ValueCoercionTest, ConvertsPlainValues) {
  struct Case {
    uft::Value value;
    const char* type;
    const char* expected;
  };
  // Number rows accept surrounding spaces but need the whole text to be numeric: " 12 " gives 12,
  // while "12px" and "" give null. A null input stays null for each type, even boolean, and the
  // type "other" leaves "abc" as it was.
  const Case kCases[] = {
      {str(" 3.5 "), "number", "3.5"},
      {str("3.5 a"), "number", "null"},
      {str(" 12 "), "number", "12"},
      {str("1e3"), "number", "1000"},
      {str(""), "number", "null"},
      {str("12px"), "number", "null"},
      {atomOf("true"), "number", "null"},
      {uft::Value::fromInt(7), "number", "7"},
      {uft::Value(), "number", "null"},
      {uft::Value::fromInt(7), "string", "7"},
      {uft::Value::fromDouble(1e10), "string", "1e+10"},
      {uft::Value::fromDouble(1.0 / 3), "string", "0.333333"},
      {uft::Value(), "string", "null"},
      {str(""), "boolean", "false"},
      {str("x"), "boolean", "true"},
      {atomOf("false"), "boolean", "false"},
      {uft::Value::fromInt(0), "boolean", "false"},
      {uft::Value::fromDouble(0.25), "boolean", "true"},
      {uft::Value(), "boolean", "null"},
      {str("abc"), "other", "abc"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(formOf(c.value) + " to " + c.type);
    uft::Value out;
    coerceValue(&out, c.value, atomOf(c.type));
    EXPECT_EQ(formOf(out), c.expected);
  }
  // Any other block converts to the number 1.
  uft::Value out;
  // The member is 2, so a result of 1 cannot have been read from it.
  toNumberValue(&out, uft::Set::single(uft::Value::fromInt(2)));
  EXPECT_EQ(formOf(out), "1");
}

// Only text is gathered: comments and processing instructions add nothing.
TEST(ValueCoercionTest, NodeValuesGatherTextInDocumentOrder) {
  Parsed parsed = parseXML("<r>a<b>b<c>c</c></b><!--m--><?p d?>e</r>");
  Node r = elementAt(parsed.root, {0});
  uft::Value out;
  nodeValue(&out, r, nullptr);
  EXPECT_EQ(textOf(out), "abce");
  nodeValue(&out, parsed.root, nullptr);
  EXPECT_EQ(textOf(out), "abce");
  // An empty node overwrites the earlier "abce" with empty text.
  nodeValue(&out, Node(), nullptr);
  EXPECT_EQ(textOf(out), "");
  Parsed metadata = parseXML("<t>Moby<!-- draft --> Dick</t>");
  nodeValue(&out, metadata.root, nullptr);
  EXPECT_EQ(textOf(out), "Moby Dick");
  coerceNode(&out, Node(), nullptr, atomOf("boolean"));
  EXPECT_EQ(formOf(out), "false");
  // With no node, a string request gives null, although the boolean above gives false.
  coerceNode(&out, Node(), nullptr, atomOf("string"));
  EXPECT_TRUE(out.isNull());
  coerceNode(&out, r, nullptr, atomOf("boolean"));
  EXPECT_EQ(formOf(out), "true");
  Parsed number = parseXML("<n> 42 </n>");
  coerceNode(&out, number.root, nullptr, atomOf("number"));
  EXPECT_EQ(formOf(out), "42");
}

TEST(ValueCoercionTest, AContextCollectsTheNodesAValueWasReadFrom) {
  Parsed parsed = parseXML("<r>a<b>b</b></r>");
  Node r = elementAt(parsed.root, {0});
  Node b = elementAt(r, {0});
  xpath::Context context(r, 0, nullptr);
  // Starting from an empty set makes the final count show only what this read adds.
  context.setDependencySet(uft::Set::fromArray(nullptr, 0, 4));
  uft::Value out;
  nodeValue(&out, r, &context);
  EXPECT_EQ(textOf(out), "ab");
  uft::Value refR, refB;
  r.traversal()->getReference(&refR, r, 0);
  b.traversal()->getReference(&refB, b, 0);
  EXPECT_TRUE(uft::Set::contains(context.dependencySet(), refR));
  EXPECT_TRUE(uft::Set::contains(context.dependencySet(), refB));
  // Two entries, r and b: the text nodes inside them get none of their own.
  EXPECT_EQ(uft::Set::length(context.dependencySet()), 2u);
  // Parsed nodes carry change bits beyond bit 0.
  EXPECT_EQ(context.maskedTextFlag(), 1);
}

}  // namespace
}  // namespace mdom
