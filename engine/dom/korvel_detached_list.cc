#include "dom/korvel_edit_internal.h"

namespace mdom {

void KorvelDetachedList::eraseCells(int32_t from, int32_t count) {
  auto begin = m_store.detached.begin() + from;
  m_store.detached.erase(begin, begin + count);
  m_store.detachedLength -= count;
  m_store.detached[static_cast<size_t>(m_store.detachedLength)] = -1;
}

void KorvelDetachedList::insertCells(int32_t at, const int32_t* values, int32_t count) {
  m_store.detached.insert(m_store.detached.begin() + at, values, values + count);
  m_store.detachedLength += count;
}

void KorvelDetachedList::appendGroup(const int32_t* entries, int32_t count) {
  // Groups follow the last one, wherever an earlier walk would stop.
  int32_t end = 0;
  while (end < m_store.detachedLength && cellAt(end) >= 1) end += cellAt(end) + 2;
  if (end < m_store.detachedLength) eraseCells(end, m_store.detachedLength - end);
  m_store.appendDetachedCell(count);
  for (int32_t i = 0; i < count; ++i) m_store.appendDetachedCell(entries[i]);
  m_store.appendDetachedCell(-1);
}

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

void KorvelDetachedList::splitOff(const KorvelGroupPlace& place) {
  std::vector<int32_t> entries = subtreeOf(place);
  int32_t count = static_cast<int32_t>(entries.size());
  int32_t base = m_store.record(entries.front()).depth;
  for (int32_t entry : entries) {
    KorvelRecord& record = m_store.record(entry);
    record.depth = static_cast<int16_t>(record.depth - base);
  }
  m_store.detached[static_cast<size_t>(place.cell)] -= count;
  eraseCells(place.cell + place.offset, count);
  appendGroup(entries.data(), count);
}

std::vector<int32_t> KorvelDetachedList::takeGroup(int32_t index) {
  KorvelGroupPlace place = find(index);
  std::vector<int32_t> entries;
  if (place.cell < 0 || place.offset != 1) return entries;
  int32_t n = cellAt(place.cell);
  for (int32_t i = 1; i <= n; ++i) entries.push_back(cellAt(place.cell + i));
  eraseCells(place.cell, n + 2);
  return entries;
}

void KorvelDetachedList::insertAfterSubtree(int32_t parent, int32_t before,
                                            const std::vector<int32_t>& entries) {
  KorvelGroupPlace place = find(parent);
  if (place.cell < 0) return;
  int32_t at;
  if (before >= 0) {
    at = place.cell + find(before).offset;
  } else {
    at = place.cell + place.offset + static_cast<int32_t>(subtreeOf(place).size());
  }
  insertCells(at, entries.data(), static_cast<int32_t>(entries.size()));
  m_store.detached[static_cast<size_t>(place.cell)] += static_cast<int32_t>(entries.size());
}

}  // namespace mdom
