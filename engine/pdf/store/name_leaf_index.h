#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pdf/store/context_allocator.h"
#include "pdf/store/object.h"

namespace quorrin::pdf::store {

// The bytes of the keys an index copies.
using NameIndexBytes = std::basic_string<char, std::char_traits<char>, ContextAllocator<char>>;

// Order of name-tree keys: unsigned bytes, a prefix first.
[[nodiscard]] int compareNameKeys(std::string_view a, std::string_view b);

// The element index in `pairs` (a leaf's "Names" array) of the value of the
// first pair whose key is `key`, or nothing, found by reading every key in
// order: the answer and the errors of NameLeafIndex without building one,
// for a single lookup.
[[nodiscard]] std::optional<uint32_t> scanNameLeaf(const Array& pairs, std::string_view key);

// The keys of one leaf of a name tree (its "Names" array of key/value pairs),
// sorted once so that each lookup takes a search by halves whatever order the
// file wrote them in: damaged files do not keep leaves sorted, and a scan of
// the whole leaf for every lookup made an outline of n named items cost
// n * n key reads. Keys are copied: the index holds no view into the heap
// that held them. Its keys and entries are blocks of the context's memory,
// counted where the memory limits look.
class NameLeafIndex {
 public:
  // Reads every key of `pairs` (references resolved) into blocks of
  // `context`, which must outlive the index. Raises runtime code 2 for a key
  // that is no string, as a scan of the leaf reaching it would, and code 0
  // when memory runs out.
  NameLeafIndex(AppContext& context, const Array& pairs);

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

  NameIndexBytes m_bytes;
  // Sorted by key; of equal keys only the first in the leaf is kept.
  std::vector<Entry, ContextAllocator<Entry>> m_entries;
};

// The key ranges ("Limits") of a name-tree node's kids, found by halves when
// the node is as writers make them: every kid a dictionary with two string
// limits, each range in order and each after the one before it without
// overlap. Then at most one kid holds a key, the one a walk of the kids in
// order would descend into, and that walk would raise nowhere. A node that
// is not so is left unordered: its lookups walk the kids in order, raising
// what the walk reaches. Its limits and ranges are blocks of the context's
// memory, as a leaf's index's are.
class NameKidsIndex {
 public:
  // Reads the limits of the kids of `kids` in order up to the first that is
  // not as above (the node is then unordered) into blocks of `context`,
  // which must outlive the index; raises what resolving them raises, and
  // runtime code 0 when memory runs out.
  NameKidsIndex(AppContext& context, const Array& kids);

  [[nodiscard]] bool ordered() const { return m_ordered; }
  // For an ordered node: the index in `kids` of the kid whose range holds
  // `key`, or nothing.
  [[nodiscard]] std::optional<uint32_t> kidIndex(std::string_view key) const;

 private:
  struct Range {
    uint32_t offset;  // of the lower limit's bytes in m_bytes, the upper's following
    uint32_t lowerLength;
    uint32_t upperLength;
  };
  [[nodiscard]] std::string_view lowerOf(const Range& range) const {
    return std::string_view(m_bytes).substr(range.offset, range.lowerLength);
  }
  [[nodiscard]] std::string_view upperOf(const Range& range) const {
    return std::string_view(m_bytes).substr(range.offset + range.lowerLength, range.upperLength);
  }

  NameIndexBytes m_bytes;
  std::vector<Range, ContextAllocator<Range>> m_ranges;
  bool m_ordered = false;
};

}  // namespace quorrin::pdf::store
