/*
 * Matches a DOM node against a selector path by reading the path's steps from last to first,
 * without evaluating it as XPath. A path is a chain of steps linked by input that ends in a root
 * step; each compound is an axis step with at most one condition step on top. analyzeSelectorPath
 * tells whether the whole chain has this shape and gives the key of its last compound. Matching
 * tests that compound on the node itself, then looks for the rest among its ancestors. A shape it
 * cannot read gives false.
 */
#include "xpath/selector_match.h"

#include <cstring>

#include "dom/traversal.h"
#include "foundation/qname.h"
#include "foundation/string.h"
#include "xpath/axes_node_test.h"
#include "xpath/expressions.h"
#include "xpath/function.h"
#include "xpath/operator.h"
#include "xpath/step.h"
#include "xpath/xpath_internal.h"

namespace xpath {
namespace {

using uft::Value;
using uft::QName;
namespace atoms = uft::atoms;

bool isName(const Value& value) { return value.isString() || QName::fromValue(value); }

bool isAnyNodeTest(const Value& test) {
  const NodeTestPayload* any = NodeTestPayload::fromValue(test);
  return any && any->namespaceURI.isString() && uft::String::equalsCString(any->namespaceURI, "*");
}

// The attribute name of an attribute test, or null.
Value attributeTestName(const Value& expression) {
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

Condition conditionOf(const StepPayload* step) {
  Condition condition;
  if (step->kind == atoms::k_nodeset) {
    const OperatorPayload* op = OperatorPayload::fromValue(step->expression);
    // No operator means a plain axis step, so kind stays 0. Once the next line has run, each early
    // return of this branch refuses the path.
    if (!op) return condition;
    condition.kind = -1;
    if (!isAtom(op->name, atoms::k_equal) || !op->right.isString()) return condition;
    condition.attributeName = attributeTestName(op->left);
    if (condition.attributeName.isNull()) return condition;
    condition.kind = 1;
    condition.literal = op->right.toString();
    return condition;
  }
  // From here on only a two-argument k_match_whole_word on an attribute, with a string as its
  // second argument, gets a kind other than -1.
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
  // Other axes are refused: the ancestor walk accepts a match at any depth and so could not honour
  // a child step.
  if (step->kind != atoms::k_nodeset) return nullptr;
  const AxesNodeTest* test = AxesNodeTest::fromValue(step->expression);
  if (!test || !(isAtom(test->axisName, atoms::k_descendant_or_self) ||
                 isAtom(test->axisName, atoms::k_descendant))) {
    return nullptr;
  }
  return test;
}

bool isRootStep(const Value& path) {
  const StepPayload* step = StepPayload::fromValue(path);
  return step && RootPayload::isRoot(step->expression);
}

bool isXMLBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Whether the blank-separated words of value hold word.
bool hasClassWord(const Value& value, const Value& word) {
  const char* s = uft::String::data(value);
  size_t length = uft::String::length(value);
  const char* w = uft::String::data(word);
  size_t wordLength = uft::String::length(word);
  size_t i = 0;
  while (i < length) {
    while (i < length && isXMLBlank(s[i])) ++i;
    size_t start = i;
    while (i < length && !isXMLBlank(s[i])) ++i;
    // The test i > start drops the empty piece after trailing blanks, so an empty word never
    // matches. In "a big" the second word runs from 2 to 5 and can only equal a word of length 3.
    if (i > start && i - start == wordLength && std::memcmp(s + start, w, wordLength) == 0) {
      return true;
    }
  }
  return false;
}

bool conditionHolds(const Condition& condition, const mdom::Node& node) {
  Value value;
  node.traversal()->getAttribute(&value, node, condition.attributeName);
  // A missing attribute never matches.
  if (value.isNull()) return false;
  Value text = value.toString();
  if (uft::String::equalsCString(QName::localName(condition.attributeName), "class")) {
    return hasClassWord(text, condition.literal);
  }
  return uft::String::equals(text, condition.literal);
}

// Namespaces play no part here, and a node that gives no name never matches.
bool sameLocalName(const Value& test, const mdom::Node& node) {
  Value name;
  node.traversal()->nodeName(&name, node);
  if (!isName(name)) return false;
  return uft::String::equals(QName::localName(name), QName::localName(test));
}

// Walks the proper ancestors of node, nearest first, until visit says yes.
template <class Visit>
bool anyAncestor(const mdom::Node& node, Visit visit) {
  // moveToParent changes the node it is given, so the walk uses a copy. It moves before the first
  // visit, which leaves node itself out.
  mdom::Node ancestor = node;
  for (ancestor.traversal()->moveToParent(ancestor); !ancestor.isNull();
       ancestor.traversal()->moveToParent(ancestor)) {
    if (visit(ancestor)) return true;
  }
  return false;
}

// Only the last compound fills key; the recursion checks the shape of the others with a scratch
// key. key may be partly written when the result is false.
bool analyze(const Value& path, SelectorKey* key) {
  const StepPayload* step = StepPayload::fromValue(path);
  if (!step) return false;
  Condition condition = conditionOf(step);
  if (condition.kind < 0) return false;
  if (condition.kind > 0) {
    // The step below a condition must be an axis step, so a second condition in the same compound
    // makes compoundAxis refuse the path.
    step = StepPayload::fromValue(step->input);
    if (!step) return false;
  }
  key->conditionKind = condition.kind;
  key->attributeName = condition.attributeName;
  key->value = condition.literal;
  const AxesNodeTest* axis = compoundAxis(step);
  if (!axis) return false;
  if (isName(axis->nodeTest)) {
    key->elementName = axis->nodeTest;
  } else if (isAnyNodeTest(axis->nodeTest)) {
    // A null element name in the key stands for any element.
    key->elementName = Value();
  } else {
    return false;
  }
  if (step->input.isNull()) return false;
  if (isRootStep(step->input)) return true;
  SelectorKey scratch;
  return analyze(step->input, &scratch);
}

// The input of a compound's axis step, skipping its condition step.
Value remainingAfterLastCompound(const Value& path) {
  // Tests neither the node nor the full shape of the condition; it only steps over what
  // matchLastCompound would have checked.
  const StepPayload* step = StepPayload::fromValue(path);
  if (!step) return Value();
  if ((step->kind == atoms::k_nodeset && OperatorPayload::fromValue(step->expression)) ||
      step->kind == atoms::k_boolean) {
    step = StepPayload::fromValue(step->input);
    if (!step) return Value();
  }
  return step->input;
}

}  // namespace

bool analyzeSelectorPath(const Value& path, SelectorKey* key) { return analyze(path, key); }

// remaining is written only when the result is true, and it is then never null.
bool matchLastCompound(const Value& path, const mdom::Node& node, Value* remaining) {
  const StepPayload* step = StepPayload::fromValue(path);
  if (!step || node.isNull()) return false;
  Condition condition = conditionOf(step);
  if (condition.kind < 0) return false;
  if (condition.kind > 0) {
    if (!conditionHolds(condition, node)) return false;
    step = StepPayload::fromValue(step->input);
    if (!step) return false;
  }
  const AxesNodeTest* axis = compoundAxis(step);
  if (!axis) return false;
  if (!isAnyNodeTest(axis->nodeTest) &&
      !(isName(axis->nodeTest) && sameLocalName(axis->nodeTest, node))) {
    return false;
  }
  if (step->input.isNull()) return false;
  *remaining = step->input;
  return true;
}

// If the compounds above fail for one ancestor, the walk goes on to the next one up. With the
// compounds ul, li and a, the node has to match a, then an li is looked for above it, then a ul
// above that li.
bool matchCompoundAt(const Value& path, const mdom::Node& node) {
  Value rest;
  if (!matchLastCompound(path, node, &rest)) return false;
  if (isRootStep(rest)) return true;
  return anyAncestor(node, [&rest](const mdom::Node& ancestor) {
    return matchCompoundAt(rest, ancestor);
  });
}

// With lastCompoundMatched the caller vouches for the last compound: its name and condition are
// not tested on node again, and only the ancestors are searched.
bool matchSelectorPath(const Value& path, const mdom::Node& node, bool lastCompoundMatched) {
  if (node.isNull()) return false;
  Value rest;
  if (lastCompoundMatched) {
    rest = remainingAfterLastCompound(path);
    if (rest.isNull()) return false;
  } else if (!matchLastCompound(path, node, &rest)) {
    return false;
  }
  if (isRootStep(rest)) return true;
  return anyAncestor(node, [&rest](const mdom::Node& ancestor) {
    return matchCompoundAt(rest, ancestor);
  });
}

}  // namespace xpath
