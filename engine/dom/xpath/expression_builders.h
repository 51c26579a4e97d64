#pragma once

#include <cstdint>
#include <functional>

#include "foundation/value.h"

namespace mdom {
class Node;
}
namespace uft {
class ValueParser;
}

namespace xpath {

// Building compiled expressions without XPath text. Every builder writes a
// new Value into out (owned by the caller), or null when the operands do not
// fit; operands are borrowed. A name operand is a string or a uft::QName; a
// step operand is a Step or a name (which becomes a "descendant-or-self"
// step of that name). Steps are shared and mutable: a Step passed as the
// right operand of a join or as a condition becomes part of the result and
// must not be used elsewhere afterwards. Nothing raises.

// Axis step "descendant-or-self" with test as node test.
void makeDescendantOrSelfStep(uft::Value* out, const uft::Value& test);
// Axis step "descendant-or-self" over any element (NodeTest "*").
void makeAnyElementStep(uft::Value* out);
// Filter step over (attribute::name = value).
void makeAttributeEqualsStep(uft::Value* out, const uft::Value& name, const uft::Value& value);
// Filter step over match-whole-word(attribute::name, value).
void makeAttributeWordStep(uft::Value* out, const uft::Value& name, const uft::Value& value);
// Filter step over match-hyphen-word(attribute::name, value).
void makeAttributeHyphenWordStep(uft::Value* out, const uft::Value& name,
                                 const uft::Value& value);
// Axis step "first-child" of name fed by makeAnyElementStep.
void makeFirstChildStep(uft::Value* out, const uft::Value& name);
// Filter step over XPathIdMatch(id) fed by an axis step over any node.
void makeIdMatchStep(uft::Value* out, const uft::Value& axis, const uft::Value& id);
// The text by which id() and XPathIdMatch know a node: its xml:id, else its
// plain id, as a string; null when it has neither.
[[nodiscard]] uft::Value idTextOf(const mdom::Node& node);
// The nodes among which id() looks for a token, in the order it looks: the
// walk of makeIdMatchStep's input ("descendant-or-self" over any element)
// from root, in an evaluation context of its own whose text flag is textFlag.
// Each one with an id text is visited as visit(node, text) until visit
// answers false.
void forEachIdCarrier(const mdom::Node& root, uint8_t textFlag,
                      const std::function<bool(const mdom::Node&, const uft::Value&)>& visit);
// Axis step whose node test is a NodeTypeTest of the integer ids.
void makeNameSetStep(uft::Value* out, const uft::Value& axis, const int32_t* ids, int count,
                     int flag);

// Joins: the left step becomes the input of the right path's first step,
// whose axis is replaced; the result is the right step.
void joinSteps(uft::Value* out, const uft::Value& left, const uft::Value& right,
               const uft::Value& axis);
void joinDescendant(uft::Value* out, const uft::Value& left, const uft::Value& right);
void joinChild(uft::Value* out, const uft::Value& left, const uft::Value& right);
void joinAdjacentSibling(uft::Value* out, const uft::Value& left, const uft::Value& right);
void joinFollowingSibling(uft::Value* out, const uft::Value& left, const uft::Value& right);
// condition (a Step, or a name meaning "has attribute name") filters step.
void addCondition(uft::Value* out, const uft::Value& step, const uft::Value& condition);
// The path made to start at the document root.
void anchorAtRoot(uft::Value* out, const uft::Value& step);

// The XPath value parsers (process-wide, made on first use). parse gives
// the compiled expression, or null when the text does not parse (the parser
// has printed why).
[[nodiscard]] uft::ValueParser* expressionParser();
// A mdom::GenericAttributeValue of the compiled expression (null when the
// text does not parse) and the text's string form; an ExplicitReference
// passes through.
[[nodiscard]] uft::ValueParser* attributeExpressionParser();
// "{expr}" gives a CurlyBracketExpression (its expression null when expr
// does not parse); a text without the braces gives null; a wrapper passes.
[[nodiscard]] uft::ValueParser* curlyBracketParser();
// Parses text with the default value-parser context (the engine's well-known
// prefixes); null when it does not parse.
void parseExpression(uft::Value* out, const char* text);

// Attribute value templates ("{expr}") and compiled selector predicates.
struct CurlyBracketExpression {
  uft::Value expression;  // null when the text did not parse
  uft::Value text;        // the source text, braces included
  uint8_t compiled;       // 0 parsed template, 1 compiled CSS predicate

  [[nodiscard]] static const uft::StructDescriptor* descriptor();
  // A new wrapper value.
  static void make(uft::Value* out, const uft::Value& expression, const uft::Value& text,
                   uint8_t compiled);
  // The payload when value is a wrapper, else null.
  [[nodiscard]] static CurlyBracketExpression* fromValue(const uft::Value& value);
};

// Casts and accessors.
struct XPathExpression {
  // Whatever value answers for "xpath::XPathExpression", or null.
  static void fromValue(uft::Value* out, const uft::Value& value);
};
struct XPathExpressionOrSimpleType {
  // Whatever value answers for "xpath::XPathExpressionOrSimpleType", or null.
  static void fromValue(uft::Value* out, const uft::Value& value);
};
// The string form of a Step, else "null".
void stepText(uft::Value* out, const uft::Value& value);
// A new ExplicitReference over the node's strong reference.
void explicitReferenceFromNode(uft::Value* out, const mdom::Node& node);

}  // namespace xpath
