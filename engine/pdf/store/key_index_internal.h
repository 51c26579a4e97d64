#pragma once

#include <string_view>

#include "pdf/store/object.h"

namespace quorrin::pdf::store {

// The key of a dictionary's key index entry.
[[nodiscard]] inline std::string_view indexedKey(const KeyIndexEntry& entry) {
  return std::string_view(entry.bytes, entry.length);
}
// The order of keys in a key index, by length, then by bytes: negative, zero
// or positive as `entry`'s key orders before, as or after `key`.
[[nodiscard]] int compareIndexedKey(const KeyIndexEntry& entry, std::string_view key);
// Whether `a`'s key orders before `b`'s, the order of each run of a key index.
[[nodiscard]] inline bool keyIndexOrder(const KeyIndexEntry& a, const KeyIndexEntry& b) {
  return compareIndexedKey(a, indexedKey(b)) < 0;
}
// The entry of `body`'s key index holding `key`, or null.
[[nodiscard]] const KeyIndexEntry* findKeyIndexEntry(const Container& body, std::string_view key);

}  // namespace quorrin::pdf::store
