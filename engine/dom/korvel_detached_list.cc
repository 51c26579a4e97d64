/*
 * Keeps records outside the document order as consecutive groups of cells: a count, that many
 * record indices in preorder, and a -1. The first entry is the group's top, and only the depths in
 * the records tell where a subtree ends. Lookups use an index of places that grows group by group
 * as searches need it. Erasing, inserting and recounting first report the affected group to the
 * store, while absorbing a group patches the index itself.
 */
#include <algorithm>

#include "dom/korvel_edit_internal.h"

namespace mdom {

// Gives the cell of the group's count and the entry's offset from it, or a negative cell when no
// group holds index. For cells 1, 7, -1, 2, 4, 9, -1, index 9 is at cell 3, offset 2.
KorvelGroupPlace KorvelDetachedList::find(int32_t index) const {
  std::vector<KorvelGroupPlace>& places = m_store.detachedPlaces;
  if (index >= 0 && static_cast<size_t>(index) < places.size()) {
    const KorvelGroupPlace& known = places[static_cast<size_t>(index)];
    if (known.cell >= 0) return known;
  }
  // Index the groups not seen yet, up to the one holding index.
  KorvelGroupPlace found;
  // A reference, so the progress stays in the store and the next search resumes here. A group is
  // always indexed whole, even once index is found in it.
  int32_t& cell = m_store.detachedIndexedEnd;
  while (found.cell < 0 && cell < m_store.detachedLength) {
    int32_t n = cellAt(cell);
    if (n < 1) break;
    for (int32_t i = 1; i <= n; ++i) {
      int32_t entry = cellAt(cell + i);
      if (entry < 0) continue;
      if (static_cast<size_t>(entry) >= places.size())
        places.resize(static_cast<size_t>(entry) + 1);
      places[static_cast<size_t>(entry)] = KorvelGroupPlace{cell, i};
      if (entry == index) found = KorvelGroupPlace{cell, i};
    }
    cell += n + 2;
  }
  return found;
}

void KorvelDetachedList::eraseCells(int32_t groupCell, int32_t from, int32_t count) {
  m_store.detachedChangedFrom(groupCell);
  auto begin = m_store.detached.begin() + from;
  m_store.detached.erase(begin, begin + count);
  m_store.detachedLength -= count;
  m_store.detached[static_cast<size_t>(m_store.detachedLength)] = -1;
}

void KorvelDetachedList::insertCells(int32_t groupCell, int32_t at, const int32_t* values,
                                     int32_t count) {
  m_store.detachedChangedFrom(groupCell);
  m_store.detached.insert(m_store.detached.begin() + at, values, values + count);
  m_store.detachedLength += count;
}

void KorvelDetachedList::setGroupCount(int32_t groupCell, int32_t count) {
  m_store.detachedChangedFrom(groupCell);
  m_store.detached[static_cast<size_t>(groupCell)] = count;
}

void KorvelDetachedList::appendGroup(const int32_t* entries, int32_t count) {
  // Groups follow the last one, wherever an earlier walk would stop. The
  // cells before the indexed end are whole groups.
  int32_t end = m_store.detachedIndexedEnd;
  while (end < m_store.detachedLength && cellAt(end) >= 1) end += cellAt(end) + 2;
  if (end < m_store.detachedLength) eraseCells(end, end, m_store.detachedLength - end);
  m_store.appendDetachedCell(count);
  for (int32_t i = 0; i < count; ++i) m_store.appendDetachedCell(entries[i]);
  m_store.appendDetachedCell(-1);
}

// The subtree runs until a depth no greater than its top's: with depths 0, 1, 2, 2, 1, the place
// at offset 2 yields three entries.
std::vector<int32_t> KorvelDetachedList::subtreeOf(const KorvelGroupPlace& place) const {
  std::vector<int32_t> entries;
  if (place.cell < 0) return entries;
  int32_t n = cellAt(place.cell);
  int32_t top = cellAt(place.cell + place.offset);
  int32_t depth = m_store.record(top).depth;
  entries.push_back(top);
  for (int32_t i = place.offset + 1; i <= n; ++i) {
    int32_t entry = cellAt(place.cell + i);
    if (m_store.record(entry).depth <= depth) break;
    entries.push_back(entry);
  }
  return entries;
}

// The place must be a found one, since the first entry's depth is the base. Depths 2, 3, 3 become
// 0, 1, 1 in the new group.
void KorvelDetachedList::splitOff(const KorvelGroupPlace& place) {
  ++m_store.detachGeneration;
  std::vector<int32_t> entries = subtreeOf(place);
  int32_t count = static_cast<int32_t>(entries.size());
  int32_t base = m_store.record(entries.front()).depth;
  for (int32_t entry : entries) {
    KorvelRecord& record = m_store.record(entry);
    record.depth = static_cast<int16_t>(record.depth - base);
  }
  setGroupCount(place.cell, cellAt(place.cell) - count);
  eraseCells(place.cell, place.cell + place.offset, count);
  appendGroup(entries.data(), count);
}

// Only a top can be taken: an index deeper in its group gives an empty result and leaves the list
// alone.
std::vector<int32_t> KorvelDetachedList::takeGroup(int32_t index) {
  KorvelGroupPlace place = find(index);
  std::vector<int32_t> entries;
  if (place.cell < 0 || place.offset != 1) return entries;
  int32_t n = cellAt(place.cell);
  for (int32_t i = 1; i <= n; ++i) entries.push_back(cellAt(place.cell + i));
  eraseCells(place.cell, place.cell, n + 2);
  return entries;
}

void KorvelDetachedList::insertAfterSubtree(int32_t parent, int32_t before,
                                            const std::vector<int32_t>& entries) {
  KorvelGroupPlace place = find(parent);
  if (place.cell < 0) return;
  int32_t at;
  if (before >= 0) {
    // The offset is applied to parent's group, so before must be in that same group.
    at = place.cell + find(before).offset;
  } else {
    at = place.cell + place.offset + static_cast<int32_t>(subtreeOf(place).size());
  }
  int32_t count = static_cast<int32_t>(entries.size());
  insertCells(place.cell, at, entries.data(), count);
  setGroupCount(place.cell, cellAt(place.cell) + count);
}

// With [2, 5, 6, -1][1, 9, -1] and child 9, last is 4 and k is 1, giving [3, 5, 6, 9, -1]. Returns
// the number of entries moved, or 0 with nothing changed unless child tops the final group,
// directly behind this one.
int32_t KorvelDetachedList::absorbLastGroup(int32_t groupCell, int32_t child) {
  int32_t n = cellAt(groupCell);
  int32_t last = groupCell + n + 2;  // the cell of the following group's count
  if (n < 1 || last >= m_store.detachedLength) return 0;
  int32_t k = cellAt(last);
  if (k < 1 || last + k + 2 != m_store.detachedLength || cellAt(last + 1) != child) return 0;
  // [n, .., -1][k, child .., -1] becomes [n + k, .., child .., -1]: nothing
  // moves but the last group's entries, two cells down, so the places found
  // stay true. The count still goes up: a group cell saved before is the
  // start of no group now.
  ++m_store.detachedGeneration;
  std::vector<int32_t>& cells = m_store.detached;
  std::copy(cells.begin() + last + 1, cells.begin() + last + 1 + k, cells.begin() + last - 1);
  cells[static_cast<size_t>(groupCell)] = n + k;
  m_store.detachedLength -= 2;
  cells[static_cast<size_t>(m_store.detachedLength - 1)] = -1;
  cells.resize(static_cast<size_t>(m_store.detachedLength) + 1);
  cells[static_cast<size_t>(m_store.detachedLength)] = -1;
  // A group the walk has not reached is left for find to index in its merged form. Otherwise the
  // indexed end must move, as the old one no longer falls on the end of the merged group.
  if (m_store.detachedIndexedEnd > groupCell) {
    m_store.detachedIndexedEnd = m_store.detachedLength;
    std::vector<KorvelGroupPlace>& places = m_store.detachedPlaces;
    for (int32_t i = n + 1; i <= n + k; ++i) {
      int32_t entry = cellAt(groupCell + i);
      if (static_cast<size_t>(entry) >= places.size()) places.resize(static_cast<size_t>(entry) + 1);
      places[static_cast<size_t>(entry)] = KorvelGroupPlace{groupCell, i};
    }
  }
  return k;
}

}  // namespace mdom
