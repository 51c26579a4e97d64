/*
 * Keeps the pointers in one contiguous block that insert grows on demand and removeAt closes up,
 * so their order is preserved.
 */
#include "platform/pointer_vector.h"

#include <cassert>
#include <cstdint>
#include <cstring>

#include "foundation/runtime.h"

namespace dp {

PointerVector::~PointerVector() { delete[] m_items; }

void PointerVector::insert(int32_t index, void* pointer) {
  assert(index >= 0 && index <= m_count);
  if (m_count == m_capacity) {
    // Capacities run 2, 4, 8 and so on; doubling 2^30 would give 2^31, which m_capacity cannot
    // hold, so the check comes before any member changes.
    size_t capacity =
        m_items == nullptr ? 2 : uft::checkedSizeMul(static_cast<size_t>(m_capacity), 2);
    if (capacity > INT32_MAX) uft::throwSizeOverflow();
    void** items = new void*[capacity];
    if (m_count > 0) std::memcpy(items, m_items, sizeof(void*) * m_count);
    delete[] m_items;
    m_items = items;
    m_capacity = static_cast<int32_t>(capacity);
  }
  // The ranges overlap, hence memmove: inserting at 1 of 3 moves two pointers, at the count none.
  std::memmove(m_items + index + 1, m_items + index, sizeof(void*) * (m_count - index));
  m_items[index] = pointer;
  ++m_count;
}

bool PointerVector::remove(const void* pointer) {
  for (int32_t i = 0; i < m_count; ++i) {
    if (m_items[i] == pointer) {
      removeAt(i);
      return true;
    }
  }
  return false;
}

void PointerVector::removeAt(int32_t index) {
  assert(index >= 0 && index < m_count);
  std::memmove(m_items + index, m_items + index + 1, sizeof(void*) * (m_count - index - 1));
  --m_count;
}

}  // namespace dp
