#pragma once

#include <cstddef>

#include "runtime/jp2k_memory.h"

namespace quorrin {
class AppContext;
}

namespace quorrin::jbig2 {

// The memory of JBIG2 decodes: every block the decoder allocates is accounted
// by the context's MemoryContext and kept on the scope's list, so that closing
// the scope frees whatever a failed decode left. Building a scope makes it the
// current one; destroying it frees its remaining blocks and makes the previous
// scope current again. Scopes nest strictly and belong to one thread.
class JBIG2AllocationScope {
 public:
  explicit JBIG2AllocationScope(AppContext& context);
  JBIG2AllocationScope(const JBIG2AllocationScope&) = delete;
  JBIG2AllocationScope& operator=(const JBIG2AllocationScope&) = delete;
  ~JBIG2AllocationScope();

  [[nodiscard]] AppContext& context() { return m_context; }
  [[nodiscard]] BlockList& blocks() { return m_blocks; }
  [[nodiscard]] bool empty() const { return m_blocks.empty(); }

  // The current scope, or null.
  [[nodiscard]] static JBIG2AllocationScope* current();

 private:
  AppContext& m_context;
  BlockList m_blocks;
  JBIG2AllocationScope* m_previous;
};

// The decoder's allocation routines, all on the current scope (raising runtime
// code 5 when there is none). JBIG2Alloc raises runtime code 6 when the size
// with the block header overflows and code 0 when memory cannot be had after
// the context's purge-and-retry rounds. JBIG2AllocArray answers null when
// count x size overflows and zero-fills the block. JBIG2Free ignores null.
[[nodiscard]] void* JBIG2Alloc(size_t size);
[[nodiscard]] void* JBIG2AllocArray(size_t count, size_t size);
void JBIG2Free(void* block);

// Owns one array of T from the current scope (T trivially copyable).
template <typename T>
class JBIG2Array {
 public:
  JBIG2Array() = default;
  // `count` zero-filled elements; raises like JBIG2Alloc, and code 6 when the
  // byte count overflows.
  explicit JBIG2Array(size_t count);
  JBIG2Array(const JBIG2Array&) = delete;
  JBIG2Array& operator=(const JBIG2Array&) = delete;
  JBIG2Array(JBIG2Array&& other) noexcept : m_data(other.m_data), m_count(other.m_count) {
    other.m_data = nullptr;
    other.m_count = 0;
  }
  JBIG2Array& operator=(JBIG2Array&& other) noexcept {
    if (this != &other) {
      reset();
      m_data = other.m_data;
      m_count = other.m_count;
      other.m_data = nullptr;
      other.m_count = 0;
    }
    return *this;
  }
  ~JBIG2Array() { reset(); }

  void reset() {
    JBIG2Free(m_data);
    m_data = nullptr;
    m_count = 0;
  }
  [[nodiscard]] T* data() { return m_data; }
  [[nodiscard]] const T* data() const { return m_data; }
  [[nodiscard]] size_t size() const { return m_count; }
  T& operator[](size_t i) { return m_data[i]; }
  const T& operator[](size_t i) const { return m_data[i]; }

 private:
  T* m_data = nullptr;
  size_t m_count = 0;
};

[[noreturn]] void JBIG2RaiseSizeOverflow();

template <typename T>
JBIG2Array<T>::JBIG2Array(size_t count) {
  void* block = JBIG2AllocArray(count == 0 ? 1 : count, sizeof(T));
  if (block == nullptr) JBIG2RaiseSizeOverflow();
  m_data = static_cast<T*>(block);
  m_count = count;
}

}  // namespace quorrin::jbig2
