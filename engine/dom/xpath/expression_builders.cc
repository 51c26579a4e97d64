/*
 * Assembles compiled XPath expressions from values and parses expression text into them. Small
 * builders make single axis or filter steps; the joins, conditions and root anchoring then link
 * steps by appending one path as the input of another, so the result is the last step and
 * evaluation reaches back through its inputs. Step operands are linked in place, not copied. The
 * three value parsers share one text routine and differ in how they wrap its result and which
 * values they pass through unchanged.
 */
#include "dom/xpath/expression_builders.h"

#include "dom/attr_config.h"
#include "dom/link_value.h"
#include "dom/traversal.h"
#include "dom/xpath/axis_step.h"
#include "dom/xpath/context.h"
#include "dom/xpath/expressions.h"
#include "dom/xpath/function_call.h"
#include "dom/xpath/operator.h"
#include "dom/xpath/parser.h"
#include "dom/xpath/step.h"
#include "dom/xpath/xpath_internal.h"
#include "foundation/qname.h"
#include "foundation/string.h"
#include "foundation/value_parsers.h"
#include "foundation/vector.h"

namespace xpath {
namespace {

using uft::Value;
namespace atoms = uft::atoms;

Value attributeTest(const Value& name) {
  return AxesNodeTest::make(atom(atoms::k_attribute), name);
}

// A filter step over a call of the word test function(attribute::name, value).
Value attributeWordStep(uft::AtomIndex function, const Value& name, const Value& value) {
  // The pair is the argument list in call order: the attribute test first, then the word to look
  // for.
  return StepPayload::makeFilterStep(
      FunctionPayload::make(atom(function), uft::Vector::pair(attributeTest(name), value)));
}

// A step operand: a Step itself, a name as a "descendant-or-self" step of
// it, anything else null.
Value stepOperand(const Value& operand) {
  // A Step comes back as the same shared value, so a later appendInput on the result changes the
  // caller's step as well.
  if (StepPayload::fromValue(operand)) return operand;
  if (!isName(operand)) return Value();
  return StepPayload::makeAxisStep(atom(atoms::k_descendant_or_self), operand);
}

Value parseText(const Value& text, uft::ParseContext* context) {
  Value source = text.toString();
  if (!source.isString()) return Value();
  // The local copy gives the parser NUL-terminated text that lives until parsing ends.
  std::string bytes(uft::String::data(source), uft::String::length(source));
  Parser parser(bytes.c_str(), context);
  return parser.parse() ? parser.result() : Value();
}

class ExpressionParser final : public uft::ValueParser {
 public:
  Value parse(uft::ParseContext* context, const Value& text) const override {
    return parseText(text, context);
  }
  const char* firstChars() const override { return nullptr; }
};

// Attribute values that hold an expression keep their source text beside it
// (their string form), even when the text does not parse.
class AttributeExpressionParser final : public uft::ValueParser {
 public:
  Value parse(uft::ParseContext* context, const Value& text) const override {
    // A value parsed before (the string form of a compiled expression does
    // not always read back as the same expression) is kept as it is.
    if (ExplicitReferencePayload::fromValue(text) || mdom::GenericAttributeValue::fromValue(text)) {
      return text;
    }
    Value source = text.toString();
    return mdom::GenericAttributeValue::make(parseText(source, context), source);
  }
  const char* firstChars() const override { return nullptr; }
};

class CurlyBracketParser final : public uft::ValueParser {
 public:
  Value parse(uft::ParseContext* context, const Value& text) const override {
    // A wrapper is returned untouched, so parsing a value twice does not wrap it twice.
    if (CurlyBracketExpression::fromValue(text)) return text;
    Value source = text.toString();
    if (!source.isString()) return Value();
    const char* bytes = uft::String::data(source);
    size_t length = uft::String::length(source);
    // The length is tested first because length - 1 would wrap around for an empty string.
    if (length < 2 || bytes[0] != '{' || bytes[length - 1] != '}') return Value();
    // Drops one byte at each end: "{@id}" has 5 bytes, and the 3 from offset 1 give "@id".
    Value inner = uft::String::fromBytes(bytes + 1, length - 2);
    Value wrapper;
    CurlyBracketExpression::make(&wrapper, parseText(inner, context), source, 0);
    return wrapper;
  }
  const char* firstChars() const override { return nullptr; }
};

// The string form is the stored source text, braces included, rather than one rebuilt from the
// expression.
Value wrapperToString(const uft::StructDescriptor*, void* payload) {
  return static_cast<CurlyBracketExpression*>(payload)->text;
}

// The address of this descriptor identifies the wrapper type: make stores it and fromValue checks
// against it, so both must use this one object.
const uft::StructDescriptor kCurlyDescriptor = describe<CurlyBracketExpression>(
    "xpath::CurlyBracketExpression", wrapperToString, uft::StructDescriptor::defaultQuery);

}  // namespace

void makeDescendantOrSelfStep(Value* out, const Value& test) {
  *out = StepPayload::makeAxisStep(atom(atoms::k_descendant_or_self), test);
}

void makeAnyElementStep(Value* out) {
  makeDescendantOrSelfStep(out, NodeTestPayload::makeAny());
}

void makeAttributeEqualsStep(Value* out, const Value& name, const Value& value) {
  *out = StepPayload::makeFilterStep(
      OperatorPayload::make(atom(atoms::k_equal), attributeTest(name), value));
}

void makeAttributeWordStep(Value* out, const Value& name, const Value& value) {
  *out = attributeWordStep(atoms::k_match_whole_word, name, value);
}

void makeAttributeHyphenWordStep(Value* out, const Value& name, const Value& value) {
  *out = attributeWordStep(atoms::k_match_hyphen_word, name, value);
}

void makeFirstChildStep(Value* out, const Value& name) {
  Value input;
  makeAnyElementStep(&input);
  *out = StepPayload::makeAxisStep(atom(atoms::k_first_child), name);
  // The step was made just above and nobody else holds it yet, so its input can be written
  // directly.
  StepPayload::fromValue(*out)->input = input;
}

void makeIdMatchStep(Value* out, const Value& axis, const Value& id) {
  *out = StepPayload::makeFilterStep(IdMatchPayload::make(id));
  // The axis step supplies the candidate nodes and the filter made above keeps those whose id
  // matches.
  StepPayload::fromValue(*out)->input = StepPayload::makeAxisStep(axis, NodeTestPayload::makeAny());
}

Value idTextOf(const mdom::Node& node) {
  // Must come before any use of the traversal, which a null node cannot be relied on to have.
  if (node.isNull()) return Value();
  Value id;
  node.traversal()->getAttribute(&id, node, mdom::AttrConfig::xmlId());
  // The plain id is read only when xml:id is absent. An xml:id that is present wins, whatever its
  // text.
  if (id.isNull()) node.traversal()->getAttribute(&id, node, mdom::AttrConfig::plainId());
  return id.isNull() ? Value() : id.toString();
}

void forEachIdCarrier(const mdom::Node& root, uint8_t textFlag,
                      const std::function<bool(const mdom::Node&, const Value&)>& visit) {
  if (root.isNull()) return;
  Context context(root, 1, nullptr);
  context.setTextFlag(textFlag);
  // The context finds the state of an iteration by its expression value, so this same value has to
  // be passed to each nextValueNode call and to endValueNodes.
  Value walk = StepPayload::makeAxisStep(atom(atoms::k_descendant_or_self),
                                         NodeTestPayload::makeAny());
  mdom::Traversal* traversal = root.traversal();
  // The cursor starts as a copy of root and is moved on by each call, so root itself stays
  // unchanged.
  mdom::Node cursor = root;
  while (traversal->nextValueNode(walk, &context, &cursor)) {
    Value text = idTextOf(cursor);
    // A node without id text is passed over without calling visit and does not end the walk; only
    // a false answer from visit does.
    if (!text.isNull() && !visit(cursor, text)) break;
  }
  // Reached both when the walk runs out and when visit stops it early, so the iteration is closed
  // either way.
  traversal->endValueNodes(walk, &context);
}

void makeNameSetStep(Value* out, const Value& axis, const int32_t* ids, int count, int flag) {
  *out = StepPayload::makeAxisStep(
      axis, NodeTypeTestPayload::make(ids, count, static_cast<uint8_t>(flag)));
}

void joinSteps(Value* out, const Value& left, const Value& right, const Value& axis) {
  *out = Value();
  // out has already been cleared, so it must not be the same object as left or right. joinChild of
  // the names ul and li gives an li step on the css-child axis, fed by a descendant-or-self step
  // of ul.
  Value leftStep = stepOperand(left);
  if (leftStep.isNull() || !right.isBlock()) return;
  Value rightStep;
  if (isName(right)) {
    rightStep = StepPayload::makeAxisStep(axis, right);
  } else if (StepPayload* step = StepPayload::fromValue(right)) {
    // Only a path that starts with an axis step takes the join's axis; a
    // filter's expression is never written into.
    AxesNodeTest* test = AxesNodeTest::fromValue(step->firstExpression());
    // Leaves out null. Nothing has been linked or changed at this point, so both operands are
    // still as the caller passed them.
    if (!test) return;
    // Only the first step of the right path changes its axis, and it does so in place; the later
    // steps keep theirs.
    test->setAxis(axis);
    rightStep = right;
  } else {
    return;
  }
  // The left path goes in at the start of the right one, so a right path of several steps still
  // ends in its own last step, which is the result.
  StepPayload::fromValue(rightStep)->appendInput(leftStep);
  *out = rightStep;
}

void joinDescendant(Value* out, const Value& left, const Value& right) {
  joinSteps(out, left, right, atom(atoms::k_descendant));
}

void joinChild(Value* out, const Value& left, const Value& right) {
  joinSteps(out, left, right, atom(atoms::k_css_child));
}

void joinAdjacentSibling(Value* out, const Value& left, const Value& right) {
  // Uses the first-following-sibling axis, where joinFollowingSibling uses the whole
  // following-sibling axis.
  joinSteps(out, left, right, atom(atoms::k_first_following_sibling));
}

void joinFollowingSibling(Value* out, const Value& left, const Value& right) {
  joinSteps(out, left, right, atom(atoms::k_following_sibling));
}

void addCondition(Value* out, const Value& step, const Value& condition) {
  *out = Value();
  // out is cleared before the operands are read, so it must not be the same object as either of
  // them.
  Value base = stepOperand(step);
  if (base.isNull()) return;
  Value conditionStep;
  if (StepPayload::fromValue(condition)) {
    conditionStep = condition;
  } else if (isName(condition)) {
    // boolean() over the attribute test is true when the test selects a node, so an attribute with
    // an empty value still passes.
    conditionStep = StepPayload::makeFilterStep(FunctionPayload::make(
        atom(atoms::k_boolean), uft::Vector::single(attributeTest(condition))));
  } else {
    return;
  }
  // The condition ends up after the step it filters. Adding c1 to p and then c2 to the result
  // gives c2 fed by c1 fed by p.
  StepPayload::fromValue(conditionStep)->appendInput(base);
  *out = conditionStep;
}

void anchorAtRoot(Value* out, const Value& step) {
  *out = Value();
  Value path = stepOperand(step);
  if (path.isNull()) return;
  // A name is first turned into a descendant-or-self step, so anchoring the name p finds p at any
  // depth below the root. A Step operand is extended in place.
  StepPayload::fromValue(path)->appendInput(StepPayload::makeRootStep(RootPayload::make()));
  *out = path;
}

uft::ValueParser* expressionParser() {
  // A function-local static is built once, on the first call, even when threads race. Callers get
  // a borrowed pointer and must not delete it.
  static ExpressionParser parser;
  return &parser;
}

uft::ValueParser* attributeExpressionParser() {
  static AttributeExpressionParser parser;
  return &parser;
}

uft::ValueParser* curlyBracketParser() {
  static CurlyBracketParser parser;
  return &parser;
}

void parseExpression(Value* out, const char* text) {
  *out = parseText(uft::String::fromCString(text), uft::ValueParser::defaultContext());
}

const uft::StructDescriptor* CurlyBracketExpression::descriptor() { return &kCurlyDescriptor; }

void CurlyBracketExpression::make(Value* out, const Value& expression, const Value& text,
                                  uint8_t compiled) {
  *out = makeStruct<CurlyBracketExpression>(&kCurlyDescriptor,
                                            CurlyBracketExpression{expression, text, compiled});
}

CurlyBracketExpression* CurlyBracketExpression::fromValue(const Value& value) {
  // Gives null for a value of another type, which lets the parser use it as a type test.
  return uft::structPayload<CurlyBracketExpression>(value, &kCurlyDescriptor);
}

void XPathExpression::fromValue(Value* out, const Value& value) {
  *out = Value();
  // A null value has nothing to query, so out keeps the null set above.
  if (!value.isNull()) value.query(atom(atoms::k_xpath__XPathExpression), out);
}

void XPathExpressionOrSimpleType::fromValue(Value* out, const Value& value) {
  *out = Value();
  if (!value.isNull()) value.query(atom(atoms::k_xpath__XPathExpressionOrSimpleType), out);
}

void stepText(Value* out, const Value& value) {
  *out = StepPayload::fromValue(value) ? value.toString() : uft::String::fromCString("null");
}

void explicitReferenceFromNode(Value* out, const mdom::Node& node) {
  Value reference;
  // For a null node the reference stays null, yet an ExplicitReference is still made around it, so
  // out itself does not tell the two cases apart.
  if (!node.isNull()) node.traversal()->getReference(&reference, node, mdom::kStrongReference);
  *out = ExplicitReferencePayload::make(reference);
}

}  // namespace xpath
