#include "text/pair_set_order.h"

namespace mtext::cts {

bool PairSetOrder::isSorted(LayoutTable* table, int32_t* status, uint32_t pairSet, uint32_t count,
                            uint32_t recordSize) {
  const uint64_t key = uint64_t(pairSet) << 32 | recordSize;
  auto found = m_sorted.find(key);
  if (found != m_sorted.end()) return found->second;
  bool sorted = true;
  uint32_t previous = 0;
  for (uint32_t k = 0; k < count && sorted; ++k) {
    const uint32_t glyph = table->readU16(status, pairSet + 2 + k * recordSize);
    sorted = glyph >= previous;
    previous = glyph;
  }
  m_sorted.emplace(key, sorted);
  return sorted;
}

}  // namespace mtext::cts
