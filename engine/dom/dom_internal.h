#pragma once

#include "foundation/value.h"

namespace mdom {

// The atom of a NUL-terminated UTF-8 text; a new reference for the caller.
// Callers keep the atoms they use often in function-local statics.
[[nodiscard]] uft::Value makeAtom(const char* text);

}  // namespace mdom
