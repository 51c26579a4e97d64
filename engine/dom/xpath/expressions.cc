/*
 * Implements the leaf expressions of an XPath tree (variable, id match, root, explicit reference)
 * and two node tests, each stored as a struct Value with its own payload. An expression is reached
 * through its descriptor: the query entry hands out the constant record whose functions convert,
 * iterate or match it. The node tests have no such record and are asked directly through
 * matches(). Root and explicit reference yield at most one node, so their next and match entries
 * both go through firstCallFor, which keeps its state in the context and not in the payload.
 */
#include "dom/xpath/expressions.h"

#include <algorithm>
#include <string>

#include "dom/traversal.h"
#include "dom/value_coercion.h"
#include "dom/xpath/context.h"
#include "dom/xpath/expression_builders.h"
#include "dom/xpath/xpath_internal.h"
#include "foundation/qname.h"
#include "foundation/string.h"

namespace xpath {
namespace {

using uft::Value;

// The progress marker of a once-only expression: the dynamic context kept
// for it. Inside an iterator the delivery count serves; elsewhere the marker
// is set here.
bool firstCallFor(const Value& self, Context* context) {
  DynamicContext* progress = context->dynamicContext(self, true);
  // Position 0 means nothing was delivered yet. Outside an iterator the first call sees 0, sets 1
  // and answers true, and the second sees 1 and answers false. For an iterator nothing is written
  // here, so a later false depends on its position being advanced elsewhere between the calls.
  if (progress->position() != 0) return false;
  if (!progress->isIterator()) progress->setPosition(1);
  return true;
}

// ---- Variable ----

void variableConvert(Value* out, const Value& self, const mdom::Node& node, Context* context,
                     const Value& type) {
  const VariablePayload* variable = VariablePayload::fromValue(self);
  // A binding takes precedence over the resolver. A binding without a convert entry does not fall
  // back to the resolver but ends in the error branch with a null result.
  if (variable->binding && variable->binding->convert) {
    variable->binding->convert(out, self, node, context, type);
  } else if (!variable->binding && context->resolver()) {
    // The resolver's answer is stored as it comes; the requested type is not applied on this path.
    context->resolver()->variable(out, variable->name);
  } else {
    report(context, "All variables should support an eval method.");
    *out = Value();
  }
}

bool variableNext(const Value& self, Context* context, mdom::Node* cursor) {
  const VariablePayload* variable = VariablePayload::fromValue(self);
  if (variable->binding && variable->binding->next) {
    return variable->binding->next(self, context, cursor);
  }
  // An unbound variable with a resolver ends the iteration quietly, leaving the cursor as it was.
  // Its value can be had through variableConvert, not node by node, so this case is not reported
  // as an error.
  if (!variable->binding && context->resolver()) return false;
  report(context, "Iterate being called on a variable that does not support iterate.");
  return false;
}

// No context is passed in, so the resolver cannot be asked; an unbound variable has to answer
// "unknown" even if its value would turn out to be a node set.
uft::AtomIndex variableKind(const Value& self) {
  const VariablePayload* variable = VariablePayload::fromValue(self);
  if (variable->binding && variable->binding->kind) return variable->binding->kind(self);
  return uft::atoms::k_unknown;
}

int variableDependencies(const Value& self, int mask, int* extra) {
  const VariablePayload* variable = VariablePayload::fromValue(self);
  if (variable->binding && variable->binding->dependencies) {
    return variable->binding->dependencies(self, mask, extra);
  }
  // Without a binding to ask, every dependency in the mask is assumed. Answering fewer bits would
  // let a caller treat the variable as independent of something its value may rest on.
  return mask;
}

// The entries are positional: convert, next, end of iteration, kind, dependencies, stable form,
// match. A null entry means the expression does not supply that operation.
constexpr VTable kVariableRecord = {variableConvert, variableNext, nullptr, variableKind,
                                    variableDependencies, nullptr, nullptr};

// ---- XPathIdMatch ----

void idMatchConvert(Value* out, const Value& self, const mdom::Node& node, Context*,
                    const Value& type) {
  Value text = idTextOf(node);
  // A node without an id text never matches, and the null test must come first so that equals is
  // given a real text. The comparison is by string content.
  bool matched = !text.isNull() && uft::String::equals(text, IdMatchPayload::fromValue(self)->id);
  mdom::coerceValue(out, boolAtom(matched), type);
}

constexpr VTable kIdMatchRecord = {idMatchConvert, nullptr, nullptr, booleanKind,
                                   nullptr,        nullptr, nullptr};

// ---- Root and ExplicitReference ----

bool rootNext(const Value& self, Context* context, mdom::Node* cursor) {
  // The marker is taken before the cursor is looked at, so outside an iterator even a call that
  // finds no node uses up the single delivery.
  if (!firstCallFor(self, context)) return false;
  // A cursor that already holds a node is moved to the root of that node's own tree; the context
  // node is the starting point just for an empty cursor. The second null test covers a context
  // without a node, which has no traversal to ask.
  if (cursor->isNull()) *cursor = context->node();
  if (cursor->isNull()) return false;
  cursor->traversal()->moveToRoot(*cursor);
  return !cursor->isNull();
}

bool explicitReferenceNext(const Value& self, Context* context, mdom::Node* cursor) {
  if (!firstCallFor(self, context)) return false;
  // The incoming cursor position plays no part here, unlike in rootNext. If the reference stands
  // for no node, the cursor stays unchanged and the iteration ends.
  mdom::Node target =
      mdom::Node::fromValue(ExplicitReferencePayload::fromValue(self)->reference);
  if (target.isNull()) return false;
  *cursor = target;
  return true;
}

// Matching a root-like step: the one node it yields from the context node
// is the one node it reaches, from the context node. The match accepts that
// node once, moving it to the context node, and answers "false" when asked
// again.
void matchOnlyNode(Value* out, const mdom::Node& only, const Value& self, Context* context,
                   mdom::Node* node) {
  // The order of the tests matters: firstCallFor runs first, so outside an iterator a comparison
  // that fails also uses up the one attempt. The null test keeps sameNode from being asked about
  // an absent node. On failure the caller's node is left where it was.
  bool reached = firstCallFor(self, context) && !only.isNull() && node->sameNode(only);
  if (reached) *node = context->node();
  *out = boolAtom(reached);
}

void rootMatch(Value* out, const Value& self, Context* context, mdom::Node* node) {
  // The root is found from the context node, not from the node being matched, so a node that is
  // the root of some other tree is not accepted. A context without a node leaves root null, which
  // matchOnlyNode turns into "false".
  mdom::Node root = context->node();
  if (!root.isNull()) root.traversal()->moveToRoot(root);
  matchOnlyNode(out, root, self, context, node);
}

void explicitReferenceMatch(Value* out, const Value& self, Context* context, mdom::Node* node) {
  matchOnlyNode(out, mdom::Node::fromValue(ExplicitReferencePayload::fromValue(self)->reference),
                self, context, node);
}

constexpr VTable kRootRecord = {nodeSetConvert, rootNext, nullptr, nodesetKind,
                                contextNodeDependencies, nullptr, rootMatch};
constexpr VTable kExplicitReferenceRecord = {nodeSetConvert, explicitReferenceNext, nullptr,
                                             nodesetKind, contextNodeDependencies, nullptr,
                                             explicitReferenceMatch};

// ---- Descriptors ----

Value variableToString(const uft::StructDescriptor*, void* payload) {
  std::string text = "$";
  // A name whose string form is x gives "$x".
  appendStringForm(&text, static_cast<VariablePayload*>(payload)->name);
  return stringFrom(text);
}

Value idMatchToString(const uft::StructDescriptor*, void* payload) {
  std::string text = "[ID=";
  appendStringForm(&text, static_cast<IdMatchPayload*>(payload)->id);
  text += ']';
  return stringFrom(text);
}

Value rootToString(const uft::StructDescriptor*, void*) {
  return uft::String::fromCString("absolute::");
}

Value explicitReferenceToString(const uft::StructDescriptor*, void*) {
  return uft::String::fromCString("dpdf:explicit-reference()");
}

Value nodeTestToString(const uft::StructDescriptor*, void* payload) {
  const NodeTestPayload* test = static_cast<NodeTestPayload*>(payload);
  // The wildcard is handled first because its URI field holds "*" itself and would otherwise print
  // as "*:*". A URI of "urn:a" prints as "urn:a:*".
  if (test->isAny()) return uft::String::fromCString("*");
  std::string text;
  appendStringForm(&text, test->namespaceURI);
  text += ":*";
  return stringFrom(text);
}

Value nodeTypeTestToString(const uft::StructDescriptor*, void* payload) {
  const NodeTypeTestPayload* test = static_cast<NodeTypeTestPayload*>(payload);
  // Decided by hasTypes and not by an empty list: a test made with zero types prints as an empty
  // string, not as "node()".
  if (!test->hasTypes) return uft::String::fromCString("node()");
  std::string text;
  for (size_t i = 0; i < test->types.size(); ++i) {
    if (i) text += ", ";
    // The whole type word is compared, so a type that carries a vocabulary name id falls to the
    // default. Types 8 and 3 given to make() print as "text(), comment()", since the list is kept
    // sorted.
    switch (test->types[i]) {
      case mdom::kTextNode:
        text += "text()";
        break;
      case mdom::kCommentNode:
        text += "comment()";
        break;
      case mdom::kProcessingInstructionNode:
        text += "pi(";
        appendStringForm(&text, test->target);
        text += ")";
        break;
      default:
        text += "<custom>()";
        break;
    }
  }
  return stringFrom(text);
}

const uft::StructDescriptor kVariableDescriptor = describe<VariablePayload>(
    "Variable", variableToString, expressionQuery<&kVariableRecord>);
const uft::StructDescriptor kIdMatchDescriptor = describe<IdMatchPayload>(
    "XPathIdMatch", idMatchToString, expressionQuery<&kIdMatchRecord>);
const uft::StructDescriptor kRootDescriptor =
    describe<RootPayload>("Root", rootToString, expressionQuery<&kRootRecord>);
const uft::StructDescriptor kExplicitReferenceDescriptor = describe<ExplicitReferencePayload>(
    "ExplicitReference", explicitReferenceToString, expressionQuery<&kExplicitReferenceRecord>);
// The default query offers no expression record, so a node test cannot be evaluated, iterated or
// matched as an expression.
const uft::StructDescriptor kNodeTestDescriptor = describe<NodeTestPayload>(
    "NodeTest", nodeTestToString, uft::StructDescriptor::defaultQuery);
const uft::StructDescriptor kNodeTypeTestDescriptor = describe<NodeTypeTestPayload>(
    "NodeTypeTest", nodeTypeTestToString, uft::StructDescriptor::defaultQuery);

}  // namespace

const uft::StructDescriptor* VariablePayload::descriptor() { return &kVariableDescriptor; }
VariablePayload* VariablePayload::fromValue(const Value& value) {
  return uft::structPayload<VariablePayload>(value, &kVariableDescriptor);
}
// A new variable starts unbound, so it is answered by the context's resolver until a binding is
// set in its payload.
Value VariablePayload::make(const Value& name) {
  return makeStruct<VariablePayload>(&kVariableDescriptor, VariablePayload{name, nullptr});
}

const uft::StructDescriptor* IdMatchPayload::descriptor() { return &kIdMatchDescriptor; }
IdMatchPayload* IdMatchPayload::fromValue(const Value& value) {
  return uft::structPayload<IdMatchPayload>(value, &kIdMatchDescriptor);
}
Value IdMatchPayload::make(const Value& id) {
  return makeStruct<IdMatchPayload>(&kIdMatchDescriptor, IdMatchPayload{id});
}

const uft::StructDescriptor* RootPayload::descriptor() { return &kRootDescriptor; }
// The payload carries no information, so the descriptor alone identifies a root expression and no
// fromValue is needed.
bool RootPayload::isRoot(const Value& value) { return value.isStructOf(&kRootDescriptor); }
Value RootPayload::make() { return makeStruct<RootPayload>(&kRootDescriptor, RootPayload{0}); }

const uft::StructDescriptor* ExplicitReferencePayload::descriptor() {
  return &kExplicitReferenceDescriptor;
}
ExplicitReferencePayload* ExplicitReferencePayload::fromValue(const Value& value) {
  return uft::structPayload<ExplicitReferencePayload>(value, &kExplicitReferenceDescriptor);
}
Value ExplicitReferencePayload::make(const Value& reference) {
  return makeStruct<ExplicitReferencePayload>(&kExplicitReferenceDescriptor,
                                              ExplicitReferencePayload{reference});
}

const uft::StructDescriptor* NodeTestPayload::descriptor() { return &kNodeTestDescriptor; }
NodeTestPayload* NodeTestPayload::fromValue(const Value& value) {
  return uft::structPayload<NodeTestPayload>(value, &kNodeTestDescriptor);
}
Value NodeTestPayload::make(const Value& namespaceURI) {
  // The string test guards the comparison, so a null URI is allowed and gives any = false. Code
  // that changes namespaceURI afterwards must keep any in step, because matches() trusts the flag.
  bool any = namespaceURI.isString() && uft::String::equalsCString(namespaceURI, "*");
  return makeStruct<NodeTestPayload>(&kNodeTestDescriptor, NodeTestPayload{namespaceURI, any});
}

Value NodeTestPayload::makeAny() { return make(uft::String::fromCString("*")); }

bool NodeTestPayload::isAny() const { return any; }

bool NodeTestPayload::matches(const mdom::Node& node) const {
  if (isAny()) return true;
  Value name;
  node.traversal()->nodeName(&name, node);
  // Nodes without a qualified name fail each test except "*", which was answered above without
  // asking for a name.
  if (!isName(name)) return false;
  const Value& ns = uft::QName::namespaceURI(name);
  // If either side is not a string, the Values themselves are compared: a null test URI accepts a
  // name without a namespace, while a null namespace against "urn:a" fails. Two strings go on to
  // the comparison by content.
  if (ns.isNull() || !namespaceURI.isString()) return ns == namespaceURI;
  return ns.isString() && uft::String::equals(ns, namespaceURI);
}

const uft::StructDescriptor* NodeTypeTestPayload::descriptor() {
  return &kNodeTypeTestDescriptor;
}
NodeTypeTestPayload* NodeTypeTestPayload::fromValue(const Value& value) {
  return uft::structPayload<NodeTypeTestPayload>(value, &kNodeTypeTestDescriptor);
}

Value NodeTypeTestPayload::make(const int32_t* types, int count, uint8_t flag) {
  // A negative count is treated as 0, since the end pointer must not lie before the start. Zero
  // types with hasTypes true make a test that matches no node, the opposite of makeAnyNode().
  NodeTypeTestPayload test{std::vector<int32_t>(types, types + std::max(count, 0)), true,
                           atom(uft::atoms::kEmptyString), flag};
  // matches() searches the list by bisection and needs it ascending; unique removes just adjacent
  // duplicates and so must follow the sort. For example 8, 3, 8 becomes 3, 8.
  std::sort(test.types.begin(), test.types.end());
  test.types.erase(std::unique(test.types.begin(), test.types.end()), test.types.end());
  return makeStruct<NodeTypeTestPayload>(&kNodeTypeTestDescriptor, std::move(test));
}

Value NodeTypeTestPayload::makeAnyNode() {
  return makeStruct<NodeTypeTestPayload>(
      &kNodeTypeTestDescriptor,
      NodeTypeTestPayload{{}, false, atom(uft::atoms::kEmptyString), 1});
}

bool NodeTypeTestPayload::selectsElementsOnly() const {
  // Elements are recognized by their kind, so element types with a vocabulary name id count as
  // well, while the transparent type is compared as a whole word. An empty list with hasTypes true
  // answers true, as nothing else can match it; node() answers false.
  return hasTypes && std::all_of(types.begin(), types.end(), [](int32_t type) {
           return mdom::nodeKind(type) == mdom::kElementNode || type == mdom::kTransparentNode;
         });
}

Value NodeTypeTestPayload::makeProcessingInstruction(int32_t type, const Value& target) {
  return makeStruct<NodeTypeTestPayload>(&kNodeTypeTestDescriptor,
                                         NodeTypeTestPayload{{type}, true, target, 1});
}

bool NodeTypeTestPayload::matches(const mdom::Node& node) const {
  if (!hasTypes) return true;
  // The whole type word: vocabulary name ids sit above the low byte.
  int type = node.traversal()->nodeType(node);
  // With the types 3 and 8, a node of type 3 passes, but a type word with 3 in its low byte and a
  // name id above it does not.
  if (!std::binary_search(types.begin(), types.end(), type)) return false;
  // processing-instruction('name') selects the instructions of that target.
  if (mdom::nodeKind(type) != mdom::kProcessingInstructionNode || !target.isString() ||
      uft::String::length(target) == 0) {
    // The type alone decides for other kinds of node and for an empty or non-string target, so a
    // processing-instruction test without a name accepts every target.
    return true;
  }
  Value name;
  node.traversal()->nodeName(&name, node);
  if (name.isNull()) return false;
  // The node's name may come as a plain string or as a name Value; the latter is compared through
  // its string form, because target is a string.
  return uft::String::equals(name.isString() ? name : name.toString(), target);
}

}  // namespace xpath
