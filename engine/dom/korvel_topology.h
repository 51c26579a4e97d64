#pragma once

#include <cstdint>
#include <vector>

#include "dom/korvel_store.h"

namespace mdom {

class Node;

// The record topology of one Korvel store: record indexes of nodes, the
// parent a record really has, the top of its detached tree, whether it is
// connected, and its children. The traversal and the parts of a document
// split off from it (id index, selector links, attribute typing, change
// tracker) read the tree through this view. Borrows the store, so it is
// made where it is used (KorvelTraversal::topology) and never kept.
class KorvelTopology {
 public:
  explicit KorvelTopology(KorvelStore& store) : m_store(store) {}

  // The record index of a record node, else -1.
  [[nodiscard]] static int32_t recordIndex(const Node& node);
  // The record an attribute or record handle reduces to, else -1.
  [[nodiscard]] int32_t ownerRecord(uintptr_t handle) const;
  // The parent a record really has: a detached tree's top has none,
  // whatever its stale parent index says.
  [[nodiscard]] int32_t liveParent(int32_t index) const;
  // The top of the detached tree holding index (the first entry of its
  // group); -1 when index is in document order or in no group.
  [[nodiscard]] int32_t detachedTop(int32_t index) const;
  // In document order, or in a detached tree whose top has the type word 201.
  [[nodiscard]] bool isConnected(int32_t index) const;
  // The next entry after a record in document order or in its detached
  // group, or -1: the first-child candidate.
  [[nodiscard]] int32_t nextEntry(int32_t index) const;
  [[nodiscard]] int32_t firstChild(int32_t index) const;
  // Visits index and its descendants (text records skipped), parents first.
  template <typename Visit>
  void forEachSubtreeElement(int32_t index, Visit&& visit) const;

 private:
  KorvelStore& m_store;
};

template <typename Visit>
void KorvelTopology::forEachSubtreeElement(int32_t index, Visit&& visit) const {
  // Empty until a node has children: a subtree of one element (most that
  // are inserted or moved) is passed without allocating.
  std::vector<int32_t> pending;
  std::vector<int32_t> children;  // of the node visited, reused
  // Visits node and queues its children, the first to be taken first.
  auto step = [&](int32_t node) {
    const KorvelRecord& record = m_store.record(node);
    if (record.typeWord == kKorvelText) return;
    if (record.isElement()) visit(node);
    children.clear();
    for (int32_t child = firstChild(node); child > 0; child = m_store.record(child).nextSibling)
      children.push_back(child);
    pending.insert(pending.end(), children.rbegin(), children.rend());
  };
  step(index);
  while (!pending.empty()) {
    const int32_t node = pending.back();
    pending.pop_back();
    step(node);
  }
}

}  // namespace mdom
