#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pdf/store/object.h"

namespace quorrin::pdf::store {

// Order of name-tree keys: unsigned bytes, a prefix first.
[[nodiscard]] int compareNameKeys(std::string_view a, std::string_view b);

// The keys of one leaf of a name tree (its "Names" array of key/value pairs),
// sorted once so that each lookup takes a search by halves whatever order the
// file wrote them in: damaged files do not keep leaves sorted, and a scan of
// the whole leaf for every lookup made an outline of n named items cost
// n * n key reads. Keys are copied: the index holds no view into the heap
// that held them.
class NameLeafIndex {
 public:
  // Reads every key of `pairs` (references resolved). Raises runtime code 2
  // for a key that is no string, as a scan of the leaf reaching it would.
  explicit NameLeafIndex(const Array& pairs);

  // The element index in `pairs` of the value of the first pair whose key is
  // `key`, or nothing. The index of a last key without a value is the
  // array's count: the caller decides what that means.
  [[nodiscard]] std::optional<uint32_t> valueIndex(std::string_view key) const;

 private:
  struct Entry {
    uint32_t offset;  // of the key's bytes in m_bytes
    uint32_t length;
    uint32_t valueIndex;
  };
  [[nodiscard]] std::string_view keyOf(const Entry& entry) const {
    return std::string_view(m_bytes).substr(entry.offset, entry.length);
  }

  std::string m_bytes;
  // Sorted by key; of equal keys only the first in the leaf is kept.
  std::vector<Entry> m_entries;
};

}  // namespace quorrin::pdf::store
