#pragma once

#include <string>

#include "foundation/string.h"
#include "foundation/value.h"

// Text helpers shared by the foundation tests.

// A UTF-8 string value with exactly the bytes of `text` (NUL bytes kept).
inline uft::Value str(const std::string& text) {
  return uft::String::fromBytes(text.data(), text.size());
}

// The bytes of a value's string form: a UTF-8 string's own bytes.
inline std::string textOf(const uft::Value& value) {
  uft::Value form = value.toString();
  return std::string(uft::String::data(form), uft::String::length(form));
}
