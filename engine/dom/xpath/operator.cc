#include "dom/xpath/operator.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "dom/traversal.h"
#include "dom/value_coercion.h"
#include "dom/xpath/context.h"
#include "dom/xpath/function_internal.h"
#include "dom/xpath/xpath_internal.h"
#include "foundation/string.h"

namespace xpath {
namespace {

using uft::Value;
namespace atoms = uft::atoms;

const OperatorPayload* payloadOf(const Value& self) { return OperatorPayload::fromValue(self); }

bool truthOf(const Value& value) { return !value.isNull() && value.isTrue(); }

// Comparison and logic operators give booleans, arithmetic ones numbers,
// the union a node set; any other name gives null.
enum class OperatorGroup { kLogic, kArithmetic, kUnion, kOther };

OperatorGroup groupOf(uft::AtomIndex name) {
  switch (name) {
    case atoms::k_and:
    case atoms::k_or:
    case atoms::k_equal:
    case atoms::k_notequal:
    case atoms::k_less:
    case atoms::k_lessthanequal:
    case atoms::k_greater:
    case atoms::k_greaterthanequal:
      return OperatorGroup::kLogic;
    case atoms::k_plus:
    case atoms::k_minus:
    case atoms::k_multiply:
    case atoms::k_div:
    case atoms::k_mod:
    case atoms::k_unaryminus:
      return OperatorGroup::kArithmetic;
    case atoms::k_union:
      return OperatorGroup::kUnion;
    default:
      return OperatorGroup::kOther;
  }
}

// The fixed result of a comparison or logic operator with a missing operand.
bool resultWithoutOperand(uft::AtomIndex name) {
  return name == atoms::k_notequal || name == atoms::k_lessthanequal ||
         name == atoms::k_greaterthanequal;
}

bool equalOperands(const OperatorPayload* op, const mdom::Node& node, Context* context) {
  if (op->leftKind == atoms::k_string || op->rightKind == atoms::k_string) {
    // Each side converted afresh, compared as bytes: a literal and an
    // attribute's or node's text are read where they lie.
    mdom::ReadText left;
    mdom::ReadText right;
    context->discard(op->left);
    bool leftIsText = convertToText(&left, op->left, node, context);
    if (!readsTreeOnly(op->right)) left.keepBytes();
    context->discard(op->right);
    bool rightIsText = convertToText(&right, op->right, node, context);
    return leftIsText && rightIsText && left.view() == right.view();
  }
  if (op->leftKind != atoms::k_number && op->rightKind != atoms::k_number) return false;
  Value left = convertFreshDirect(op->left, node, context, atoms::k_number);
  Value right = convertFreshDirect(op->right, node, context, atoms::k_number);
  return left.isNumber() && right.isNumber() && left.toDouble() == right.toDouble();
}

// "less" (greater false) or "greater" (greater true).
bool orderedOperands(const OperatorPayload* op, const mdom::Node& node, Context* context,
                     bool greater) {
  if (op->leftKind != atoms::k_number && op->rightKind != atoms::k_number) return false;
  Value left = convertFreshDirect(op->left, node, context, atoms::k_number);
  Value right = convertFreshDirect(op->right, node, context, atoms::k_number);
  if (!left.isNumber() || !right.isNumber()) return false;
  return greater ? left.toDouble() > right.toDouble() : left.toDouble() < right.toDouble();
}

bool logicResult(const OperatorPayload* op, uft::AtomIndex name, const mdom::Node& node,
                 Context* context) {
  switch (name) {
    case atoms::k_and:
      return truthOf(convertThroughTraversal(op->left, node, context, atoms::k_boolean)) &&
             truthOf(convertThroughTraversal(op->right, node, context, atoms::k_boolean));
    case atoms::k_or:
      return truthOf(convertThroughTraversal(op->left, node, context, atoms::k_boolean)) ||
             truthOf(convertThroughTraversal(op->right, node, context, atoms::k_boolean));
    case atoms::k_equal:
      return equalOperands(op, node, context);
    case atoms::k_notequal:
      return !equalOperands(op, node, context);
    case atoms::k_less:
      return orderedOperands(op, node, context, false);
    case atoms::k_greater:
      return orderedOperands(op, node, context, true);
    case atoms::k_lessthanequal:
      return !orderedOperands(op, node, context, true);
    default:  // greaterthanequal
      return !orderedOperands(op, node, context, false);
  }
}

// The arithmetic operators; *coerce tells whether the result is coerced.
Value arithmeticResult(const OperatorPayload* op, uft::AtomIndex name, const mdom::Node& node,
                       Context* context, bool* coerce) {
  *coerce = false;
  if (name == atoms::k_unaryminus) {
    Value operand;
    convertValue(&operand, op->left, node, context, atom(atoms::k_number));
    if (!operand.isNumber()) return Value();
    *coerce = true;
    return Value::boxDouble(-operand.toDouble());
  }
  Value left = convertFreshDirect(op->left, node, context, atoms::k_number);
  Value right = convertFreshDirect(op->right, node, context, atoms::k_number);
  if (!left.isNumber() || !right.isNumber()) {
    return name == atoms::k_plus ? boolAtom(false) : Value();
  }
  double a = left.toDouble();
  double b = right.toDouble();
  switch (name) {
    case atoms::k_plus:
      *coerce = true;
      return Value::boxDouble(a + b);
    case atoms::k_minus:
      *coerce = true;
      return Value::boxDouble(a - b);
    case atoms::k_multiply:
      *coerce = true;
      return Value::boxDouble(a * b);
    case atoms::k_div:
      if (b == 0) return Value();
      *coerce = true;
      return Value::boxDouble(a / b);
    default:  // mod
      if (b == 0) return Value();
      *coerce = true;
      if (left.isInt() && right.isInt()) {
        // Both within 30 bits: the remainder is too (its size is below the
        // divisor's).
        return Value::fromInt(left.asInt() % right.asInt());
      }
      return Value::boxDouble(std::fmod(a, b));
  }
}

// The nodes of a union at one context node, gathered from both operands at
// its first call there and handed out one by one: in document order, each
// node once. Kept as the state of the union's dynamic context.
struct GatheredNodes {
  std::vector<mdom::Node> nodes;
  size_t handedOut = 0;
};

Value gatheredToString(const uft::StructDescriptor*, void*) { return stringFrom("[union nodes]"); }

bool answersNoInterface(const uft::StructDescriptor*, void*, const Value&, void*) { return false; }

const uft::StructDescriptor kGatheredDescriptor =
    describe<GatheredNodes>("UnionNodes", gatheredToString, answersNoInterface);

// Appends the nodes of operand, iterated from start, and ends its iteration.
void gatherNodes(const Value& operand, const mdom::Node& start, Context* context,
                 std::vector<mdom::Node>* nodes) {
  if (operand.isNull()) return;
  EvaluationScope scope(context, nullptr);
  mdom::Node cursor = start;
  while (nextNode(operand, context, &cursor)) nodes->push_back(cursor);
  endNodes(operand, context);
  context->discard(operand);
}

// Whether a comes before b in document order. The generic tree walk of the
// base traversal is asked on purpose: it always reports a relative to b,
// where the XML DOM's own answer reports b relative to a.
bool precedes(const mdom::Node& a, const mdom::Node& b) {
  return (a.traversal()->mdom::Traversal::compareDocumentPosition(a, b) & mdom::kPositionPreceding) != 0;
}

Value gatherInDocumentOrder(const OperatorPayload* op, const mdom::Node& start, Context* context) {
  GatheredNodes gathered;
  gatherNodes(op->left, start, context, &gathered.nodes);
  gatherNodes(op->right, start, context, &gathered.nodes);
  std::stable_sort(gathered.nodes.begin(), gathered.nodes.end(), precedes);
  auto same = [](const mdom::Node& a, const mdom::Node& b) {
    return a.traversal() == b.traversal() && a.sameNode(b);
  };
  gathered.nodes.erase(std::unique(gathered.nodes.begin(), gathered.nodes.end(), same), gathered.nodes.end());
  return makeStruct<GatheredNodes>(&kGatheredDescriptor, std::move(gathered));
}

bool unionNext(const Value& self, Context* context, mdom::Node* cursor) {
  DynamicContext* progress = context->dynamicContext(self, true);
  // Position 0 is a first call: a step iterating the union resets it at each
  // of its input nodes; elsewhere the union marks its own first call.
  if (progress->position() == 0) {
    progress->setState(gatherInDocumentOrder(payloadOf(self), *cursor, context));
    if (!progress->isIterator()) progress->setPosition(1);
  }
  GatheredNodes* gathered = uft::structPayload<GatheredNodes>(progress->state(), &kGatheredDescriptor);
  if (gathered == nullptr || gathered->handedOut == gathered->nodes.size()) {
    endIterationState(self, context);
    return false;
  }
  *cursor = gathered->nodes[gathered->handedOut++];
  return true;
}

bool operatorNext(const Value& self, Context* context, mdom::Node* cursor) {
  if (groupOf(payloadOf(self)->name.atomIndex()) != OperatorGroup::kUnion) return false;
  return unionNext(self, context, cursor);
}

void operatorEnd(const Value& self, Context* context) {
  if (groupOf(payloadOf(self)->name.atomIndex()) == OperatorGroup::kUnion) endIterationState(self, context);
}

void operatorConvert(Value* out, const Value& self, const mdom::Node& node, Context* context,
                     const Value& type) {
  const OperatorPayload* op = payloadOf(self);
  uft::AtomIndex name = op->name.atomIndex();
  switch (groupOf(name)) {
    case OperatorGroup::kLogic: {
      bool truth;
      if (op->left.isNull() || op->right.isNull()) {
        report(context, "Invalid operand for a binary operator.");
        truth = resultWithoutOperand(name);
      } else {
        truth = logicResult(op, name, node, context);
      }
      // The boolean a predicate asks for is the truth itself (what the
      // number 1 or 0 coerces to).
      if (type.atomIndex() == atoms::k_boolean) {
        *out = Value::fromBool(truth);
      } else {
        finish(out, Value::fromInt(truth ? 1 : 0), type);
      }
      return;
    }
    case OperatorGroup::kArithmetic: {
      bool coerce = false;
      Value result = arithmeticResult(op, name, node, context, &coerce);
      if (coerce) {
        finish(out, result, type);
      } else {
        *out = result;
      }
      return;
    }
    case OperatorGroup::kUnion:
      nodeSetConvert(out, self, node, context, type);
      return;
    default:
      *out = Value();
      return;
  }
}

uft::AtomIndex operatorKind(const Value& self) {
  switch (groupOf(payloadOf(self)->name.atomIndex())) {
    case OperatorGroup::kLogic:
      return atoms::k_boolean;
    case OperatorGroup::kArithmetic:
      return atoms::k_number;
    case OperatorGroup::kUnion:
      return atoms::k_nodeset;
    default:
      return atoms::k_unknown;
  }
}

int operatorDependencies(const Value& self, int mask, int* extra) {
  const OperatorPayload* op = payloadOf(self);
  int bits = op->left.isNull() ? 0 : valueDependencies(op->left, mask, extra);
  if (!op->right.isNull()) bits |= valueDependencies(op->right, mask, extra);
  return bits & mask;
}

// The operator itself when both operands stand (a missing one stands).
void operatorStable(Value* out, const Value& self, const Value& argument) {
  const OperatorPayload* op = payloadOf(self);
  bool stands = isStable(op->left, argument) && isStable(op->right, argument);
  *out = stands ? self : Value();
}

// No answer: a union, the one operator whose value is a node set, is matched
// by the dispatcher as a node set, which it searches for the node. (A filter
// tests its predicate itself.)
void operatorMatch(Value* out, const Value&, Context*, mdom::Node*) { *out = Value(); }

constexpr VTable kOperatorRecord = {operatorConvert, operatorNext, operatorEnd, operatorKind,
                                    operatorDependencies, operatorStable, operatorMatch};

Value operatorToString(const uft::StructDescriptor*, void* payload) {
  const OperatorPayload* op = static_cast<OperatorPayload*>(payload);
  std::string text = "(";
  if (isAtom(op->name, atoms::k_unaryminus)) {
    text += '-';
    appendStringForm(&text, op->left);
  } else {
    appendStringForm(&text, op->left);
    text += ' ';
    appendStringForm(&text, op->name);
    text += ' ';
    appendStringForm(&text, op->right);
  }
  text += ')';
  return stringFrom(text);
}

const uft::StructDescriptor kOperatorDescriptor =
    describe<OperatorPayload>("Operator", operatorToString, expressionQuery<&kOperatorRecord>);

}  // namespace

const uft::StructDescriptor* OperatorPayload::descriptor() { return &kOperatorDescriptor; }

OperatorPayload* OperatorPayload::fromValue(const Value& value) {
  return uft::structPayload<OperatorPayload>(value, &kOperatorDescriptor);
}

Value OperatorPayload::make(const Value& name, const Value& left, const Value& right) {
  uft::AtomIndex leftKind = left.isNull() ? atoms::k_unknown : valueKind(left);
  uft::AtomIndex rightKind = right.isNull() ? atoms::k_unknown : valueKind(right);
  return makeStruct<OperatorPayload>(&kOperatorDescriptor,
                                     OperatorPayload{name, left, right, leftKind, rightKind});
}

}  // namespace xpath
