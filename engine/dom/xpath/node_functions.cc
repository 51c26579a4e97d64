// The node-set, number and boolean functions of the core library.

#include "dom/xpath/function_internal.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <string>

#include "dom/attr_config.h"
#include "dom/traversal.h"
#include "dom/value_coercion.h"
#include "dom/xpath/context.h"
#include "dom/xpath/expression_builders.h"
#include "dom/xpath/sibling_count.h"
#include "dom/xpath/step.h"
#include "dom/xpath/step_context.h"
#include "dom/xpath/xpath_internal.h"
#include "foundation/qname.h"
#include "foundation/string.h"
#include "foundation/vector.h"

namespace xpath {
namespace {

using uft::Value;
namespace atoms = uft::atoms;

// Pulls the nodes of a node-set argument from its first node, in a scope
// with no current dynamic context (the focus stays the call's); visit
// returns false to stop early.
template <class Visit>
void forEachNode(const Value& argument, const mdom::Node& node, Context* context, Visit visit) {
  context->discard(argument);
  EvaluationScope scope(context, nullptr, node);
  mdom::Node cursor;
  while (mdom::Node::nextValueNode(&cursor, argument, context)) {
    if (!visit(cursor)) {
      mdom::Node::endValueNodes(argument, context);
      return;
    }
  }
}

// The number of nodes of a node-set argument from its first node, at most
// limit, in a scope with no current dynamic context. A sibling path is
// counted by the context's sibling counts. Another path's nodes are pulled
// from its iterator in batches: the nodes and the walk are those of
// forEachNode (a path is no link value, which alone a traversal answers
// itself), without the per-node calls.
int32_t countNodes(const Value& argument, const mdom::Node& node, Context* context, int32_t limit) {
  if (std::optional<int32_t> siblings = context->siblingCounts().count(argument, node, context)) {
    return std::min(*siblings, limit);
  }
  const StepPayload* step = StepPayload::fromValue(argument);
  if (!step) {
    int32_t count = 0;
    forEachNode(argument, node, context, [&count, limit](const mdom::Node&) {
      ++count;
      return count < limit;
    });
    return count;
  }
  context->discard(argument);
  EvaluationScope scope(context, nullptr, node);
  constexpr int32_t kBatch = 1024;
  mdom::Node cursor;
  int32_t count = 0;
  for (;;) {
    int32_t room = std::min(kBatch, limit - count);
    int32_t pulled = step->iterator(argument, context)->countNodes(&cursor, room);
    count += pulled;
    if (count == limit) {
      mdom::Node::endValueNodes(argument, context);
      return count;
    }
    if (pulled < room) return count;
  }
}

bool isNodeSet(const Value& argument) {
  return !argument.isNull() && valueKind(argument) == atoms::k_nodeset;
}

// The node of local-name(), name() and namespace-uri(); handle 0 for none.
mdom::Node namedNode(const FunctionPayload* function, const mdom::Node& node, Context* context) {
  const Value* argument = optionalArgument(function, context);
  if (!argument || function->argumentCount() > 1) return node;
  mdom::Node first;
  // An attribute step (local-name(@*)) names its attribute node.
  if (!isNodeSet(*argument) && valueKind(*argument) != atoms::k_attribute) return first;
  forEachNode(*argument, node, context, [&first](const mdom::Node& found) {
    first = found;
    return false;
  });
  return first;
}

// The name of the node of a name function, or null.
Value nameOf(const Value& call, const mdom::Node& node, Context* context) {
  mdom::Node named = namedNode(FunctionPayload::fromValue(call), node, context);
  Value name;
  if (!named.isNull()) named.traversal()->nodeName(&name, named);
  return name;
}

// The single argument converted to "boolean" directly (possibly null); none
// after the count message.
std::optional<Value> truthArgument(const Value& call, const mdom::Node& node, Context* context) {
  const Value* argument = singleArgument(FunctionPayload::fromValue(call), context);
  if (!argument) return std::nullopt;
  Value truth;
  convertValue(&truth, *argument, node, context, atom(atoms::k_boolean));
  return truth;
}

double rounded(Rounding rounding, double x) {
  switch (rounding) {
    case Rounding::kFloor:
      return std::floor(x);
    case Rounding::kCeiling:
      return std::ceil(x);
    default:
      return std::floor(x + 0.5);
  }
}

std::string lowerASCII(const Value& text) {
  std::string lowered(uft::String::data(text), uft::String::length(text));
  for (char& c : lowered) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lowered;
}

bool languageMatches(const Value& attribute, const Value& wanted) {
  std::string l = lowerASCII(attribute);
  std::string a = lowerASCII(wanted);
  if (l.compare(0, a.size(), a) != 0) return false;
  size_t hyphen = l.find('-');
  return l.size() == a.size() || hyphen == a.size();
}

}  // namespace

void callPosition(Value* out, const Value&, const mdom::Node&, Context* context,
                  const Value& type) {
  DynamicContext* focus = context->focus();
  *out = Value();
  if (!focus) return;
  int position = focus->position();
  if (focus->isIterator()) {
    StepContext* input = static_cast<StepContext*>(focus)->existingChild();
    position = input ? input->position() : 0;
  }
  finish(out, Value::fromInt(position), type);
}

void callLast(Value* out, const Value&, const mdom::Node&, Context* context, const Value& type) {
  DynamicContext* focus = context->focus();
  *out = Value();
  if (focus) finish(out, Value::fromInt(focus->size()), type);
}

void callTrue(Value* out, const Value&, const mdom::Node&, Context*, const Value& type) {
  finish(out, boolAtom(true), type);
}

void callFalse(Value* out, const Value&, const mdom::Node&, Context*, const Value& type) {
  finish(out, boolAtom(false), type);
}

void callNumber(Value* out, const Value& call, const mdom::Node& node, Context* context,
                const Value& type) {
  Value chosen;
  if (const Value* argument = optionalArgument(FunctionPayload::fromValue(call), context)) {
    chosen = *argument;
  } else {
    mdom::nodeValue(&chosen, node, context);
  }
  Value number = convertFreshDirect(chosen, node, context, atoms::k_number);
  finishUnlessOfKind(out, number, atoms::k_number, type);
}

void callBoolean(Value* out, const Value& call, const mdom::Node& node, Context* context,
                 const Value& type) {
  *out = Value();
  if (std::optional<Value> truth = truthArgument(call, node, context)) finish(out, *truth, type);
}

void callNot(Value* out, const Value& call, const mdom::Node& node, Context* context,
             const Value& type) {
  *out = Value();
  std::optional<Value> truth = truthArgument(call, node, context);
  if (truth && !truth->isNull()) finish(out, boolAtom(!truth->isTrue()), type);
}

void roundingCall(Rounding rounding, Value* out, const Value& call, const mdom::Node& node,
                  Context* context, const Value& type) {
  *out = Value();
  const Value* argument = singleArgument(FunctionPayload::fromValue(call), context);
  if (!argument) return;
  Value number = convertThroughTraversal(*argument, node, context, atoms::k_number);
  if (!number.isNumber()) return;
  finish(out, Value::boxDouble(rounded(rounding, number.toDouble())), type);
}

void callCount(Value* out, const Value& call, const mdom::Node& node, Context* context,
               const Value& type) {
  *out = Value();
  const Value* argument = singleArgument(FunctionPayload::fromValue(call), context);
  if (!argument || !isNodeSet(*argument)) return;
  finish(out, Value::fromInt(countNodes(*argument, node, context, Value::kMaxInt)), type);
}

void callSum(Value* out, const Value& call, const mdom::Node& node, Context* context,
             const Value& type) {
  *out = Value();
  const Value* argument = singleArgument(FunctionPayload::fromValue(call), context);
  if (!argument || !isNodeSet(*argument)) return;
  double total = 0;
  forEachNode(*argument, node, context, [&total, context](const mdom::Node& found) {
    Value text;
    mdom::nodeValue(&text, found, context);
    Value number;
    mdom::toNumberValue(&number, text);
    if (number.isNumber()) total += number.toDouble();
    return true;
  });
  // Truncated toward zero; a total beyond the integer range stays a number.
  finish(out, Value::fromDouble(std::trunc(total)), type);
}

// local-name(), name() and namespace-uri(): one part of the node's name,
// the empty string for a node without one.
enum class NamePart { kLocal, kQualified, kNamespaceURI };

void callNamePart(NamePart part, Value* out, const Value& call, const mdom::Node& node,
                  Context* context, const Value& type) {
  Value name = nameOf(call, node, context);
  Value result = atom(atoms::kEmptyString);
  if (isName(name)) {
    switch (part) {
      case NamePart::kLocal:
        result = uft::QName::localName(name);
        break;
      case NamePart::kQualified:
        result = name.toString();
        break;
      case NamePart::kNamespaceURI:
        result = uft::QName::namespaceURI(name);
        break;
    }
  }
  finish(out, result, type);
}

void callLocalName(Value* out, const Value& call, const mdom::Node& node, Context* context,
                   const Value& type) {
  callNamePart(NamePart::kLocal, out, call, node, context, type);
}

void callName(Value* out, const Value& call, const mdom::Node& node, Context* context,
              const Value& type) {
  callNamePart(NamePart::kQualified, out, call, node, context, type);
}

void callNamespaceURI(Value* out, const Value& call, const mdom::Node& node, Context* context,
                      const Value& type) {
  callNamePart(NamePart::kNamespaceURI, out, call, node, context, type);
}

void callLang(Value* out, const Value& call, const mdom::Node& node, Context* context,
              const Value& type) {
  const Value* argument = singleArgument(FunctionPayload::fromValue(call), context);
  Value wanted;
  if (argument) wanted = convertThroughTraversal(*argument, node, context, atoms::k_string);
  bool matched = false;
  if (wanted.isString() && !node.isNull()) {
    mdom::Node at = node;
    Value attribute;
    for (;;) {
      at.traversal()->getAttribute(&attribute, at, mdom::AttrConfig::xmlLang());
      if (!attribute.isNull()) break;
      at.traversal()->moveToParent(at);
      if (at.isNull()) break;
    }
    if (!attribute.isNull()) matched = languageMatches(attribute.toString(), wanted);
  }
  finish(out, boolAtom(matched), type);
}

bool nextId(const Value& call, Context* context, mdom::Node* cursor) {
  const FunctionPayload* function = FunctionPayload::fromValue(call);
  DynamicContext* progress = context->dynamicContext(call, false);
  if (!progress) {
    progress = context->putDynamicContext(call, std::make_unique<DynamicContext>(call, false));
  }
  if (progress->state().isNull()) {
    const Value* argument = singleArgument(function, context);
    if (!argument) return false;
    Value text = convertThroughTraversal(*argument, context->node(), context, atoms::k_string);
    if (!text.isString()) return false;
    Value tokens = uft::Vector::create(0, 10);
    uft::Vector::append(tokens, Value::fromInt(1));
    // A token starts the text and follows every run of blanks, so a text
    // that begins with a blank has an empty first token (matching nothing).
    const char* s = uft::String::data(text);
    size_t length = uft::String::length(text);
    size_t i = 0;
    do {
      size_t start = i;
      while (i < length && !isXmlBlank(s[i])) ++i;
      uft::Vector::append(tokens, uft::String::fromBytes(s + start, i - start));
      while (i < length && isXmlBlank(s[i])) ++i;
    } while (i < length);
    progress->setState(tokens);
  }
  const Value& tokens = progress->state();
  uint32_t count = uft::Vector::length(tokens);
  for (;;) {
    int32_t index = uft::Vector::at(tokens, 0)->asInt();
    if (index < 1 || static_cast<uint32_t>(index) >= count) {
      // Used up: the next call reads the argument again, at the context
      // node it then has.
      endIterationState(call, context);
      return false;
    }
    *uft::Vector::at(tokens, 0) = Value::fromInt(index + 1);
    Value token = *uft::Vector::at(tokens, index);
    mdom::Node root = context->node();
    if (root.isNull()) {
      endIterationState(call, context);
      return false;
    }
    root.traversal()->moveToRoot(root);
    mdom::Node found;
    // A traversal that keeps an index answers without a walk; otherwise the
    // tree is walked for the first node with that id.
    if (!root.traversal()->indexedIdNode(root, token, context->textFlag(), &found)) {
      Value step;
      makeIdMatchStep(&step, atom(atoms::k_descendant_or_self), token);
      EvaluationScope scope(context, nullptr, root);
      found = root;
      if (!root.traversal()->nextValueNode(step, context, &found)) found = mdom::Node();
      root.traversal()->endValueNodes(step, context);
      context->discard(step);
    }
    if (!found.isNull()) {
      *cursor = found;
      return true;
    }
  }
}

}  // namespace xpath
