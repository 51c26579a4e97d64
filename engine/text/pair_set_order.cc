#include "text/pair_set_order.h"

namespace mtext::cts {

size_t PairSetOrder::slotOf(uint64_t key) const {
  const size_t mask = m_slots.size() - 1;
  for (size_t slot = size_t((key * 0x9E3779B97F4A7C15ull) >> 32) & mask;; slot = (slot + 1) & mask) {
    if (m_slots[slot] == 0 || m_slots[slot] >> 1 == key) return slot;
  }
}

void PairSetOrder::grow() {
  std::vector<uint64_t> old(m_slots.empty() ? 64 : m_slots.size() * 2, 0);
  old.swap(m_slots);
  for (const uint64_t entry : old) {
    if (entry != 0) m_slots[slotOf(entry >> 1)] = entry;
  }
}

bool PairSetOrder::isSorted(LayoutTable* table, int32_t* status, uint32_t pairSet, uint32_t count,
                            uint32_t recordSize) {
  // A record size fits 16 bits (a glyph and two value records of at most
  // eight fields), a PairSet offset 32: the key fits the 63 bits a slot has.
  const uint64_t key = uint64_t(pairSet) << 16 | (recordSize & 0xFFFF);
  // Kept at most half full, so that every probe ends soon at an empty slot.
  if (2 * (m_used + 1) > m_slots.size()) grow();
  const size_t slot = slotOf(key);
  if (m_slots[slot] != 0) return (m_slots[slot] & 1) != 0;
  bool sorted = true;
  uint32_t previous = 0;
  for (uint32_t k = 0; k < count && sorted; ++k) {
    const uint32_t glyph = table->readU16(status, pairSet + 2 + k * recordSize);
    sorted = glyph >= previous;
    previous = glyph;
  }
  m_slots[slot] = key << 1 | (sorted ? 1 : 0);
  ++m_used;
  return sorted;
}

}  // namespace mtext::cts
