/*
 * Builds function-call expressions and picks the code that evaluates them. FunctionPayload::make
 * looks the name up in the table of built-ins and keeps the record found; functionQuery later
 * hands out that record, or the shared user-call record when there is none. A user call asks the
 * context's resolver for its function at evaluation time. The helpers at the top, which convert
 * arguments, check their number and coerce results, are shared with the built-ins' convert
 * entries.
 */
#include "dom/xpath/function_call.h"

#include <array>
#include <string>

#include "dom/traversal.h"
#include "dom/value_coercion.h"
#include "dom/xpath/context.h"
#include "dom/xpath/function_internal.h"
#include "dom/xpath/user_function.h"
#include "dom/xpath/xpath_internal.h"
#include "foundation/qname.h"
#include "foundation/string.h"
#include "foundation/tuple.h"
#include "foundation/vector.h"

namespace xpath {

using uft::Value;
namespace atoms = uft::atoms;

Value convertThroughTraversal(const Value& argument, const mdom::Node& node, Context* context,
                              uft::AtomIndex type) {
  Value out;
  // A node without a traversal, such as an absent context node, cannot convert for itself, so the
  // general conversion takes over.
  if (node.traversal()) {
    node.traversal()->convertValue(&out, argument, node, context, atom(type));
  } else {
    convertValue(&out, argument, node, context, atom(type));
  }
  return out;
}

Value convertFreshThroughTraversal(const Value& argument, const mdom::Node& node,
                                   Context* context, uft::AtomIndex type) {
  // The discard has to come before the conversion: a node-set argument already iterated in this
  // context would otherwise go on from where it stopped and lose its first nodes.
  context->discard(argument);
  return convertThroughTraversal(argument, node, context, type);
}

Value convertFreshDirect(const Value& argument, const mdom::Node& node, Context* context,
                         uft::AtomIndex type) {
  context->discard(argument);
  Value out;
  // The node's traversal is passed over here even if it has one, which is the difference from
  // convertFreshThroughTraversal.
  convertValue(&out, argument, node, context, atom(type));
  return out;
}

void finish(Value* out, const Value& result, const Value& type) {
  mdom::coerceValue(out, result, type);
}

void finishUnlessOfKind(Value* out, const Value& result, uft::AtomIndex kind, const Value& type) {
  // The result is not checked against kind: the caller must pass the kind that result really has,
  // or a Value of the wrong type goes out unconverted.
  if (type.atomIndex() == kind) {
    *out = result;
  } else {
    finish(out, result, type);
  }
}

bool hasArgumentCount(const FunctionPayload* function, Context* context, size_t least,
                      size_t most, const char* message) {
  size_t count = function->argumentCount();
  // Both bounds are inclusive. Reporting does not stop the evaluation by itself; the caller has to
  // act on the false answer.
  if (count >= least && count <= most) return true;
  report(context, message);
  return false;
}

const Value* singleArgument(const FunctionPayload* function, Context* context) {
  if (!hasArgumentCount(function, context, 1, 1, "Function expects exactly one argument.")) {
    return nullptr;
  }
  // The pointer leads into the call's own argument tuple, not to a copy, so it must not be kept
  // longer than the call.
  return &function->argument(0);
}

const Value* optionalArgument(const FunctionPayload* function, Context* context) {
  hasArgumentCount(function, context, 0, 1, "Function expects one or no argument.");
  // Null means here that no argument was given, which is a valid call, whereas null from
  // singleArgument means that an error was reported. Callers must not treat the two alike.
  return function->argumentCount() == 0 ? nullptr : &function->argument(0);
}

namespace {

// The dependencies: the OR of the arguments' and kExtraBits, within the
// mask (kExtraBits 0 is the default of the built-ins).
template <int kExtraBits>
int dependenciesWith(const Value& call, int mask, int* extra) {
  const FunctionPayload* function = FunctionPayload::fromValue(call);
  int bits = kExtraBits;
  for (size_t i = 0; i < function->argumentCount(); ++i) {
    bits |= valueDependencies(function->argument(i), mask, extra);
  }
  // The extra bits are added without regard to the mask, so the mask is applied at the end. With
  // kExtraBits 0xa, no arguments and mask 0x8, the answer is 0x8.
  return bits & mask;
}

// The default stable form: the call itself when every argument stands.
void argumentsStable(Value* out, const Value& call, const Value& argument) {
  const FunctionPayload* function = FunctionPayload::fromValue(call);
  // One unstable argument makes the answer null. A call without arguments never enters the loop
  // and counts as stable, which is why position and last carry neverStable in the table instead.
  for (size_t i = 0; i < function->argumentCount(); ++i) {
    if (!isStable(function->argument(i), argument)) {
      *out = Value();
      return;
    }
  }
  *out = call;
}

// The record for built-ins that are converted but not iterated or matched, with no extra
// dependency bits. Functions that differ in any of this, such as id with its next entry, spell out
// their record in the table.
constexpr VTable builtin(ConvertFn convert, uft::AtomIndex (*kind)(const Value&)) {
  return {convert, nullptr, nullptr, kind, dependenciesWith<0>, argumentsStable, nullptr};
}

// One table row. Calls keep a pointer to record, so the rows must live as long as the program and
// must not move. A new function also needs the array size raised, as a surplus row does not
// compile.
struct FunctionRow {
  uft::AtomIndex name;
  VTable record;
};

// The core function table: the functions of XPath 1.0 and the two word
// tests of style-sheet attribute selectors.
const std::array<FunctionRow, 29> kFunctions = {{
    {atoms::k_position,
     {callPosition, nullptr, nullptr, numberKind, dependenciesWith<0xa>, neverStable, nullptr}},
    {atoms::k_last,
     {callLast, nullptr, nullptr, numberKind, dependenciesWith<0xa>, neverStable, nullptr}},
    {atoms::k_string, builtin(callString, stringKind)},
    {atoms::k_number, builtin(callNumber, numberKind)},
    {atoms::k_boolean, builtin(callBoolean, booleanKind)},
    {atoms::k_local_name, builtin(callLocalName, stringKind)},
    {atoms::k_name, builtin(callName, stringKind)},
    {atoms::k_namespace_uri, builtin(callNamespaceURI, stringKind)},
    {atoms::k_concat, builtin(callConcat, stringKind)},
    {atoms::k_starts_with, builtin(callTwoStrings<StringTest::kStartsWith>, booleanKind)},
    {atoms::k_contains, builtin(callTwoStrings<StringTest::kContains>, booleanKind)},
    {atoms::k_substring_before, builtin(callTwoStrings<StringTest::kBefore>, stringKind)},
    {atoms::k_substring_after, builtin(callTwoStrings<StringTest::kAfter>, stringKind)},
    {atoms::k_substring, builtin(callSubstring, stringKind)},
    {atoms::k_string_length, builtin(callStringLength, numberKind)},
    {atoms::k_normalize_space, builtin(callNormalizeSpace, stringKind)},
    {atoms::k_translate, builtin(callTranslate, stringKind)},
    {atoms::k_not, builtin(callNot, booleanKind)},
    {atoms::k_true, builtin(callTrue, booleanKind)},
    {atoms::k_false, builtin(callFalse, booleanKind)},
    {atoms::k_floor, builtin(callRounding<Rounding::kFloor>, numberKind)},
    {atoms::k_ceiling, builtin(callRounding<Rounding::kCeiling>, numberKind)},
    {atoms::k_round, builtin(callRounding<Rounding::kHalfUp>, numberKind)},
    {atoms::k_count,
     {callCount, nullptr, nullptr, numberKind, dependenciesWith<0x8>, argumentsStable, nullptr}},
    {atoms::k_sum, builtin(callSum, numberKind)},
    {atoms::k_lang, builtin(callLang, booleanKind)},
    {atoms::k_id,
     {nodeSetConvert, nextId, endIterationState, nodesetKind, dependenciesWith<0xc>, argumentsStable,
      nullptr}},
    {atoms::k_match_whole_word, builtin(callTwoStrings<StringTest::kWholeWord>, booleanKind)},
    {atoms::k_match_hyphen_word, builtin(callTwoStrings<StringTest::kHyphenWord>, booleanKind)},
}};

// ---- calls of names that are not built in ----

void userCallConvert(Value* out, const Value& call, const mdom::Node& node, Context* context,
                     const Value& type) {
  const FunctionPayload* function = FunctionPayload::fromValue(call);
  *out = Value();
  if (Resolver* resolver = context->resolver()) {
    Value found;
    // The resolver is asked at each evaluation and its answer is not kept in the call, so the same
    // call may reach different functions under different contexts.
    resolver->function(&found, function->name);
    // An answer that is not a SimpleUserFunction is treated like no answer and ends in the error
    // below, with the null result set at the start.
    if (const SimpleUserFunction* user = SimpleUserFunction::fromValue(found)) {
      Value name = function->name;
      // The arguments are passed as unevaluated expressions, together with the node and context
      // the callback needs to evaluate them. The requested type is passed on too, since nothing
      // here coerces the result. The local found must stay in scope until the callback returns,
      // because user points into it.
      user->callback(out, user->userWord, name, function->arguments, node, context, type);
      return;
    }
  }
  // A missing resolver and a name it cannot answer share this message, for example "Unknown
  // function: foo().".
  std::string message = "Unknown function: ";
  appendStringForm(&message, function->name);
  message += "().";
  context->reportError(stringFrom(message));
}

bool userCallNext(const Value&, Context* context, mdom::Node*) {
  // User functions deliver no nodes by iteration. With a resolver present the iteration just ends;
  // without one the call is also reported.
  if (!context->resolver()) {
    report(context, "Iterate being called on a function that does not support iterate.");
  }
  return false;
}

uft::AtomIndex unknownKind(const Value&) { return atoms::k_unknown; }

// The function behind the name is unknown until evaluation, so every dependency asked about is
// assumed and the arguments are not consulted.
int maskUnchanged(const Value&, int mask, int*) { return mask; }

constexpr VTable kUserCallRecord = {userCallConvert, userCallNext, nullptr, unknownKind,
                                    maskUnchanged, nullptr, nullptr};

Value functionToString(const uft::StructDescriptor*, void* payload) {
  const FunctionPayload* function = static_cast<FunctionPayload*>(payload);
  std::string text;
  appendStringForm(&text, function->name);
  // The blank after the parenthesis is written even without arguments: a call prints as "true( )"
  // or "concat( a, b)".
  text += "( ";
  for (size_t i = 0; i < function->argumentCount(); ++i) {
    if (i) text += ", ";
    appendStringForm(&text, function->argument(i));
  }
  text += ")";
  return stringFrom(text);
}

bool functionQuery(const uft::StructDescriptor*, void* payload, const Value& iface, void* out) {
  const VTable* record = static_cast<FunctionPayload*>(payload)->record;
  // The record differs from call to call within this one struct type, so it is read from the
  // payload and not fixed in the descriptor as it is for the other expressions.
  return queryExpression(payload, iface, out, record ? record : &kUserCallRecord);
}

const uft::StructDescriptor kFunctionDescriptor =
    describe<FunctionPayload>("Function", functionToString, functionQuery);

}  // namespace

const uft::StructDescriptor* FunctionPayload::descriptor() { return &kFunctionDescriptor; }

FunctionPayload* FunctionPayload::fromValue(const Value& value) {
  return uft::structPayload<FunctionPayload>(value, &kFunctionDescriptor);
}

Value FunctionPayload::make(const Value& name, const Value& arguments) {
  // Anything but a vector becomes the empty tuple, so arguments is a tuple in every call made here
  // and argumentCount() needs no null test.
  Value tuple = uft::Vector::isVector(arguments) ? uft::Vector::toTuple(arguments)
                                                  : uft::Tuple::empty();
  return makeStruct<FunctionPayload>(&kFunctionDescriptor,
                                     FunctionPayload{lookup(name), name, tuple});
}

const VTable* FunctionPayload::lookup(const Value& name) {
  // A name that is not a qualified name gets no record, so the call is left to the resolver.
  if (!isName(name)) return nullptr;
  uft::AtomIndex index = uft::QName::atomIndex(name);
  // A plain scan of the table is enough, because make() runs it once per call built and evaluation
  // uses the stored record. Changing the payload's name later does not update that record.
  for (const FunctionRow& row : kFunctions) {
    if (row.name == index) return &row.record;
  }
  return nullptr;
}

size_t FunctionPayload::argumentCount() const { return uft::Tuple::length(arguments); }

// The index is not checked here; callers must first make sure it is below argumentCount().
const Value& FunctionPayload::argument(size_t index) const {
  return uft::Tuple::at(arguments, index);
}

}  // namespace xpath
