#pragma once

#include <cstddef>
#include <new>
#include <utility>

#include "runtime/app_context.h"
#include "runtime/counted.h"
#include "runtime/transient_heap.h"
#include "runtime/unwindable.h"

namespace quorrin::imaging {

// A counted reference that is also a clean-up record: the runtime's RCPtr.
template <typename T>
using SharedRef = RCPtr<T>;

// `n` bytes from `heap` (rounded up to 8) plus a clean-up marker on the
// thread's allocation-record stack. The caller builds its object there and then
// calls handOffTracked: everything the construction linked on the clean-up
// chain then runs when the heap's current mark is restored. When the
// construction raises, unwinding drops the marker and frees nothing (the bytes
// go with the heap's mark). Raises the heap's errors, or runtime code 1 when
// the allocation records are all in use.
[[nodiscard]] void* allocTracked(TransientHeap& heap, size_t n);

// Moves every record linked since the newest allocTracked marker (the marker
// included) to the pending list of the heap's current mark, and drops the
// marker.
void handOffTracked(TransientHeap& heap);

namespace detail {

// Runs an object's destructor when the mark it was handed to is restored.
template <typename T>
class DestroyRecord final : public Unwindable {
 public:
  explicit DestroyRecord(T* object) : m_object(object) {}
  void unwind() override {
    T* object = std::exchange(m_object, nullptr);
    unlink();
    if (object != nullptr) object->~T();
  }

 private:
  T* m_object;
};

}  // namespace detail

// A T built in `heap` whose destructor runs when the heap's current mark is
// restored (or the heap goes), after the hand-over of its clean-up records.
// When T's constructor raises, the marker is dropped and the error passes on.
template <typename T, typename... Args>
[[nodiscard]] T* newTracked(TransientHeap& heap, Args&&... args) {
  using Record = detail::DestroyRecord<T>;
  static_assert(alignof(T) <= TransientHeap::kAlign, "the heap aligns to 8 bytes");
  constexpr size_t kRecordOffset = (sizeof(T) + alignof(Record) - 1) & ~(alignof(Record) - 1);
  void* place = allocTracked(heap, kRecordOffset + sizeof(Record));
  T* object;
  try {
    object = new (place) T(std::forward<Args>(args)...);
  } catch (...) {
    // The members built so far are gone; the marker is the newest record.
    if (Unwindable* marker = heap.context().threadContext().chain().newest()) marker->unwind();
    throw;
  }
  auto* record = new (static_cast<char*>(place) + kRecordOffset) Record(object);
  heap.context().threadContext().chain().push(*record);
  handOffTracked(heap);
  return object;
}

}  // namespace quorrin::imaging
