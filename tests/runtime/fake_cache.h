#pragma once

// A cache of fake objects keyed by integers, for the cache and memory tests.

#include <deque>
#include <new>
#include <vector>

#include "runtime/app_context.h"
#include "runtime/cache.h"

namespace quorrin::testing {

// The cached object: a reference count (1 while only the cache holds it) and
// the logs the callbacks write.
struct FakeObject {
  int id;
  int refCount = 1;
  std::vector<int>* released;
  int* scoreCalls;
};

struct FakeNode : CacheEntry {
  int id;
};

inline int compareFake(const void* key, const CacheEntry& node) {
  int a = *static_cast<const int*>(key);
  int b = static_cast<const FakeNode&>(node).id;
  return a < b ? -1 : (a > b ? 1 : 0);
}

inline void releaseFake(AppContext&, void* key, CacheEntry*) {
  auto* object = static_cast<FakeObject*>(key);
  object->released->push_back(object->id);
}

inline bool purgeableFake(const void* key) {
  return static_cast<const FakeObject*>(key)->refCount == 1;
}

inline float scoreFake(const void* key, int64_t cost, uint32_t size, uint32_t age) {
  ++*static_cast<const FakeObject*>(key)->scoreCalls;
  return reorderScore(key, cost, size, age);
}

inline constexpr CacheCallbacks kFakeCallbacks{compareFake,   freeCacheNode, releaseFake,
                                               sizeof(FakeNode), purgeableFake, scoreFake};

// A cache of fake objects with its logs.
class FakeCache {
 public:
  explicit FakeCache(AppContext& context) : m_context(context), m_cache(context, kFakeCallbacks) {}

  // Loads object `id` as an entry of `size` bytes whose load took `cost`.
  FakeObject& add(int id, uint32_t size, int64_t cost = 1000) {
    FakeObject& object = m_objects.emplace_back(FakeObject{id, 1, &released, &scoreCalls});
    void* block = m_context.memory().alloc(sizeof(FakeNode));
    auto* node = new (block) FakeNode;
    node->id = id;
    m_cache.insert(&id, *node, &object, cost, size);
    return object;
  }

  CacheEntry* lookup(int id) { return m_cache.lookup(&id); }
  Cache& cache() { return m_cache; }

  std::vector<int> released;
  int scoreCalls = 0;

 private:
  AppContext& m_context;
  std::deque<FakeObject> m_objects;
  Cache m_cache;
};

}  // namespace quorrin::testing
