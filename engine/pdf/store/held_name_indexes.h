#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <tuple>

#include "pdf/store/name_leaf_index.h"
#include "pdf/store/object.h"

namespace quorrin::pdf::store {

class Store;

// The key indexes of the name-tree arrays one store's lookups used last,
// each kept with its array loaded, so that the path of a lookup stays in
// the object cache and indexed: the next lookup parses and sorts nothing
// again, and no more than these few objects and indexes are kept however
// many leaves a session looks into.
class HeldNameIndexes {
 public:
  explicit HeldNameIndexes(Store& store);
  HeldNameIndexes(const HeldNameIndexes&) = delete;
  HeldNameIndexes& operator=(const HeldNameIndexes&) = delete;

  // The key index of the name-tree leaf `pairs` (a leaf's "Names" array of
  // the store's objects), built on first use and kept while the leaf is
  // among the latest few name-tree arrays used and no object of the store
  // is edited. Its keys and entries are blocks of the context's memory,
  // counted in the bytes in use that the memory limits compare. An edit of
  // an object and a reset of the object cache let every kept index and its
  // array go at once; after an object is created they go at the next call
  // of this or nameKidsIndex (or with the store). Null, with nothing kept,
  // when an object was edited while the index was built: the caller scans
  // the array as it is now. Raises what building it raises. The pointer is
  // good until the next call or any edit of an object of the store.
  [[nodiscard]] const NameLeafIndex* nameLeafIndex(const Array& pairs);
  // The same for the ranges of a name-tree node's "Kids", built from the
  // node's second lookup on: null for the first, whose walk of the kids in
  // order stops at the match and so reads no kid after it (a single lookup,
  // as for a link, reads what it did before), null when an object was
  // edited during the build, and null (nothing kept) when reading the
  // ranges raised a content error, so that the walk raises what it
  // reaches. Raises any other error.
  [[nodiscard]] const NameKidsIndex* nameKidsIndex(const Array& kids);
  // Empties every held place, releasing its array and indexes.
  void drop();

 private:
  // What a name-tree array is known by: the object holding it and the
  // array's origin, so that two arrays of one object are told apart.
  using NameIndexKey = std::tuple<int32_t, int32_t, int64_t, int32_t>;
  [[nodiscard]] static NameIndexKey nameIndexKey(const Array& array);
  // A name-tree array of one of the last kHeldNameArrays index uses, kept
  // loaded with the index built of it.
  struct HeldNameArray {
    NameIndexKey key;
    Object array;  // null: a free place
    std::optional<NameLeafIndex> leaf;
    std::optional<NameKidsIndex> kids;
    bool walked = false;  // a lookup walked the kids of this node
  };
  // The held place of `array`, moved to the newest, taking the oldest place
  // when the array is not held. The reference is good until the
  // next call that can parse objects or yield the core thread, or any edit
  // of an object of the store: other lookups move and empty the places
  // meanwhile, and an edit empties them all.
  [[nodiscard]] HeldNameArray& holdNameArray(const Array& array);

  static constexpr size_t kHeldNameArrays = 8;
  Store& m_store;
  // Newest use first; every edit empties them.
  std::array<HeldNameArray, kHeldNameArrays> m_heldNameArrays;
};

}  // namespace quorrin::pdf::store
