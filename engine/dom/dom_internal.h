#pragma once

#include <string>

#include "foundation/value.h"

namespace mdom {

// The atom of a NUL-terminated UTF-8 text; a new reference for the caller.
// Callers keep the atoms they use often in function-local statics.
[[nodiscard]] uft::Value makeAtom(const char* text);

// The bytes of a value's string form; empty for null.
[[nodiscard]] std::string bytesOf(const uft::Value& value);

}  // namespace mdom
