#pragma once

#include <algorithm>
#include <cstdint>
#include <string_view>

#include "foundation/hash.h"
#include "pdf/store/object.h"

namespace quorrin::pdf::store {

// Key indexes below this many entries stay sorted as a whole: an append
// moves the later entries, which costs no more than runs would near here,
// and a lookup stays one search. From here on appends form sorted runs.
constexpr uint32_t kKeyIndexRunsFrom = 2048;
// The runs merge into the sorted part once they hold this share of it.
constexpr uint32_t kKeyIndexFoldShare = 8;

// The block of a key index holds, past its `capacity` entries, the room its
// merges copy the later of two runs into, and the filter of the keys of its
// appended runs. An index only has runs once it holds kKeyIndexRunsFrom
// entries and room for one more, so smaller capacities need neither.
//
// Merge room, in entries: a merge copies out its later run, which holds at
// most the appended entries with the one being appended, fewer than
// capacity / kKeyIndexFoldShare + 1.
[[nodiscard]] inline uint32_t keyIndexMergeRoom(uint32_t capacity) {
  return capacity > kKeyIndexRunsFrom ? capacity / kKeyIndexFoldShare + 1 : 0;
}
// A word of the filter of appended keys. 32 bits, the alignment an entry's
// size keeps on every target, so that the filter can follow the entries.
using KeyFilterWord = uint32_t;
static_assert(sizeof(KeyIndexEntry) % alignof(KeyFilterWord) == 0, "the filter follows the entries aligned");
// Filter words: 16 bits for each entry the runs can hold, so that with the
// runs full about one absent key in 50 finds its two bits set.
[[nodiscard]] inline uint32_t keyIndexFilterWords(uint32_t capacity) { return keyIndexMergeRoom(capacity) / 2; }
[[nodiscard]] inline KeyFilterWord* appendedKeyFilter(const Container& body) {
  return reinterpret_cast<KeyFilterWord*>(body.keyIndex + body.keyCapacity + keyIndexMergeRoom(body.keyCapacity));
}
// Where a key sits in the filter of appended keys: two bits of one word. An
// append sets its key's bits; a fold, which leaves no runs, clears them all.
// A key whose bits are not both set is in no run: a lookup that misses the
// sorted part then searches none of them.
struct AppendedKeyBits {
  uint32_t word;
  KeyFilterWord bits;
};
[[nodiscard]] inline AppendedKeyBits appendedKeyBits(std::string_view key, uint32_t filterWords) {
  const uint32_t hash = uft::hashBytes(key.data(), key.size(), 0);
  // The word from the hash's high bits, the two bits from its low ten.
  return {static_cast<uint32_t>((uint64_t{hash} * filterWords) >> 32),
          (KeyFilterWord{1} << (hash & 31)) | (KeyFilterWord{1} << ((hash >> 5) & 31))};
}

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
// The entry of the sorted entries from `begin` to `end` holding `key`, or
// null.
[[nodiscard]] inline const KeyIndexEntry* findInKeyRun(const KeyIndexEntry* begin, const KeyIndexEntry* end,
                                                      std::string_view key) {
  const KeyIndexEntry* at = std::lower_bound(
      begin, end, key,
      [](const KeyIndexEntry& entry, std::string_view wanted) { return compareIndexedKey(entry, wanted) < 0; });
  return at != end && compareIndexedKey(*at, key) == 0 ? at : nullptr;
}
// The entry of the appended runs of `body`'s key index holding `key`, or
// null.
[[nodiscard]] const KeyIndexEntry* findInAppendedRuns(const Container& body, std::string_view key);
// The entry of `body`'s key index holding `key`, or null. The sorted part
// is searched inline, the appended runs out of line.
[[nodiscard]] inline const KeyIndexEntry* findKeyIndexEntry(const Container& body, std::string_view key) {
  const KeyIndexEntry* found = findInKeyRun(body.keyIndex, body.keyIndex + body.keySortedCount, key);
  return found != nullptr || body.keySortedCount == body.keyCount ? found : findInAppendedRuns(body, key);
}

}  // namespace quorrin::pdf::store
