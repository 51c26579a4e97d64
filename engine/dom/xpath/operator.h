#pragma once

#include "foundation/value.h"

namespace uft {
struct StructDescriptor;
}

namespace xpath {

// Payload of the struct type "Operator": an XPath operator ("and", "or",
// "equal", "notequal", "less", "lessthanequal", "greater",
// "greaterthanequal", "plus", "minus", "multiply", "div", "mod",
// "unaryminus" with a null right operand, "union" of two node sets) over
// one or two operand expressions. The operands' kinds are fixed when it is built.
struct OperatorPayload {
  uft::Value name;
  uft::Value left;
  uft::Value right;
  uft::AtomIndex leftKind;
  uft::AtomIndex rightKind;

  [[nodiscard]] static const uft::StructDescriptor* descriptor();
  [[nodiscard]] static OperatorPayload* fromValue(const uft::Value& value);
  // A new operator value; right may be null.
  [[nodiscard]] static uft::Value make(const uft::Value& name, const uft::Value& left,
                                       const uft::Value& right);
};

}  // namespace xpath
