#pragma once

#include <cstdint>

#include "foundation/value.h"

namespace mdom {
class Node;
}
namespace uft {
struct StructDescriptor;
}

namespace xpath {

class Context;

// A host's own XPath function: a struct value holding a plain callback,
// answered by the resolver for names that are not built in. Hosts make theirs
// once (allocStruct with descriptor(), then fill the payload) and hand out
// the same value on every lookup. A user function is not an expression: it
// answers no interface.
struct SimpleUserFunction {
  // Called with the call's out value (the result, passed back unconverted),
  // the user word, the call's name, the tuple of unevaluated argument
  // expressions, the context node, the context and the requested type atom.
  using Callback = void (*)(uft::Value* out, uintptr_t userWord, const uft::Value& name,
                            const uft::Value& arguments, const mdom::Node& node,
                            Context* context, const uft::Value& type);

  uft::AtomIndex resultKind;  // filled by the host, not consulted
  uintptr_t userWord;
  Callback callback;

  // The "xpath::SimpleUserFunction" descriptor, built once.
  [[nodiscard]] static const uft::StructDescriptor* descriptor();
  // The payload when value is a user function, else null.
  [[nodiscard]] static SimpleUserFunction* fromValue(const uft::Value& value);
  // A new user function value.
  static void make(uft::Value* out, uft::AtomIndex resultKind, uintptr_t userWord,
                   Callback callback);
};

}  // namespace xpath
