#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "pdf/store/object.h"
#include "runtime/counted.h"
#include "runtime/counted_cache.h"

namespace quorrin {
class CooperativeThread;
}

namespace quorrin::pdf::store {

// The objects one result derived from a document read (a content's
// recording, a font, a page's text), each with the edit count it had then,
// so that the result is known stale exactly when one of them is edited.
//
// A read is noted whole (an object resolved by reference: any edit of it
// counts) or by value (entries of a dictionary: an edit elsewhere in the
// object holding them, such as a page's "Annots", leaves the note current
// while those entries stay as they were). A reference that found no object
// notes the empty object the store answered; creating an object under that
// number edits it (Store::createObject), so a result that looked for an
// object and did not find it goes stale once it is there.
//
// Objects the store resolved are noted by number and not held, so that the
// store may still purge them: an object it purged and read again from the
// file is the same object unless it was edited (an edited object stays
// cached). Objects noted whole by the owner and those noted by value are
// held.
//
// Reads are noted by the store while an ObjectReadScope is open, and by the
// owner for what it was handed (the page it records). Nothing here raises
// except on allocation failure.
class ObjectReads {
 public:
  ObjectReads() = default;
  ObjectReads(const ObjectReads&) = delete;
  ObjectReads& operator=(const ObjectReads&) = delete;
  ObjectReads(ObjectReads&&) = default;
  ObjectReads& operator=(ObjectReads&&) = default;

  // Notes object `number` of `store` read, `heap` being what the store
  // caches for it now; once per number. The reads come from one store.
  void noteResolved(Store& store, int32_t number, const ObjectHeap& heap);
  // Notes the heap of `object` read whole, with its edit count now, and
  // holds it; once per heap. An object outside any heap notes nothing.
  void noteObject(const Object& object);
  // Notes the direct values of the `keyCount` entries `keys` of
  // `dictionary` (references inside are not followed: what they name is
  // noted when it is resolved), or of all its entries when `keyCount` is 0.
  // `keys` must outlive the reads (a static table). A dictionary outside
  // any heap is never edited and notes nothing.
  void noteEntries(const Dictionary& dictionary, const std::string_view* keys, size_t keyCount);
  // Notes every read of `other` as it noted it.
  void noteAll(const ObjectReads& other);

  // True while no object noted was edited since it was noted, no object
  // was created under a number noted missing and the store did not empty
  // its object cache. Entries noted by value
  // whose heap was edited elsewhere are compared again and, unchanged,
  // noted under the new edit count. While the edit generation of the store
  // the reads come from stays where a check last passed, nothing is
  // compared.
  [[nodiscard]] bool current();

  [[nodiscard]] bool empty() const { return m_resolved.empty() && m_objects.empty() && m_values.empty(); }

 private:
  struct ResolvedRead {
    // Compared, never followed: it may be gone.
    const ObjectHeap* heap;
    uint32_t editCount;
  };
  // Objects are held through handles on their value (which hold the heap
  // and, unlike counted references, live in containers).
  struct ObjectRead {
    Object held;
    uint32_t editCount;
  };
  struct ValueRead {
    // The dictionary, its heap held.
    Object dictionary;
    uint32_t editCount;
    const std::string_view* keys;
    size_t keyCount;
    uint64_t digest;
  };

  // Takes `store` (may be null) as the store the reads come from.
  void noteStore(Store* store);
  // True while object `number` is as it was read.
  [[nodiscard]] bool unchanged(int32_t number, const ResolvedRead& read) const;
  // True when the entries `keys` of the dictionary in `dictionary` are
  // noted by value.
  [[nodiscard]] bool notedValue(const Slot* dictionary, const std::string_view* keys, size_t keyCount) const;

  Store* m_store = nullptr;
  // The store's object cache resets when the first object was noted.
  uint32_t m_cacheResets = 0;
  // By object number.
  std::unordered_map<int32_t, ResolvedRead> m_resolved;
  // By the heap held.
  std::unordered_map<const ObjectHeap*, ObjectRead> m_objects;
  std::vector<ValueRead> m_values;
  // The edit generation of the store at which the last check passed.
  uint64_t m_verifiedGeneration = UINT64_MAX;
};

// Notes into `reads` every object `store` resolves by reference on this
// core thread while the scope is open, and every read the store is told of
// (Store::noteReads: what a cache answers from a result read earlier).
// Scopes nest: each open scope of the thread notes what the innermost one
// notes, so a result read while deriving another counts for both. With no
// store (an object outside any document) the scope notes nothing.
class ObjectReadScope {
 public:
  ObjectReadScope(Store* store, ObjectReads& reads);
  ~ObjectReadScope();
  ObjectReadScope(const ObjectReadScope&) = delete;
  ObjectReadScope& operator=(const ObjectReadScope&) = delete;

 private:
  friend class Store;

  Store* m_store;
  ObjectReads& m_reads;
  // The core thread that opened the scope: a thread that takes the turn
  // inside it notes nothing here.
  CooperativeThread* m_thread;
  // The scope opened before, on any thread.
  ObjectReadScope* m_next = nullptr;
};

// The versions of the results a cache keeps under a key made of an
// identity (a font dictionary, a page and its request) and a version. Each
// result holds what it was derived from read (its `reads()`, an
// ObjectReads); once one of those objects was edited, the identity's
// version moves, so what was derived before the edit is never found again
// (the cache lets it go when memory runs short) while the results of other
// identities stay. Only a version per identity asked for is kept here: the
// reads, and the objects they hold, go with the results.
template <typename Identity>
class ReadVersions {
 public:
  // The T that `cache` (a CountedCache under keys Key{identity, version})
  // keeps for `identity` under its current version, unless its reads are
  // stale; else the one `load(reads)` (an RCPtr<T>; null caches nothing)
  // makes inside a read scope of fresh reads, which the result then holds,
  // cached with `size` and `inserted` (see CountedCache::findOrLoad). The
  // result's reads are noted in the scopes open around. `store` (may be
  // null) is the document of the identity. Raises what `load` raises.
  template <typename T, typename Key, typename Load, typename Size, typename Inserted>
  [[nodiscard]] RCPtr<T> find(CountedCache<Key>& cache, const Identity& identity, Store* store, Load load, Size size,
                              Inserted inserted) {
    uint32_t& version = m_versions[identity];
    if (CountedObject* cached = cache.find(Key{identity, version})) {
      if (!static_cast<T*>(cached)->reads().current()) ++version;
    }
    // A load on another core thread may move the version meanwhile: this
    // load keeps the one it started under.
    const uint32_t current = version;
    RCPtr<T> found = cache.template findOrLoad<T>(
        Key{identity, current},
        [&] {
          ObjectReads reads;
          RCPtr<T> made;
          {
            const ObjectReadScope scope(store, reads);
            made = load(reads);
          }
          if (made) made->reads() = std::move(reads);
          return made;
        },
        size, inserted);
    if (found) noteReadsAround(store, found->reads());
    return found;
  }

 private:
  std::map<Identity, uint32_t> m_versions;
};

// Store::noteReads when there is a store.
void noteReadsAround(Store* store, const ObjectReads& reads);

}  // namespace quorrin::pdf::store
