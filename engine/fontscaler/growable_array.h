#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "fontscaler/status.h"

namespace mtext::cts {

// A dynamic array of plain byte elements, grown through a client memory
// interface in steps of 10 elements. Failures are recorded in the status
// word; after a failed growth the array keeps its storage and count.
class GrowableArray {
 public:
  static constexpr uint32_t kGrowthStep = 10;

  void init(ClientMemory* memory, int32_t* status, uint32_t elementSize);
  // Returns the storage to the client memory; count and capacity 0.
  void release();
  void clear() { m_count = 0; }
  uint32_t count() const { return m_count; }
  uint32_t capacity() const { return m_capacity; }
  void* data() const { return m_data; }
  // The element's address; an index at or beyond the count records
  // 0x00822B02 and gives none.
  void* at(uint32_t index) const;
  bool push(const void* element) { return pushBytes(element, m_elementSize); }
  // push for an element of type T, whose size is the element size: the copy
  // is of a known size, for arrays filled in a hot loop.
  template <typename T>
  bool pushItem(const T& element) {
    assert(sizeof(T) == m_elementSize);
    return pushBytes(&element, sizeof(T));
  }
  void insert(uint32_t index, const void* element);
  void remove(uint32_t index);
  // Copies the last element out and removes it; false when empty.
  bool pop(void* element);
  void resize(uint32_t n);
  void reserve(uint32_t n);

  template <typename T>
  T* get(uint32_t index) const { return static_cast<T*>(at(index)); }
  template <typename T>
  T* items() const { return reinterpret_cast<T*>(m_data); }

 private:
  bool pushBytes(const void* element, size_t size) {
    if (m_count == m_capacity && !reallocate(m_count + m_step)) return false;
    std::memcpy(m_data + size_t(m_count) * size, element, size);
    ++m_count;
    return true;
  }
  bool reallocate(uint32_t elements);

  ClientMemory* m_memory = nullptr;
  int32_t* m_status = nullptr;
  uint32_t m_elementSize = 0;
  uint32_t m_capacity = 0;
  uint32_t m_step = kGrowthStep;
  uint32_t m_count = 0;
  unsigned char* m_data = nullptr;
};

}  // namespace mtext::cts
