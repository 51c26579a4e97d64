#pragma once

#include <cstdint>

#include "foundation/value.h"

namespace xda {

// Helpers with which the definitions build the Dicts they store into the
// known-name table. Each returns a new reference.

// An empty Dict with room for capacity entries (0 is taken as 1).
[[nodiscard]] uft::Value newDict(uint32_t capacity);
// A Dict of n (key, value) pairs laid out key, value, key, value ...; the
// keys must be distinct. The caller keeps its own references.
[[nodiscard]] uft::Value dictFromPairs(const uft::Value* pairs, uint32_t n);
// The key under which definitions list an attribute configuration: the
// qualified form of its name (the plain name, or prefix, colon and local
// name: "xlink:href").
[[nodiscard]] uft::Value attributeNameOf(const uft::Value& config);

}  // namespace xda
