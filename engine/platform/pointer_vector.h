#pragma once

#include <cstdint>

namespace dp {

// A small growable array of object pointers that it does not own. The
// capacity starts at 2 and doubles; the array never shrinks.
class PointerVector {
 public:
  PointerVector() = default;
  ~PointerVector();
  PointerVector(const PointerVector&) = delete;
  PointerVector& operator=(const PointerVector&) = delete;

  [[nodiscard]] int32_t count() const { return m_count; }
  [[nodiscard]] int32_t capacity() const { return m_capacity; }
  // The pointer at an index, or null when the index is not below the count
  // (compared unsigned, so negative indexes answer null).
  [[nodiscard]] void* at(int32_t index) const {
    return static_cast<uint32_t>(index) < static_cast<uint32_t>(m_count) ? m_items[index] : nullptr;
  }

  // Inserts at an index from 0 to count, moving the later pointers up.
  void insert(int32_t index, void* pointer);
  void append(void* pointer) { insert(m_count, pointer); }
  // Removes the first occurrence; false when the pointer is absent.
  bool remove(const void* pointer);
  // Removes the pointer at an index below the count.
  void removeAt(int32_t index);

 private:
  void** m_items = nullptr;
  int32_t m_count = 0;
  int32_t m_capacity = 0;
};

}  // namespace dp
