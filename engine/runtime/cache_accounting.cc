/*
 * Keeps the registered caches in one list and their entries in another, least recently used first,
 * between two sentinels. Charging an entry links it and adds its size to the totals of the context
 * and of its cache; discharging undoes both. Purge and trim walk from the old end and drop entries
 * through Cache::drop, which comes back to discharge, so the totals their loops test fall as they
 * go.
 */
#include "runtime/cache_accounting.h"

#include <algorithm>

#include "runtime/app_context.h"
#include "runtime/cache.h"
#include "runtime/error_record.h"
#include "runtime/flag_guard.h"
#include "runtime/sort_search.h"
#include "runtime/try_frame.h"

namespace quorrin {

CacheAccounting::CacheAccounting(AppContext& context) : m_context(context) {
  m_head.lruNext = &m_tail;
  m_tail.lruPrevious = &m_head;
}

CacheAccounting::~CacheAccounting() {
  m_head.lruNext = nullptr;
  m_tail.lruPrevious = nullptr;
}

// The sentinels are no CacheEntry, so the cast is valid only once the empty list is ruled out.
CacheEntry* CacheAccounting::leastRecentlyUsed() const {
  return m_head.lruNext == &m_tail ? nullptr : static_cast<CacheEntry*>(m_head.lruNext);
}

void CacheAccounting::addCache(Cache& cache) {
  cache.m_previous = nullptr;
  cache.m_next = m_caches;
  if (m_caches != nullptr) m_caches->m_previous = &cache;
  m_caches = &cache;
}

// A cache in no list has null links and is not the head, so removing it changes nothing.
void CacheAccounting::removeCache(Cache& cache) {
  if (cache.m_previous != nullptr) {
    cache.m_previous->m_next = cache.m_next;
  } else if (m_caches == &cache) {
    m_caches = cache.m_next;
  }
  if (cache.m_next != nullptr) cache.m_next->m_previous = cache.m_previous;
  cache.m_next = nullptr;
  cache.m_previous = nullptr;
}

void CacheAccounting::linkAtTail(CacheEntry& entry) {
  entry.lruPrevious = m_tail.lruPrevious;
  entry.lruNext = &m_tail;
  m_tail.lruPrevious->lruNext = &entry;
  m_tail.lruPrevious = &entry;
  // The clock advances by one per link, so m_clock minus the stamp is the number of links made
  // since this entry's last use.
  entry.stamp = ++m_clock;
}

void CacheAccounting::charge(CacheEntry& entry) {
  linkAtTail(entry);
  m_cachedBytes += entry.entrySize;
  if (entry.cache != nullptr) entry.cache->m_bytes += entry.entrySize;
  m_peakCachedBytes = std::max(m_peakCachedBytes, m_cachedBytes);
  ++m_cachedEntries;
}

void CacheAccounting::discharge(CacheEntry& entry) {
  entry.unlinkLru();
  // Takes off the size the entry holds now, so the size of a charged entry may change only through
  // resize.
  m_cachedBytes -= entry.entrySize;
  if (entry.cache != nullptr) entry.cache->m_bytes -= entry.entrySize;
  --m_cachedEntries;
}

void CacheAccounting::resize(CacheEntry& entry, uint32_t entrySize) {
  // Both totals need the old size, which is why the entry's own field is set last. With 1000 bytes
  // cached, growing an entry from 300 to 500 gives 1200. Its place in the order of use stays.
  m_cachedBytes = m_cachedBytes - entry.entrySize + entrySize;
  m_peakCachedBytes = std::max(m_peakCachedBytes, m_cachedBytes);
  if (entry.cache != nullptr) entry.cache->m_bytes = entry.cache->m_bytes - entry.entrySize + entrySize;
  entry.entrySize = entrySize;
}

void CacheAccounting::touch(CacheEntry& entry) {
  entry.unlinkLru();
  linkAtTail(entry);
}

void CacheAccounting::reorderByScore() {
  uint32_t count = 0;
  for (Cache* cache = m_caches; cache != nullptr; cache = cache->nextCache()) {
    cache->tree().forEach([&](CacheEntry&) { ++count; });
  }
  // With nothing to rank or too many entries, the order of use stands as it is.
  if (count == 0 || count > kReorderLimit) return;
  // Re-ranking is an optimisation: when it fails the plain purge still runs.
  withTryFrame(
      m_context,
      [&] {
        // The count sizes this array, so the trees must not change before the second walk has
        // filled it.
        auto* scored = static_cast<ScoredEntry*>(
            m_context.allocWithCleanup(size_t{count} * sizeof(ScoredEntry)));
        ScoredEntry* next = scored;
        for (Cache* cache = m_caches; cache != nullptr; cache = cache->nextCache()) {
          const CacheCallbacks& callbacks = cache->callbacks();
          cache->tree().forEach([&](CacheEntry& entry) {
            *next++ = ScoredEntry{&entry, callbacks.score(entry.key, entry.cost, entry.entrySize,
                                                          m_clock - entry.stamp)};
          });
        }
        sortWithComparator(scored, count, sizeof(ScoredEntry), nullptr, compareScore);
        // Each touch moves an entry to the tail, so going up the scores leaves the lowest at the
        // head, where the purge starts. Scores 3, 1, 2 end up as 1, 2, 3. The entries also get new
        // stamps, so later ages count from this ranking.
        for (uint32_t i = 0; i < count; ++i) touch(*scored[i].entry);
        // The record goes before the block is freed by hand; otherwise a later error could free it
        // again.
        m_context.popCleanup();
        m_context.memory().free(scored);
      },
      [](const ErrorRecord& error) { passOnThreadCancel(error); });
}

// Walks the shared list, passing over entries of other caches. With three purgeable entries of 300
// bytes and a budget of 500, two are dropped and 300 bytes stay. The cache can remain over budget
// when what is left is kept or not purgeable.
void CacheAccounting::trim(Cache& cache, uint64_t budget, const CacheEntry* kept) {
  // As the purge: from the least recently used entry again after each drop
  // (a release may drop others), stepping over those that stay.
  LruLink* link = m_head.lruNext;
  while (cache.m_bytes > budget && link != &m_tail) {
    auto& entry = static_cast<CacheEntry&>(*link);
    if (entry.cache != &cache || &entry == kept || !cache.callbacks().purgeable(entry.key)) {
      link = link->lruNext;
      continue;
    }
    cache.drop(entry);
    // The dropped node may be freed by now, so its links cannot be followed.
    link = m_head.lruNext;
  }
}

uint32_t CacheAccounting::purge(uint32_t target, bool reorder) {
  // A purge started while one is running, such as from a release callback, returns at once and
  // leaves the list to the outer one.
  if (m_purging) return m_cachedBytes;
  FlagGuard purging(m_context.threadContext(), m_purging, true);
  if (reorder) reorderByScore();
  // Restarts from the least recently used entry after each drop; entries that
  // may not go now are stepped over.
  LruLink* link = m_head.lruNext;
  while (m_cachedBytes > target && link != &m_tail) {
    auto& entry = static_cast<CacheEntry&>(*link);
    if (!entry.cache->callbacks().purgeable(entry.key)) {
      link = link->lruNext;
      continue;
    }
    entry.cache->drop(entry);
    link = m_head.lruNext;
  }
  // May still exceed the target if the remaining entries could not be dropped.
  return m_cachedBytes;
}

}  // namespace quorrin
