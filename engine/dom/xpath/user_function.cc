/*
 * Turns a plain callback and its user word into a struct value that the evaluator can recognise
 * again. make and fromValue both name the one static descriptor, which is what ties a value to
 * this payload type.
 */
#include "dom/xpath/user_function.h"

#include "dom/xpath/xpath_internal.h"
#include "foundation/string.h"
#include "foundation/struct_descriptor.h"

namespace xpath {
namespace {

// The payload is ignored, so two different user functions print the same text; the string form
// cannot tell them apart.
uft::Value userFunctionToString(const uft::StructDescriptor*, void*) {
  return uft::String::fromCString("xpath::SimpleUserFunction");
}

// Plain words only: nothing to release, copied byte for byte.
const uft::StructDescriptor kUserFunctionDescriptor = {
    sizeof(SimpleUserFunction),
    "xpath::SimpleUserFunction",
    uft::StructDescriptor::destroyNothing,
    uft::StructDescriptor::copyBytes,
    userFunctionToString,
    uft::StructDescriptor::defaultQuery,
    uft::StructDescriptor::defaultWeakSlot,
    nullptr,
    0};

}  // namespace

const uft::StructDescriptor* SimpleUserFunction::descriptor() { return &kUserFunctionDescriptor; }

SimpleUserFunction* SimpleUserFunction::fromValue(const uft::Value& value) {
  return uft::structPayload<SimpleUserFunction>(value, &kUserFunctionDescriptor);
}

// The payload is assembled as a temporary in field order, so reordering the struct's fields means
// reordering these initialisers too.
void SimpleUserFunction::make(uft::Value* out, uft::AtomIndex resultKind, uintptr_t userWord,
                              Callback callback) {
  *out = makeStruct<SimpleUserFunction>(&kUserFunctionDescriptor,
                                        SimpleUserFunction{resultKind, userWord, callback});
}

}  // namespace xpath
