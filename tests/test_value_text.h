#pragma once

// A value's text as the tests compare it.

#include <string>

#include "foundation/string.h"
#include "foundation/value.h"

namespace testtext {

// The bytes of the value's string form (a string's own bytes); "<null>" for
// null and "<no text>" for a value without a string form.
inline std::string textOf(const uft::Value& value) {
  if (value.isNull()) return "<null>";
  const uft::Value form = value.isString() ? value : value.toString();
  if (!form.isString()) return "<no text>";
  return std::string(uft::String::data(form), uft::String::length(form));
}

}  // namespace testtext
