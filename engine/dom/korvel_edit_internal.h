#pragma once

// Shared by the Korvel files that edit or walk detached trees: the
// detached-run list of a store as groups [n, i1 .. in, -1] (one group per
// detached tree, entries in document order, depths relative to the first
// entry; the list ends at a count below 1 or at its length, and the cell at
// the length holds -1).

#include <cstdint>
#include <vector>

#include "dom/korvel_store.h"

namespace mdom {

class KorvelDetachedList {
 public:
  explicit KorvelDetachedList(KorvelStore& store) : m_store(store) {}

  // The place of the first entry, in list order, for which test(entry) is
  // true; cell -1 when there is none.
  template <typename Test>
  KorvelGroupPlace findIf(Test&& test) const {
    for (int32_t cell = 0; cell < m_store.detachedLength;) {
      int32_t n = cellAt(cell);
      if (n < 1) break;
      for (int32_t i = 1; i <= n; ++i) {
        if (test(cellAt(cell + i))) return KorvelGroupPlace{cell, i};
      }
      cell += n + 2;
    }
    return KorvelGroupPlace{};
  }
  // The place of index: from the places already indexed, else by indexing
  // the groups not yet seen until it turns up.
  KorvelGroupPlace find(int32_t index) const;
  // The entry at a place found in the list.
  int32_t entryAt(const KorvelGroupPlace& place) const { return cellAt(place.cell + place.offset); }
  // The entry after place in its group, or -1 at the group's end.
  int32_t nextInGroup(const KorvelGroupPlace& place) const {
    return place.offset < cellAt(place.cell) ? cellAt(place.cell + place.offset + 1) : -1;
  }
  // Appends a group of the entries.
  void appendGroup(const int32_t* entries, int32_t count);
  // The entry at place and the entries of its subtree that follow it.
  std::vector<int32_t> subtreeOf(const KorvelGroupPlace& place) const;
  // Moves the subtree at place (not a group's top) into a new group at the
  // end, its depths rebased to the moved top.
  void splitOff(const KorvelGroupPlace& place);
  // Removes the group whose top is index and returns its entries.
  std::vector<int32_t> takeGroup(int32_t index);
  // Inserts entries into parent's group: before before (an entry of that
  // group) or after parent's subtree when before is -1.
  void insertAfterSubtree(int32_t parent, int32_t before, const std::vector<int32_t>& entries);
  // Moves the last group, whose top is child, to the end of the group at
  // groupCell when that group comes right before it: the number of entries
  // moved, 0 (nothing changed) otherwise. Depths and links are the caller's.
  int32_t absorbLastGroup(int32_t groupCell, int32_t child);

 private:
  int32_t cellAt(int32_t cell) const { return m_store.detached[static_cast<size_t>(cell)]; }
  // Both report the change from the group at groupCell.
  void eraseCells(int32_t groupCell, int32_t from, int32_t count);
  void insertCells(int32_t groupCell, int32_t at, const int32_t* values, int32_t count);
  void setGroupCount(int32_t groupCell, int32_t count);

  KorvelStore& m_store;
};

}  // namespace mdom
