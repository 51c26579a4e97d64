#pragma once

#include <cstddef>
#include <cstdint>

namespace quorrin::pdf::text {

// The character collection of a CID-keyed font, from its CIDSystemInfo. Only
// the registry "Adobe" gives a known collection.
enum CIDCollection : int32_t {
  kCollectionUnknown = 0,
  kCollectionJapan1 = 1,
  kCollectionGB1 = 2,
  kCollectionCNS1 = 3,
  kCollectionKorea1 = 4,
};

// The Ordering of a known collection ("Japan1", "GB1", "CNS1", "Korea1"),
// or null.
[[nodiscard]] const char* collectionOrdering(int32_t collection);

// The compressed CMap program text (see compressed_cmap.h) of a predefined
// CMap of one collection, by exact name, or null. `size` receives the table's
// size in bytes only when the name is found. The tables are static data.
[[nodiscard]] const uint8_t* GetCompressedJapan1CMap(const char* name, unsigned int& size);
[[nodiscard]] const uint8_t* GetCompressedCNSCMap(const char* name, unsigned int& size);
[[nodiscard]] const uint8_t* GetCompressedGB1CMap(const char* name, unsigned int& size);
[[nodiscard]] const uint8_t* GetCompressedKorea1CMap(const char* name, unsigned int& size);

// A predefined CMap by name within `collection`; the unknown collection
// searches Japan1, GB1, CNS1 and Korea1 in that order and answers the first
// hit, a collection above Korea1 finds nothing. `size` is set only on a hit.
[[nodiscard]] const uint8_t* findPredefinedCMap(int32_t collection, const char* name,
                                                unsigned int& size);

}  // namespace quorrin::pdf::text
