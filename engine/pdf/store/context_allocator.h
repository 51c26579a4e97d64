#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "base/checked_size.h"
#include "runtime/counted.h"
#include "runtime/error_record.h"

namespace quorrin::pdf::store {

// A standard allocator whose blocks come from a context's MemoryContext, for
// containers kept beside the cached objects (indexes read from them): what
// they hold counts in the bytes in use that the memory limits compare, and
// an allocation past the soft limit purges the context's caches first.
// allocate raises runtime code 0 when memory runs out, code 6 when the size
// passes 32 bits. The context must outlive every container using it.
template <typename T>
class ContextAllocator {
 public:
  using value_type = T;
  // A container moved or assigned keeps freeing through the context that
  // allocated its blocks.
  using propagate_on_container_copy_assignment = std::true_type;
  using propagate_on_container_move_assignment = std::true_type;
  using propagate_on_container_swap = std::true_type;

  explicit ContextAllocator(AppContext& context) : m_context(&context) {}
  template <typename U>
  ContextAllocator(const ContextAllocator<U>& other) : m_context(&other.context()) {}

  [[nodiscard]] T* allocate(size_t n) {
    uint64_t bytes;
    if (!productWithin(n, sizeof(T), UINT32_MAX, &bytes)) raiseSizeOverflow();
    return static_cast<T*>(allocOrRaise(*m_context, static_cast<size_t>(bytes)));
  }
  void deallocate(T* block, size_t) { freeBlock(*m_context, block); }

  [[nodiscard]] AppContext& context() const { return *m_context; }

 private:
  AppContext* m_context;
};

// Allocators of one context free each other's blocks.
template <typename T, typename U>
bool operator==(const ContextAllocator<T>& a, const ContextAllocator<U>& b) {
  return &a.context() == &b.context();
}
template <typename T, typename U>
bool operator!=(const ContextAllocator<T>& a, const ContextAllocator<U>& b) {
  return !(a == b);
}

}  // namespace quorrin::pdf::store
