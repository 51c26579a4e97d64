#pragma once

#include <cstddef>

#include "dom/node.h"
#include "dom/xpath/function_call.h"
#include "foundation/value.h"

namespace xpath {

class Context;

// Conventions shared by the built-in functions and the operators.

// The argument converted to the type by the context node's traversal.
[[nodiscard]] uft::Value convertThroughTraversal(const uft::Value& argument,
                                                 const mdom::Node& node, Context* context,
                                                 uft::AtomIndex type);
// The same after the argument's state in the context was dropped, so a node
// set starts again from its first node.
[[nodiscard]] uft::Value convertFreshThroughTraversal(const uft::Value& argument,
                                                      const mdom::Node& node, Context* context,
                                                      uft::AtomIndex type);
// The argument converted by the value protocol after its state was dropped.
[[nodiscard]] uft::Value convertFreshDirect(const uft::Value& argument, const mdom::Node& node,
                                            Context* context, uft::AtomIndex type);
// result coerced to the requested type (null stays null).
void finish(uft::Value* out, const uft::Value& result, const uft::Value& type);
// result as it is when the requested type is the atom kind, else coerced.
void finishUnlessOfKind(uft::Value* out, const uft::Value& result, uft::AtomIndex kind,
                        const uft::Value& type);

// Argument counts. Reports message when the call's argument count lies
// outside [least, most]; answers whether it lies inside.
bool hasArgumentCount(const FunctionPayload* function, Context* context, size_t least,
                      size_t most, const char* message);
// The single argument, or null after reporting "Function expects exactly
// one argument.".
[[nodiscard]] const uft::Value* singleArgument(const FunctionPayload* function,
                                              Context* context);
// The argument of a function of one or no argument: null for none. With
// more, "Function expects one or no argument." is reported and the first is
// answered.
[[nodiscard]] const uft::Value* optionalArgument(const FunctionPayload* function,
                                                Context* context);

// The convert entries of the built-ins: (out, call, context node, context,
// requested type).
using ConvertFn = void (*)(uft::Value* out, const uft::Value& call, const mdom::Node& node,
                           Context* context, const uft::Value& type);

void callString(uft::Value*, const uft::Value&, const mdom::Node&, Context*, const uft::Value&);
void callStringLength(uft::Value*, const uft::Value&, const mdom::Node&, Context*,
                      const uft::Value&);
void callNormalizeSpace(uft::Value*, const uft::Value&, const mdom::Node&, Context*,
                        const uft::Value&);
void callConcat(uft::Value*, const uft::Value&, const mdom::Node&, Context*, const uft::Value&);
void callSubstring(uft::Value*, const uft::Value&, const mdom::Node&, Context*,
                   const uft::Value&);
void callTranslate(uft::Value*, const uft::Value&, const mdom::Node&, Context*,
                   const uft::Value&);

// The functions of two strings share one entry, told apart by the test.
enum class StringTest { kStartsWith, kContains, kBefore, kAfter, kWholeWord, kHyphenWord };
void twoStringCall(StringTest test, uft::Value* out, const uft::Value& call,
                   const mdom::Node& node, Context* context, const uft::Value& type);
template <StringTest kTest>
void callTwoStrings(uft::Value* out, const uft::Value& call, const mdom::Node& node,
                    Context* context, const uft::Value& type) {
  twoStringCall(kTest, out, call, node, context, type);
}

// floor, ceiling and round share one entry, told apart by the rounding.
enum class Rounding { kFloor, kCeiling, kHalfUp };
void roundingCall(Rounding rounding, uft::Value* out, const uft::Value& call,
                  const mdom::Node& node, Context* context, const uft::Value& type);
template <Rounding kRounding>
void callRounding(uft::Value* out, const uft::Value& call, const mdom::Node& node,
                  Context* context, const uft::Value& type) {
  roundingCall(kRounding, out, call, node, context, type);
}

void callPosition(uft::Value*, const uft::Value&, const mdom::Node&, Context*, const uft::Value&);
void callLast(uft::Value*, const uft::Value&, const mdom::Node&, Context*, const uft::Value&);
void callTrue(uft::Value*, const uft::Value&, const mdom::Node&, Context*, const uft::Value&);
void callFalse(uft::Value*, const uft::Value&, const mdom::Node&, Context*, const uft::Value&);
void callNumber(uft::Value*, const uft::Value&, const mdom::Node&, Context*, const uft::Value&);
void callBoolean(uft::Value*, const uft::Value&, const mdom::Node&, Context*, const uft::Value&);
void callNot(uft::Value*, const uft::Value&, const mdom::Node&, Context*, const uft::Value&);
void callCount(uft::Value*, const uft::Value&, const mdom::Node&, Context*, const uft::Value&);
void callSum(uft::Value*, const uft::Value&, const mdom::Node&, Context*, const uft::Value&);
void callLocalName(uft::Value*, const uft::Value&, const mdom::Node&, Context*,
                   const uft::Value&);
void callName(uft::Value*, const uft::Value&, const mdom::Node&, Context*, const uft::Value&);
void callNamespaceURI(uft::Value*, const uft::Value&, const mdom::Node&, Context*,
                      const uft::Value&);
void callLang(uft::Value*, const uft::Value&, const mdom::Node&, Context*, const uft::Value&);
// id() is iterated: its next entry; its value is the node-set conversion.
bool nextId(const uft::Value& call, Context* context, mdom::Node* cursor);

}  // namespace xpath
