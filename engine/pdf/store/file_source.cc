/*
 * Keeps each range as a map entry from start to end, merging on insertion.
 */
#include "pdf/store/file_source.h"

#include <algorithm>
#include <iterator>

namespace quorrin::pdf::store {

void ByteRangeSet::add(int64_t start, int64_t end) {
  if (end <= start) return;
  auto it = m_ranges.upper_bound(start);
  if (it != m_ranges.begin()) {
    auto before = std::prev(it);
    // Only the nearest range starting at or before `start` can reach it: [5, 12) joins [0, 5) into
    // [0, 12).
    if (before->second >= start) {
      start = before->first;
      end = std::max(end, before->second);
      it = m_ranges.erase(before);
    }
  }
  while (it != m_ranges.end() && it->first <= end) {
    end = std::max(end, it->second);
    it = m_ranges.erase(it);
  }
  m_ranges.emplace(start, end);
}

}  // namespace quorrin::pdf::store
