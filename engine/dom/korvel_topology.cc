/*
 * Answers questions about a record's parent, top, connection and children from the store, keeping
 * no state of its own. A record in document order is answered from its order position; a detached
 * one is looked up in the detached list, where a tree's top comes first in its group. The
 * connection and first-child answers build on the parent, top and next-entry lookups.
 */
#include "dom/korvel_topology.h"

#include "dom/korvel_edit_internal.h"
#include "dom/node.h"

namespace mdom {

int32_t KorvelTopology::recordIndex(const Node& node) {
  return korvelIsRecord(node.handle()) ? korvelIndex(node.handle()) : -1;
}

int32_t KorvelTopology::ownerRecord(uintptr_t handle) const {
  if (korvelIsRecord(handle)) return korvelIndex(handle);
  if (korvelIsAttribute(handle)) return m_store.attributeOwner(korvelAttributeRef(handle));
  return -1;
}

int32_t KorvelTopology::liveParent(int32_t index) const {
  const KorvelRecord& record = m_store.record(index);
  if (record.orderPosition >= 0 || record.parent < 0) return record.parent;
  // Entries start one cell after the group's own cell, so offset 1 is the top, whose stored parent
  // must not be followed.
  KorvelGroupPlace place = KorvelDetachedList(m_store).find(index);
  return place.offset == 1 ? -1 : record.parent;
}

// A detached tree is one group whose first entry is its top: one search
// instead of one per level.
int32_t KorvelTopology::detachedTop(int32_t index) const {
  if (m_store.record(index).orderPosition >= 0) return -1;
  KorvelGroupPlace place = KorvelDetachedList(m_store).find(index);
  if (place.cell < 0) return -1;
  return m_store.detached[static_cast<size_t>(place.cell + 1)];
}

bool KorvelTopology::isConnected(int32_t index) const {
  if (m_store.record(index).orderPosition >= 0) return true;
  int32_t groupTop = detachedTop(index);
  if (groupTop >= 0) return m_store.record(groupTop).typeWord == kKorvelSubtreeRoot;
  // In neither document order nor a group: climb the live parents and judge by the top reached.
  int32_t top = index;
  for (int32_t up = liveParent(top); up >= 0; up = liveParent(top)) top = up;
  return m_store.record(top).typeWord == kKorvelSubtreeRoot;
}

int32_t KorvelTopology::nextEntry(int32_t index) const {
  const KorvelRecord& record = m_store.record(index);
  if (record.orderPosition >= 0) {
    // Not bounds-checked, so the order must hold an entry after the last record's.
    return m_store.order[static_cast<size_t>(record.orderPosition) + 1];
  }
  // Detached: the entry after it in its group of the detached-run list.
  KorvelDetachedList groups(m_store);
  KorvelGroupPlace place = groups.find(index);
  return place.cell < 0 ? -1 : groups.nextInGroup(place);
}

int32_t KorvelTopology::firstChild(int32_t index) const {
  int32_t candidate = nextEntry(index);
  if (candidate <= 0 || candidate >= m_store.nodeCount()) return -1;
  // A first child directly follows its parent: if 8 follows 5, it is 5's child when its parent is
  // 5; otherwise 5 has none.
  return m_store.record(candidate).parent == index ? candidate : -1;
}

}  // namespace mdom
