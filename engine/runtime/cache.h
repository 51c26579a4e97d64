#pragma once

#include <cstdint>

#include "runtime/cache_tree.h"

namespace quorrin {

// What configures a cache: how its keys order, how its nodes are freed, how
// its cached objects are released, scored and found purgeable.
struct CacheCallbacks {
  CacheTree::Compare compare;
  // Null when the owner frees nodes itself.
  CacheTree::NodeFree nodeFree;
  // Drops the cache's hold on a cached object.
  void (*release)(AppContext& context, void* key, CacheEntry* node);
  uint32_t nodeSize;  // bytes of the owner's node type
  // True when the entry may be dropped now (the cache holds the only reference).
  bool (*purgeable)(const void* key);
  // Lower scores are purged first when a purge re-ranks the entries.
  float (*score)(const void* key, int64_t cost, uint32_t entrySize, uint32_t age);
};

// A keyed cache of expensive results, registered with its AppContext, whose
// purge drops purgeable entries least recently used first when memory runs
// short. Owners allocate the nodes (CacheEntry or a type derived from it).
class Cache {
 public:
  // Registers the cache at the head of the context's cache list.
  Cache(AppContext& context, const CacheCallbacks& callbacks);
  Cache(const Cache&) = delete;
  Cache& operator=(const Cache&) = delete;
  // Unregisters the cache, releases every cached object and frees the nodes;
  // the context's byte and entry totals fall by exactly this cache's share.
  ~Cache();

  // The entry for `key`, or null. A hit becomes the most recently used entry.
  [[nodiscard]] CacheEntry* lookup(const void* key);
  // Adds a loaded object: `entry` (the owner's node, its key record written)
  // becomes the most recently used entry and its size is charged.
  void insert(const void* key, CacheEntry& entry, void* object, int64_t cost,
              uint32_t entrySize);

  // Takes an entry out of the cache and the context's totals, releases its
  // object and frees its node.
  void drop(CacheEntry& entry);
  // Drops this cache's purgeable entries other than `kept`, least recently
  // used first, until the bytes charged for them are within `budget`.
  void trim(uint64_t budget, const CacheEntry* kept);
  // The bytes charged for this cache's entries.
  [[nodiscard]] uint64_t bytes() const { return m_bytes; }

  [[nodiscard]] const CacheCallbacks& callbacks() const { return m_callbacks; }
  [[nodiscard]] CacheTree& tree() { return m_tree; }
  [[nodiscard]] Cache* nextCache() const { return m_next; }

 private:
  friend class CacheAccounting;

  AppContext& m_context;
  CacheCallbacks m_callbacks;
  CacheTree m_tree;
  Cache* m_next = nullptr;
  Cache* m_previous = nullptr;
  uint64_t m_bytes = 0;
};

// The node-freeing callback that every cache of the core shares: takes the
// node out of the LRU list and frees it through the context's MemoryContext.
void freeCacheNode(AppContext& context, CacheEntry* node);

// Score of an entry for re-ranking: load time per byte, divided by a weight
// that grows by 32 for each doubling of the entry's age, so that old entries
// that were cheap to load go first.
[[nodiscard]] float reorderScore(const void* key, int64_t cost, uint32_t entrySize,
                                 uint32_t age);

// An entry with its score, as a purge re-ranks them.
struct ScoredEntry {
  CacheEntry* entry;
  float score;
};

// Orders ScoredEntry records by ascending score; equal scores compare equal.
int compareScore(const void* a, const void* b, void* user);

}  // namespace quorrin
