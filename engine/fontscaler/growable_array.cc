/*
 * Stores elements as raw bytes of a size fixed at run time, so they must be plain data that memcpy
 * and memmove may shift. init has to run before the other methods, since it sets the allocator,
 * status word and element size they work from. Growth goes through reallocate, which may move the
 * storage, so element pointers hold only until the next call that grows the array.
 */
#include "fontscaler/growable_array.h"

#include <cstring>

namespace mtext::cts {

void GrowableArray::init(ClientMemory* memory, int32_t* status, uint32_t elementSize) {
  m_memory = memory;
  m_status = status;
  m_elementSize = elementSize;
  m_capacity = 0;
  m_step = kGrowthStep;
  m_count = 0;
  m_data = nullptr;
}

void GrowableArray::release() {
  if (m_data != nullptr) m_memory->free(m_memory, m_data);
  m_data = nullptr;
  m_count = 0;
  m_capacity = 0;
}

bool GrowableArray::reallocate(uint32_t elements) {
  uint64_t bytes = uint64_t(elements) * m_elementSize;
  // A size above half the address range takes the failure path without reaching the allocator.
  void* grown = bytes > SIZE_MAX / 2 ? nullptr : m_memory->realloc(m_memory, m_data, static_cast<size_t>(bytes));
  if (grown == nullptr) {
    setError(m_status, kStatusArrayNoMemory);
    return false;
  }
  m_data = static_cast<unsigned char*>(grown);
  m_capacity = elements;
  return true;
}

void* GrowableArray::at(uint32_t index) const {
  if (index >= m_count) {
    setError(m_status, kStatusArrayIndex);
    return nullptr;
  }
  return m_data + size_t(index) * m_elementSize;
}

// index == count appends. The element must not lie inside this array, because growing and shifting
// both disturb its bytes.
void GrowableArray::insert(uint32_t index, const void* element) {
  if (index > m_count) {
    setError(m_status, kStatusArrayInsertIndex);
    return;
  }
  if (m_count == m_capacity && !reallocate(m_count + m_step)) return;
  unsigned char* slot = m_data + size_t(index) * m_elementSize;
  std::memmove(slot + m_elementSize, slot, size_t(m_count - index) * m_elementSize);
  std::memcpy(slot, element, m_elementSize);
  ++m_count;
}

void GrowableArray::remove(uint32_t index) {
  if (index >= m_count) {
    setError(m_status, kStatusArrayRemoveIndex);
    return;
  }
  unsigned char* slot = m_data + size_t(index) * m_elementSize;
  std::memmove(slot, slot + m_elementSize, size_t(m_count - index - 1) * m_elementSize);
  --m_count;
}

bool GrowableArray::pop(void* element) {
  if (m_count == 0) return false;
  --m_count;
  std::memcpy(element, m_data + size_t(m_count) * m_elementSize, m_elementSize);
  return true;
}

// Added elements are left uninitialised, and capacity never shrinks here.
void GrowableArray::resize(uint32_t n) {
  if (m_capacity < n && !reallocate(n)) return;
  m_count = n;
}

// Reallocates even when capacity suffices, so it can also shrink; n below the count drops the tail
// and records an error.
void GrowableArray::reserve(uint32_t n) {
  if (!reallocate(n)) return;
  if (n < m_count) {
    setError(m_status, kStatusArrayReserveBelowCount);
    m_count = n;
  }
}

}  // namespace mtext::cts
