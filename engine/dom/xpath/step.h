#pragma once

#include "foundation/value.h"

namespace uft {
struct StructDescriptor;
}

namespace xpath {

class Context;
class StepContext;
struct VTable;

// Payload of the struct type "Step": one link of a location path or a
// filter. A path is a chain from its last step back to the first through
// input. The record it answers for "xpath::vtable" runs the step through
// the StepContext that the evaluation Context keeps for its expression.
struct StepPayload {
  uft::Value input;       // the step whose nodes this step works on; null first
  uft::Value expression;  // AxesNodeTest, Root, or any other expression
  uft::AtomIndex kind;    // static result kind, fixed at construction
  uft::Value contextFreeCache;  // null until computed; "false" for none
  // The expression's record (vtableOf), looked up once: the expression of
  // a step never changes. Null for strings and numbers.
  const VTable* expressionTable;

  [[nodiscard]] static const uft::StructDescriptor* descriptor();
  // The payload when value is a Step, else null.
  [[nodiscard]] static StepPayload* fromValue(const uft::Value& value);

  // A step over a new AxesNodeTest (axis atom, node test).
  [[nodiscard]] static uft::Value makeAxisStep(const uft::Value& axis, const uft::Value& test);
  // A filter step over an expression: kind "nodeset" for an Operator, else
  // the expression's kind.
  [[nodiscard]] static uft::Value makeFilterStep(const uft::Value& expression);
  // A step over a Root or another root-like value: kind "nodeset".
  [[nodiscard]] static uft::Value makeRootStep(const uft::Value& root);

  // The first step of the chain (the one without input).
  [[nodiscard]] StepPayload* firstStep();
  // Sets the input of the chain's first step to earlier.
  void appendInput(const uft::Value& earlier) { firstStep()->input = earlier; }
  // The expression of the chain's first step.
  [[nodiscard]] const uft::Value& firstExpression() { return firstStep()->expression; }

  // The step's iterator in context, made and registered on first use.
  [[nodiscard]] StepContext* iterator(const uft::Value& self, Context* context) const;
};

}  // namespace xpath
