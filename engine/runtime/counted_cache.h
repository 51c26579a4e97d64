#pragma once

#include <cstdint>
#include <new>

#include "runtime/app_context.h"
#include "runtime/cache.h"
#include "runtime/counted.h"
#include "runtime/host_clock.h"

namespace quorrin {

// A cache of counted objects under an integer key (an object number, a file
// offset). The cache holds one reference on each object; an entry can be
// purged only while that is the sole reference. Nodes come from the context's
// MemoryContext and are freed by the shared node-freeing callback.
template <typename Key>
class CountedCache {
 public:
  explicit CountedCache(AppContext& context) : m_context(context), m_cache(context, kCallbacks) {}
  CountedCache(const CountedCache&) = delete;
  CountedCache& operator=(const CountedCache&) = delete;

  // The object cached under `key` (the cache keeps its reference), or null.
  // A hit becomes the most recently used entry.
  [[nodiscard]] CountedObject* find(Key key) {
    CacheEntry* entry = m_cache.lookup(&key);
    return entry != nullptr ? static_cast<CountedObject*>(entry->key) : nullptr;
  }

  // Caches `object` under `key`, adding a reference of the cache's own;
  // `cost` is the load time, `entrySize` the bytes charged. Raises runtime
  // code 0 when the node cannot be had.
  CacheEntry& insert(Key key, CountedObject& object, int64_t cost, uint32_t entrySize) {
    void* block = allocOrRaise(m_context, sizeof(Node));
    Node* node = new (block) Node;
    node->value = key;
    object.addRef();
    m_cache.insert(&key, *node, &object, cost, entrySize);
    return *node;
  }
  // See Cache::trim.
  void trim(uint64_t budget, const CacheEntry* kept) { m_cache.trim(budget, kept); }

  // The T cached under `key`, else the one `load()` answers (an RCPtr<T>;
  // null caches nothing), cached with its load time as cost and `size(object)` bytes; then
  // `inserted(object, entry)` runs. When the load itself cached an object
  // under the key (a nested request), that one is answered and the new one
  // loses only the reference the load handed over. Load errors propagate
  // and leave the cache as it was.
  template <typename T, typename Load, typename Size, typename Inserted>
  [[nodiscard]] RCPtr<T> findOrLoad(Key key, Load load, Size size, Inserted inserted) {
    if (CountedObject* cached = find(key)) {
      return RCPtr<T>::share(m_context, static_cast<T*>(cached));
    }
    const int64_t begin = hostClockTicks();
    RCPtr<T> loaded = load();
    const int64_t cost = hostClockTicks() - begin;
    if (!loaded) return loaded;
    if (CountedObject* cached = find(key)) {
      return RCPtr<T>::share(m_context, static_cast<T*>(cached));
    }
    inserted(*loaded, insert(key, *loaded, cost, size(*loaded)));
    return loaded;
  }

 private:
  struct Node : CacheEntry {
    Key value;
  };

  static int compare(const void* key, const CacheEntry& node) {
    Key wanted = *static_cast<const Key*>(key);
    Key present = static_cast<const Node&>(node).value;
    return wanted < present ? -1 : (present < wanted ? 1 : 0);
  }
  static void release(AppContext& context, void* object, CacheEntry*) {
    static_cast<CountedObject*>(object)->release(context);
  }
  static bool purgeable(const void* object) {
    return static_cast<const CountedObject*>(object)->refCount() == 1;
  }

  static constexpr CacheCallbacks kCallbacks{&compare, &freeCacheNode, &release,
                                             sizeof(Node), &purgeable, &reorderScore};

  AppContext& m_context;
  Cache m_cache;
};

}  // namespace quorrin
