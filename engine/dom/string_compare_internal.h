#pragma once

#include <cstring>

#include "foundation/value.h"

namespace mdom {

// True when both Values are UTF-8 strings with the same bytes (atoms compare
// by identity first).
inline bool stringsEqual(const uft::Value& a, const uft::Value& b) {
  if (a == b) return a.isString();
  if (!a.isString() || !b.isString()) return false;
  size_t length = uft::stringLength(a.block());
  return length == uft::stringLength(b.block()) &&
         std::memcmp(uft::stringBytes(a.block()), uft::stringBytes(b.block()), length) == 0;
}

}  // namespace mdom
