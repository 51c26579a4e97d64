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
// The first entry of `body`'s key index whose key does not order before
// `key`, or the end of the index.
[[nodiscard]] KeyIndexEntry* keyIndexLowerBound(const Container& body, std::string_view key);

}  // namespace quorrin::pdf::store
