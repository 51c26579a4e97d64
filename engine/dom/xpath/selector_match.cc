/*
 * Recognises simple descendant paths and matches a node against them from the last compound back
 * to the root, without running the steps' iterators. lastCompound reads the end of the step chain;
 * matchLastCompound tests a node against that and hands back the steps before it. restMatches and
 * matchCompoundAt then call each other up the ancestors until the root step is reached. analyze
 * relies on the same lastCompound, so the shapes it accepts and those the matcher can read change
 * together. Nothing is cached: each match reads the path again.
 */
#include "dom/xpath/selector_match.h"

#include <cstring>
#include <optional>

#include "dom/traversal.h"
#include "dom/xpath/axis_step.h"
#include "dom/xpath/expressions.h"
#include "dom/xpath/function_call.h"
#include "dom/xpath/operator.h"
#include "dom/xpath/step.h"
#include "dom/xpath/xpath_internal.h"
#include "foundation/qname.h"
#include "foundation/string.h"

namespace xpath {
namespace {

using uft::Value;
using uft::QName;
namespace atoms = uft::atoms;

bool isAnyNodeTest(const Value& test) {
  const NodeTestPayload* any = NodeTestPayload::fromValue(test);
  return any && any->isAny();
}

// The attribute name of an attribute test, or null.
Value attributeTestName(const Value& expression) {
  // Only a named attribute qualifies: @class gives its name, while @* or a test on another axis
  // gives null, which conditionOf turns into a refusal.
  const AxesNodeTest* test = AxesNodeTest::fromValue(expression);
  if (!test || !isAtom(test->axisName, atoms::k_attribute) || !isName(test->nodeTest)) {
    return Value();
  }
  return test->nodeTest;
}

// A condition step of a compound, read as (kind, attribute name, literal).
struct Condition {
  int32_t kind = 0;  // 0 none, 1 equality, 2 word; -1 a shape the matcher refuses
  Value attributeName;
  Value literal;
};

// For a[@c = 'd'] the filter step gives kind 1, name c and literal d; the plain step a gives kind
// 0; a[@c != 'd'] gives -1.
Condition conditionOf(const StepPayload* step) {
  Condition condition;
  // The stored kind is read here: makeFilterStep marks every Operator filter as a nodeset, so
  // equalities turn up in this branch and the word function in the boolean one below.
  if (step->kind == atoms::k_nodeset) {
    const OperatorPayload* op = OperatorPayload::fromValue(step->expression);
    // Kind 0 says only that no operator stands here; compoundAxis still has to confirm that the
    // step is an axis step.
    if (!op) return condition;
    // Refusal is set first, so that each early return below refuses; kind 1 is set only once the
    // attribute name is known.
    condition.kind = -1;
    // The literal must stand on the right: 'd' = @c is refused.
    if (!isAtom(op->name, atoms::k_equal) || !op->right.isString()) return condition;
    condition.attributeName = attributeTestName(op->left);
    if (condition.attributeName.isNull()) return condition;
    condition.kind = 1;
    condition.literal = op->right.toString();
    return condition;
  }
  condition.kind = -1;
  if (step->kind != atoms::k_boolean) return condition;
  const FunctionPayload* function = FunctionPayload::fromValue(step->expression);
  if (!function || uft::QName::atomIndex(function->name) != atoms::k_match_whole_word ||
      function->argumentCount() != 2 || !function->argument(1).isString()) {
    return condition;
  }
  condition.attributeName = attributeTestName(function->argument(0));
  if (condition.attributeName.isNull()) return condition;
  condition.kind = 2;
  condition.literal = function->argument(1).toString();
  return condition;
}

// The axis test of a compound's axis step, or null.
const AxesNodeTest* compoundAxis(const StepPayload* step) {
  if (step->kind != atoms::k_nodeset) return nullptr;
  const AxesNodeTest* test = AxesNodeTest::fromValue(step->expression);
  if (!test || !(isAtom(test->axisName, atoms::k_descendant_or_self) ||
                 isAtom(test->axisName, atoms::k_descendant))) {
    return nullptr;
  }
  return test;
}

// The last compound of a path: its condition (kind 0 for none) and its
// axis step.
struct Compound {
  Condition condition;
  // Both pointers lead into the path's own payloads, so a Compound must not outlive the path it
  // was read from.
  const StepPayload* axisStep;
  const AxesNodeTest* axis;
};

// The last compound of path, or none when path has another shape.
std::optional<Compound> lastCompound(const Value& path) {
  const StepPayload* step = StepPayload::fromValue(path);
  if (!step) return std::nullopt;
  Condition condition = conditionOf(step);
  if (condition.kind < 0) return std::nullopt;
  // At most one condition is peeled off. In a[@x = '1'][@y = '2'] the step before the last filter
  // is another filter, which compoundAxis refuses.
  if (condition.kind > 0) {
    step = StepPayload::fromValue(step->input);
    if (!step) return std::nullopt;
  }
  const AxesNodeTest* axis = compoundAxis(step);
  if (!axis) return std::nullopt;
  return Compound{condition, step, axis};
}

bool isRootStep(const Value& path) {
  const StepPayload* step = StepPayload::fromValue(path);
  return step && RootPayload::isRoot(step->expression);
}

// Whether the blank-separated words of value hold word.
bool hasWord(const Value& value, const Value& word) {
  const char* w = uft::String::data(word);
  size_t wordLength = uft::String::length(word);
  return anyWord(uft::String::data(value), uft::String::length(value), isXmlBlank,
                 [w, wordLength](const char* found, size_t size) {
                   // The size is compared first, so "note" does not match "notes" and memcmp stays
                   // within both words.
                   return size == wordLength && std::memcmp(found, w, wordLength) == 0;
                 });
}

bool conditionHolds(const Condition& condition, const mdom::Node& node) {
  Value value;
  node.traversal()->getAttribute(&value, node, condition.attributeName);
  // A missing attribute never matches.
  if (value.isNull()) return false;
  Value text = value.toString();
  // With the attribute value "a b" and the literal "b", the word condition holds and the equality
  // does not.
  if (condition.kind == 2) return hasWord(text, condition.literal);
  return uft::String::equals(text, condition.literal);
}

bool sameLocalName(const Value& test, const mdom::Node& node) {
  Value name;
  node.traversal()->nodeName(&name, node);
  if (!isName(name)) return false;
  // Prefix and namespace play no part: the test x:p also accepts a node named y:p.
  return uft::String::equals(QName::localName(name), QName::localName(test));
}

// Walks the proper ancestors of node, nearest first, until visit says yes.
template <class Visit>
bool anyAncestor(const mdom::Node& node, Visit visit) {
  // moveToParent changes the node it is given, so the walk runs on a copy.
  mdom::Node ancestor = node;
  for (ancestor.traversal()->moveToParent(ancestor); !ancestor.isNull();
       ancestor.traversal()->moveToParent(ancestor)) {
    if (visit(ancestor)) return true;
  }
  return false;
}

// Whether the rest of a path, what stands before a compound that node
// matched, is the root or matches one of node's ancestors.
bool restMatches(const Value& rest, const mdom::Node& node) {
  // The recursion ends here with a match, or fails when the ancestors run out. For //a//b on a b
  // inside a div inside an a, the div is refused, the a matches, and the root step is what
  // remains.
  if (isRootStep(rest)) return true;
  return anyAncestor(node, [&rest](const mdom::Node& ancestor) {
    return matchCompoundAt(rest, ancestor);
  });
}

bool analyze(const Value& path, SelectorKey* key) {
  std::optional<Compound> compound = lastCompound(path);
  if (!compound) return false;
  // The key is filled before the rest of the path is checked, so its contents count only when the
  // result is true.
  key->conditionKind = compound->condition.kind;
  key->attributeName = compound->condition.attributeName;
  key->value = compound->condition.literal;
  const Value& test = compound->axis->nodeTest;
  if (isName(test)) {
    key->elementName = test;
  } else if (isAnyNodeTest(test)) {
    key->elementName = Value();
  } else {
    return false;
  }
  const Value& input = compound->axisStep->input;
  // A chain that ends without a root step is relative, and is refused.
  if (input.isNull()) return false;
  if (isRootStep(input)) return true;
  // Earlier compounds must have the simple shape too, but their keys are dropped: the caller's key
  // describes the last compound.
  SelectorKey scratch;
  return analyze(input, &scratch);
}

}  // namespace

bool analyzeSelectorPath(const Value& path, SelectorKey* key) { return analyze(path, key); }

bool matchLastCompound(const Value& path, const mdom::Node& node, Value* remaining) {
  if (node.isNull()) return false;
  std::optional<Compound> compound = lastCompound(path);
  if (!compound) return false;
  if (compound->condition.kind > 0 && !conditionHolds(compound->condition, node)) return false;
  const Value& test = compound->axis->nodeTest;
  // A test that is neither a name nor the any-node test fails here, as it does in analyze.
  if (!isAnyNodeTest(test) && !(isName(test) && sameLocalName(test, node))) return false;
  const Value& input = compound->axisStep->input;
  if (input.isNull()) return false;
  *remaining = input;
  return true;
}

bool matchCompoundAt(const Value& path, const mdom::Node& node) {
  Value rest;
  if (!matchLastCompound(path, node, &rest)) return false;
  return restMatches(rest, node);
}

// With lastCompoundMatched, neither the condition nor the name of node is tested again; the last
// compound is read only to find the steps before it.
bool matchSelectorPath(const Value& path, const mdom::Node& node, bool lastCompoundMatched) {
  if (node.isNull()) return false;
  Value rest;
  if (lastCompoundMatched) {
    std::optional<Compound> compound = lastCompound(path);
    if (!compound || compound->axisStep->input.isNull()) return false;
    rest = compound->axisStep->input;
  } else if (!matchLastCompound(path, node, &rest)) {
    return false;
  }
  return restMatches(rest, node);
}

}  // namespace xpath
