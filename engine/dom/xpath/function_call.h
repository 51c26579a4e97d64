#pragma once

#include "foundation/value.h"

namespace uft {
struct StructDescriptor;
}

namespace xpath {

struct VTable;

// Payload of the struct type "Function": a function call. Built-in names
// are resolved to their static record once, when the call is built; other
// names are asked of the context's resolver when the call is evaluated.
struct FunctionPayload {
  const VTable* record;  // the built-in's record; null when not built in
  uft::Value name;       // QName or plain string
  uft::Value arguments;  // tuple of argument expressions, in call order

  [[nodiscard]] static const uft::StructDescriptor* descriptor();
  [[nodiscard]] static FunctionPayload* fromValue(const uft::Value& value);
  // A new call of name with the arguments (a uft::Vector, may be empty or
  // null for none).
  [[nodiscard]] static uft::Value make(const uft::Value& name, const uft::Value& arguments);
  // The built-in record of a name (by the atom index of its qualified form;
  // prefixed names are never built in), or null.
  [[nodiscard]] static const VTable* lookup(const uft::Value& name);

  [[nodiscard]] size_t argumentCount() const;
  [[nodiscard]] const uft::Value& argument(size_t index) const;
};

}  // namespace xpath
