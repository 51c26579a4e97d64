#pragma once

#include <cstddef>
#include <cstring>

#include "runtime/transient_heap.h"

namespace quorrin {

// A vector of pointers whose storage comes from a transient heap and is never
// freed one vector at a time: the heap's mark gives it back.
class TransientVector {
 public:
  explicit TransientVector(TransientHeap& heap) : m_heap(&heap) {}

  [[nodiscard]] size_t size() const { return static_cast<size_t>(m_end - m_begin); }
  [[nodiscard]] void* const* begin() const { return m_begin; }
  [[nodiscard]] void* const* end() const { return m_end; }
  [[nodiscard]] void* operator[](size_t i) const { return m_begin[i]; }

  // Takes storage for `n` pointers from the heap and moves the elements
  // there; raises what the heap raises.
  void reserve(size_t n) {
    size_t count = size();
    if (n < count) n = count;
    auto** storage = static_cast<void**>(m_heap->alloc(n * sizeof(void*)));
    if (count != 0) std::memcpy(storage, m_begin, count * sizeof(void*));
    m_begin = storage;
    m_end = storage + count;
    m_limit = storage + n;
  }
  // Appends, growing by the current count + 11 when full.
  void push(void* element) {
    if (m_end == m_limit) reserve(size() + 11);
    *m_end++ = element;
  }

 private:
  TransientHeap* m_heap;
  void** m_begin = nullptr;
  void** m_end = nullptr;
  void** m_limit = nullptr;
};

}  // namespace quorrin
