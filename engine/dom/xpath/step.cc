#include "dom/xpath/step.h"

#include <memory>
#include <string>

#include "dom/node.h"
#include "dom/value_coercion.h"
#include "dom/xpath/axis_step.h"
#include "dom/xpath/context.h"
#include "dom/xpath/expressions.h"
#include "dom/xpath/operator.h"
#include "dom/xpath/step_context.h"
#include "dom/xpath/xpath_internal.h"
#include "foundation/string.h"

namespace xpath {
namespace {

using uft::Value;

// The value of a path: its expression's value at the first input node (for
// a boolean filter, the string-value of the first input node that passes;
// as a boolean, whether any node passes).
// Each conversion starts the path afresh and leaves no iteration behind.
void stepConvert(Value* out, const Value& self, const mdom::Node& node, Context* context,
                 const Value& type) {
  const StepPayload* step = StepPayload::fromValue(self);
  mdom::Node held = node;
  *out = Value();
  if (step->input.isNull()) {
    // The expression's own record converts it (convertValue's dispatch,
    // looked up once).
    convertValueWith(step->expressionTable, out, step->expression, held, context, type);
    return;
  }
  context->discard(self);
  StepContext* iterator = step->iterator(self, context);
  mdom::Node cursor = held;
  if (valueKind(step->expression) == uft::atoms::k_boolean) {
    EvaluationScope scope(context, nullptr, held);
    bool passed = iterator->next(&cursor);
    if (type.atomIndex() == uft::atoms::k_boolean) {
      *out = boolAtom(passed);
    } else if (passed) {
      Value text;
      mdom::nodeValue(&text, cursor, context);
      mdom::coerceValue(out, text, type);
    }
  } else {
    EvaluationScope scope(context, iterator);
    if (mdom::Node::nextValueNode(&cursor, step->input, context)) {
      scope.setNode(cursor);
      mdom::Node::endValueNodes(step->input, context);
      convertValue(out, step->expression, cursor, context, type);
    }
  }
  context->discard(self);
}

bool stepNext(const Value& self, Context* context, mdom::Node* cursor) {
  return StepPayload::fromValue(self)->iterator(self, context)->next(cursor);
}

// The kind of the step's value. A filter with an input (a[b], a[@c = 'd'])
// yields input nodes, so it is of its input's kind; the stored kind stays
// the filter expression's, which the selector analysis reads to recognise
// conditions.
uft::AtomIndex stepKind(const Value& self) {
  const StepPayload* step = StepPayload::fromValue(self);
  if (step->input.isNull() || isNodeKind(step->kind)) return step->kind;
  return valueKind(step->input);
}

int stepDependencies(const Value& self, int mask, int* extra) {
  const StepPayload* step = StepPayload::fromValue(self);
  if (step->input.isNull()) return valueDependencies(step->expression, mask, extra);
  // The input is evaluated where the step is, so its head reads that place
  // (id(position())/q); the expression, tested at each input node, has a
  // place of its own.
  int cleared = mask & ~kPlaceDependencies;
  int fromInput = valueDependencies(step->input, mask, extra);
  if ((fromInput & cleared) == cleared) return fromInput;
  return fromInput | valueDependencies(step->expression, cleared, extra);
}

Value computeContextFreeForm(const Value& self, const StepPayload* step, const Value& argument) {
  Value inputForm;
  if (!step->input.isNull()) stableValue(&inputForm, step->input, argument);
  Value expressionForm;
  stableValue(&expressionForm, step->expression, argument);
  if (expressionForm.isNull()) {
    if (!AxesNodeTest::fromValue(step->expression) && !inputForm.isNull()) return inputForm;
    return Value();
  }
  if (expressionForm == step->expression && inputForm == step->input) return self;
  if (StepPayload::fromValue(expressionForm)) return expressionForm;
  Value made = StepPayload::makeFilterStep(expressionForm);
  StepPayload::fromValue(made)->input = inputForm;
  return made;
}

void stepContextFreeForm(Value* out, const Value& self, const Value& argument) {
  StepPayload* step = StepPayload::fromValue(self);
  *out = cachedForm(&step->contextFreeCache, self,
                    [&] { return computeContextFreeForm(self, step, argument); });
}

void stepMatch(Value* out, const Value& self, Context* context, mdom::Node* node) {
  StepPayload::fromValue(self)->iterator(self, context)->match(out, node);
}

constexpr VTable kStepRecord = {stepConvert, stepNext, nullptr, stepKind,
                                stepDependencies, stepContextFreeForm, stepMatch};

Value stepToString(const uft::StructDescriptor*, void* payload) {
  const StepPayload* step = static_cast<const StepPayload*>(payload);
  std::string text;
  if (!step->input.isNull()) appendStringForm(&text, step->input);
  if (RootPayload::isRoot(step->expression)) {
    appendStringForm(&text, step->expression);
  } else if (AxesNodeTest::fromValue(step->expression)) {
    if (!step->input.isNull()) text += '/';
    appendStringForm(&text, step->expression);
  } else {
    text += '[';
    appendStringForm(&text, step->expression);
    text += ']';
  }
  return stringFrom(text);
}

const uft::StructDescriptor kStepDescriptor =
    describe<StepPayload>("Step", stepToString, expressionQuery<&kStepRecord>);

}  // namespace

const uft::StructDescriptor* StepPayload::descriptor() { return &kStepDescriptor; }

StepPayload* StepPayload::fromValue(const Value& value) {
  return uft::structPayload<StepPayload>(value, &kStepDescriptor);
}

Value StepPayload::makeAxisStep(const Value& axis, const Value& test) {
  Value expression = AxesNodeTest::make(axis, test);
  uft::AtomIndex kind = valueKind(expression);
  return makeStruct<StepPayload>(&kStepDescriptor,
                                 StepPayload{Value(), expression, kind, Value(), vtableOf(expression)});
}

Value StepPayload::makeFilterStep(const Value& expression) {
  uft::AtomIndex kind = OperatorPayload::fromValue(expression) ? uft::atoms::k_nodeset
                                                               : valueKind(expression);
  return makeStruct<StepPayload>(&kStepDescriptor,
                                 StepPayload{Value(), expression, kind, Value(), vtableOf(expression)});
}

Value StepPayload::makeRootStep(const Value& root) {
  return makeStruct<StepPayload>(&kStepDescriptor,
                                 StepPayload{Value(), root, uft::atoms::k_nodeset, Value(), vtableOf(root)});
}

StepPayload* StepPayload::firstStep() {
  StepPayload* step = this;
  // Each link is a Step made by the builders or the parser; the chain ends
  // at the step without input.
  while (StepPayload* previous = fromValue(step->input)) step = previous;
  return step;
}

StepContext* StepPayload::iterator(const Value& self, Context* context) const {
  DynamicContext* found = context->dynamicContext(expression, false);
  if (found && found->isIterator()) return static_cast<StepContext*>(found);
  return context->registerDynamicContext(self, expression,
                                         std::make_unique<StepContext>(context, this));
}

}  // namespace xpath
