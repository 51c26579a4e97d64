#pragma once

#include <cstdint>

#include "runtime/cache_tree.h"

namespace quorrin {

// An AppContext's side of its caches: the registered caches, one
// least-recently-used list across all their entries, the byte and entry totals
// and the use clock, and the purge that memory pressure runs.
class CacheAccounting {
 public:
  // The largest number of entries a purge re-ranks by score.
  static constexpr uint32_t kReorderLimit = 5000;

  explicit CacheAccounting(AppContext& context);
  CacheAccounting(const CacheAccounting&) = delete;
  CacheAccounting& operator=(const CacheAccounting&) = delete;
  // Takes the list ends apart; the caches are gone by then.
  ~CacheAccounting();

  [[nodiscard]] uint32_t cachedBytes() const { return m_cachedBytes; }
  [[nodiscard]] uint32_t cachedEntries() const { return m_cachedEntries; }
  [[nodiscard]] uint32_t peakCachedBytes() const { return m_peakCachedBytes; }
  [[nodiscard]] uint32_t clock() const { return m_clock; }
  [[nodiscard]] Cache* firstCache() const { return m_caches; }
  // Least recently used entry first; null when there is none.
  [[nodiscard]] CacheEntry* leastRecentlyUsed() const;

  // Drops purgeable entries, least recently used first, until the cached bytes
  // are not above `target`. With `reorder` the entries are first re-ranked by
  // their caches' scores (when there are at most kReorderLimit of them).
  // Returns the cached bytes afterwards; a purge asked for while one runs
  // returns at once. Passes on the cancelled-thread error.
  uint32_t purge(uint32_t target, bool reorder);

  // Bookkeeping of the caches.
  void addCache(Cache& cache);
  void removeCache(Cache& cache);
  // Counts a new entry and makes it the most recently used.
  void charge(CacheEntry& entry);
  // Takes an entry out of the totals and the LRU list.
  void discharge(CacheEntry& entry);
  // Charges a counted entry `entrySize` bytes instead of what it was
  // charged, leaving its place in the LRU list.
  void resize(CacheEntry& entry, uint32_t entrySize);
  // Makes an entry the most recently used.
  void touch(CacheEntry& entry);
  // See Cache::trim.
  void trim(Cache& cache, uint64_t budget, const CacheEntry* kept);

 private:
  void linkAtTail(CacheEntry& entry);
  void reorderByScore();

  AppContext& m_context;
  uint32_t m_clock = 0;
  uint32_t m_cachedBytes = 0;
  uint32_t m_cachedEntries = 0;
  uint32_t m_peakCachedBytes = 0;
  LruLink m_head;
  LruLink m_tail;
  bool m_purging = false;
  Cache* m_caches = nullptr;
};

}  // namespace quorrin
