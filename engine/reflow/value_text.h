#pragma once

#include <string>

#include "foundation/string.h"
#include "foundation/value.h"

namespace pxf {

// The string form of a value as bytes; empty for null.
inline std::string textOf(const uft::Value& value) {
  if (value.isNull()) return std::string();
  const uft::Value form = value.isString() ? value : value.toString();
  return std::string(uft::String::data(form), uft::String::length(form));
}

}  // namespace pxf
