/*
 * Ties a tree of keyed entries to the context's shared accounting. The tree finds entries, the
 * accounting holds their order of use and byte totals, and the owner's callbacks release objects
 * and free nodes. An entry has to enter and leave the tree and the accounting together, which
 * insert, drop and the destructor see to.
 */
#include "runtime/cache.h"

#include "runtime/app_context.h"

namespace quorrin {

Cache::Cache(AppContext& context, const CacheCallbacks& callbacks)
    : m_context(context),
      m_callbacks(callbacks),
      m_tree(context, callbacks.compare, callbacks.nodeFree) {
  context.caches().addCache(*this);
}

Cache::~Cache() {
  CacheAccounting& accounting = m_context.caches();
  accounting.removeCache(*this);
  m_tree.forEach([&](CacheEntry& entry) {
    accounting.discharge(entry);
    m_callbacks.release(m_context, entry.key, &entry);
  });
  // Nodes go only after the walk, which still reads them.
  m_tree.clear();
}

CacheEntry* Cache::lookup(const void* key) {
  CacheEntry* entry = m_tree.find(key);
  if (entry != nullptr) m_context.caches().touch(*entry);
  return entry;
}

void Cache::insert(const void* key, CacheEntry& entry, void* object, int64_t cost,
                   uint32_t entrySize) {
  // These fields come first because charge reads the size and the cache. The key stored in the
  // entry is the cached object, not the lookup key.
  entry.key = object;
  entry.cost = cost;
  entry.entrySize = entrySize;
  entry.cache = this;
  m_context.caches().charge(entry);
  m_tree.insert(key, entry);
}

void Cache::drop(CacheEntry& entry) {
  // The accounting and the tree let go of the entry before its object is released, and the node is
  // freed last because each earlier step reads it.
  m_context.caches().discharge(entry);
  m_tree.remove(entry);
  m_callbacks.release(m_context, entry.key, &entry);
  if (m_callbacks.nodeFree != nullptr) m_callbacks.nodeFree(m_context, &entry);
}

void Cache::trim(uint64_t budget, const CacheEntry* kept) { m_context.caches().trim(*this, budget, kept); }

void freeCacheNode(AppContext& context, CacheEntry* node) {
  if (node == nullptr) return;
  // After drop the entry is already unlinked, so unlinking twice must do no harm.
  node->unlinkLru();
  context.memory().free(node);
}

// The weight is 32 times the bit length of the age, plus the bit length of what remains without
// its top bit. Age 5 (binary 101) gives 32 * 3 + 1 = 97, so cost 970 and size 10 score 1. Zero age
// and zero rest are handled apart because __builtin_clz is undefined for 0.
float reorderScore(const void*, int64_t cost, uint32_t entrySize, uint32_t age) {
  float size = entrySize == 0 ? 1.0f : static_cast<float>(entrySize);
  uint32_t weight = 32;
  if (age != 0) {
    int bitLength = 32 - __builtin_clz(age);
    uint32_t rest = age & ~(uint32_t{1} << (bitLength - 1));
    int restLeadingZeros = rest == 0 ? 32 : __builtin_clz(rest);
    weight = 32 * bitLength + 32 - restLeadingZeros;
  }
  return static_cast<float>(cost) / size / static_cast<float>(weight);
}

// Compares instead of subtracting, as a difference below 1 would turn into 0 as an int.
int compareScore(const void* a, const void* b, void*) {
  float scoreA = static_cast<const ScoredEntry*>(a)->score;
  float scoreB = static_cast<const ScoredEntry*>(b)->score;
  if (scoreA < scoreB) return -1;
  if (scoreA > scoreB) return 1;
  return 0;
}

}  // namespace quorrin
