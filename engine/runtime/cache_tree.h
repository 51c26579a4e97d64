#pragma once

#include <cstdint>

namespace quorrin {

class AppContext;
class Cache;

// Links of the least-recently-used list that an AppContext keeps across the
// entries of all its caches.
struct LruLink {
  LruLink* lruNext = nullptr;
  LruLink* lruPrevious = nullptr;

  // Takes the link out of its list; harmless when it is in none.
  void unlinkLru();
};

// Node of a cache's tree. Owners derive from it and keep their key record
// after these fields; the owner's comparator orders nodes by that record.
struct CacheEntry : LruLink {
  CacheEntry* left = nullptr;
  CacheEntry* right = nullptr;
  CacheEntry* parent = nullptr;
  uintptr_t color = 0;   // of the balanced insertion; moves with the node's place
  void* key = nullptr;   // the cached object
  int64_t cost = 0;      // time its load took, as the owner measures it
  uint32_t entrySize = 0;  // bytes charged to the context
  uint32_t stamp = 0;    // context clock at the last use
  Cache* cache = nullptr;
};

// Binary tree of cache entries, balanced on insertion; a removal only puts a
// neighbour in the removed node's place.
class CacheTree {
 public:
  // Negative when `key` orders before the node's key, 0 when equal.
  using Compare = int (*)(const void* key, const CacheEntry& node);
  // Frees a node (and takes it out of the LRU list); tolerates null.
  using NodeFree = void (*)(AppContext& context, CacheEntry* node);

  CacheTree(AppContext& context, Compare compare, NodeFree nodeFree)
      : m_context(&context), m_compare(compare), m_nodeFree(nodeFree) {}
  CacheTree(const CacheTree&) = delete;
  CacheTree& operator=(const CacheTree&) = delete;
  ~CacheTree() { clear(); }

  // The node whose key equals `key`, or null.
  [[nodiscard]] CacheEntry* find(const void* key) const;
  // Inserts `node` under `key`; an equal key goes to the right of the existing
  // one, so owners look up first.
  void insert(const void* key, CacheEntry& node);
  // Takes `node` out of the tree.
  void remove(CacheEntry& node) { removeNode(linkTo(node)); }
  // Detaches the root node of the subtree that `link` points at and returns it.
  static CacheEntry* removeNode(CacheEntry*& link);
  // Frees every node, children first, and leaves the tree empty.
  void clear();

  [[nodiscard]] bool empty() const { return m_root == nullptr; }
  [[nodiscard]] CacheEntry* root() const { return m_root; }
  // In key order; `visit` must not change the tree.
  template <typename Visit>
  void forEach(Visit visit) const {
    for (CacheEntry* node = first(); node != nullptr; node = successor(node)) visit(*node);
  }

 private:
  [[nodiscard]] CacheEntry* first() const;
  static CacheEntry* successor(CacheEntry* node);
  CacheEntry*& linkTo(CacheEntry& node);
  void rotateLeft(CacheEntry* node);
  void rotateRight(CacheEntry* node);
  void rebalanceAfterInsert(CacheEntry* node);

  AppContext* m_context;
  Compare m_compare;
  NodeFree m_nodeFree;
  CacheEntry* m_root = nullptr;
};

}  // namespace quorrin
