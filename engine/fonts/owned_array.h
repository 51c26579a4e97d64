#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>

#include "runtime/counted.h"
#include "runtime/error_record.h"

namespace quorrin::fonts {

// An array of plain records in a block of a context's MemoryContext, owned by
// one font program (and freed with it, also when its construction fails).
template <typename T>
class OwnedArray {
  static_assert(std::is_trivially_copyable_v<T>, "owned arrays hold plain records");

 public:
  OwnedArray() = default;
  OwnedArray(const OwnedArray&) = delete;
  OwnedArray& operator=(const OwnedArray&) = delete;
  ~OwnedArray() { reset(); }

  // Replaces the array with `count` value-initialised records. Raises runtime
  // code 0 when memory runs out, code 2 when the byte size overflows.
  void allocate(AppContext& context, size_t count) {
    if (count > SIZE_MAX / sizeof(T) - 1) raiseMalformedData();
    T* fresh = static_cast<T*>(allocOrRaise(context, (count == 0 ? 1 : count) * sizeof(T)));
    for (size_t i = 0; i < count; ++i) fresh[i] = T{};
    reset();
    m_context = &context;
    m_items = fresh;
    m_count = count;
  }
  // Keeps the first `count` records (count at most the current count).
  void shrink(size_t count) {
    if (count < m_count) m_count = count;
  }
  void reset() {
    if (m_items != nullptr) freeBlock(*m_context, m_items);
    m_items = nullptr;
    m_count = 0;
  }

  [[nodiscard]] T* data() const { return m_items; }
  [[nodiscard]] size_t size() const { return m_count; }
  [[nodiscard]] bool empty() const { return m_count == 0; }
  [[nodiscard]] size_t bytes() const { return m_count * sizeof(T); }
  T& operator[](size_t i) const { return m_items[i]; }

 private:
  AppContext* m_context = nullptr;
  T* m_items = nullptr;
  size_t m_count = 0;
};

}  // namespace quorrin::fonts
