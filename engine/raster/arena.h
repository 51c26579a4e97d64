#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "runtime/app_context.h"
#include "runtime/transient_heap.h"
#include "runtime/unwindable.h"

namespace quorrin::imaging {

// Raises {"quorrin_runtime", 2}: an element count or chunk size whose byte
// size does not fit 32 bits, or an index past the written elements.
[[noreturn]] void raiseCountOverflow();
// Raises {"quorrin_runtime", 1}: a raster size that does not fit 32 bits.
[[noreturn]] void raiseRasterOverflow();

// a * b, raising runtime code `code` when the product passes `limit`.
// Sizes that come from outside go through these, computed in 64 bits.
[[nodiscard]] uint32_t checkedProduct(uint64_t a, uint64_t b, uint64_t limit, int32_t code);
// Bytes for `count` elements of `size` bytes; raises code 2 past 32 bits.
[[nodiscard]] inline uint32_t elementBytes(uint64_t count, uint64_t size) {
  return checkedProduct(count, size, 0xffffffffu, 2);
}

// A contiguous growable array of plain records in the transient heap of the
// running core thread. Growing takes a new block and copies the elements; the
// old block stays behind until the heap mark open at creation is restored.
// Nothing is ever freed by the vector itself.
template <typename T>
class ArenaVector {
  static_assert(std::is_trivially_copyable_v<T>, "arena elements are plain records");

 public:
  explicit ArenaVector(TransientHeap& heap) : m_heap(&heap) {}

  [[nodiscard]] size_t size() const { return static_cast<size_t>(m_end - m_begin); }
  [[nodiscard]] size_t capacity() const { return static_cast<size_t>(m_limit - m_begin); }
  [[nodiscard]] bool empty() const { return m_end == m_begin; }
  [[nodiscard]] T* begin() const { return m_begin; }
  [[nodiscard]] T* end() const { return m_end; }
  [[nodiscard]] T& operator[](size_t i) const { return m_begin[i]; }
  [[nodiscard]] T& back() const { return m_end[-1]; }
  [[nodiscard]] TransientHeap& heap() const { return *m_heap; }

  // Makes room for at least `n` elements, keeping the order. Raises code 2
  // when the byte size does not fit 32 bits, or the heap's errors.
  void reserve(size_t n) {
    if (n <= capacity()) return;
    size_t count = size();
    T* block = static_cast<T*>(m_heap->alloc(elementBytes(n, sizeof(T))));
    if (count != 0) std::memcpy(block, m_begin, count * sizeof(T));
    m_begin = block;
    m_end = block + count;
    m_limit = block + n;
  }

  // Appends `value`; a full vector grows to its count + 11 elements (linear
  // growth: a caller that knows its size reserves first). Returns the index.
  size_t append(const T& value) {
    if (m_end == m_limit) reserve(size() + 11);
    *m_end++ = value;
    return size() - 1;
  }

  // Appends `value`, doubling the room when full: for lists whose length is
  // not known in advance.
  size_t push(const T& value) {
    if (m_end == m_limit) reserve(capacity() < 8 ? 8 : capacity() * 2);
    *m_end++ = value;
    return size() - 1;
  }

  void clear() { m_end = m_begin; }
  // Takes the elements written in place past the end, up to `end` (within
  // the room), into the vector.
  void extendTo(T* end) { m_end = end; }
  // Keeps the first `n` elements.
  void truncate(size_t n) {
    if (n < size()) m_end = m_begin + n;
  }

 private:
  TransientHeap* m_heap;
  T* m_begin = nullptr;
  T* m_end = nullptr;
  T* m_limit = nullptr;
};

// A list of plain records in chunks of a fixed element count, linked both
// ways. Elements never move once written, so their addresses stay valid while
// the list grows. The chunk for the next element always exists before the
// cursor moves onto it: a list of chunk size 10 holding 10 elements already has
// a second, empty chunk.
template <typename T>
class ChunkedList {
  static_assert(std::is_trivially_copyable_v<T>, "list elements are plain records");

 public:
  struct Chunk {
    Chunk* previous;
    Chunk* next;
    T* begin;
    T* end;
  };

  // A position in the list: an element slot and the chunk that holds it.
  struct Cursor {
    T* slot;
    Chunk* chunk;

    [[nodiscard]] T& operator*() const { return *slot; }
    [[nodiscard]] T* operator->() const { return slot; }
    // Steps to the next element: constant time, for walks in order. The
    // chunk after a full one always exists, so the step past the last
    // element lands on the list's cursor.
    Cursor& operator++() {
      if (++slot == chunk->end) *this = Cursor{chunk->next->begin, chunk->next};
      return *this;
    }

    // The element `n` places further (backwards for a negative n); the walk
    // crosses chunks as needed. The caller keeps it within the list.
    [[nodiscard]] Cursor advanced(ptrdiff_t n) const {
      Cursor c = *this;
      while (n > 0) {
        ptrdiff_t room = c.chunk->end - c.slot;
        if (n < room) return Cursor{c.slot + n, c.chunk};
        n -= room;
        c.chunk = c.chunk->next;
        c.slot = c.chunk->begin;
      }
      while (n < 0) {
        ptrdiff_t before = c.slot - c.chunk->begin;
        if (-n <= before) return Cursor{c.slot + n, c.chunk};
        n += before + 1;
        c.chunk = c.chunk->previous;
        c.slot = c.chunk->end - 1;
      }
      return c;
    }
  };

  // Binds the list to `heap` and appends its first chunk. Raises code 2 when
  // `chunkSize` is 0 or a chunk of that many elements does not fit 32 bits.
  ChunkedList(TransientHeap& heap, uint32_t chunkSize) : m_heap(&heap), m_chunkSize(chunkSize) {
    if (chunkSize == 0) raiseCountOverflow();
    appendChunk();
    m_cursor = Cursor{m_first->begin, m_first};
  }

  [[nodiscard]] int32_t count() const { return m_count; }
  [[nodiscard]] uint32_t chunkSize() const { return m_chunkSize; }
  [[nodiscard]] Chunk* firstChunk() const { return m_first; }
  // Where the next element goes.
  [[nodiscard]] const Cursor& cursor() const { return m_cursor; }
  [[nodiscard]] Cursor front() const { return Cursor{m_first->begin, m_first}; }

  // Stores `value` at the cursor and returns its address.
  T* push(const T& value) {
    Chunk* chunk = m_cursor.chunk;
    if (m_cursor.slot + 1 == chunk->end && chunk->next == nullptr) appendChunk();
    T* slot = m_cursor.slot;
    *slot = value;
    ++m_count;
    if (++m_cursor.slot == chunk->end) m_cursor = Cursor{chunk->next->begin, chunk->next};
    return slot;
  }

  // Element `i`; raises code 2 when i is negative or not below the count.
  // It walks the chunks from the first: a walk over many elements steps a
  // cursor instead (cursorAt, then ++).
  [[nodiscard]] T& at(int64_t i) const {
    if (i < 0 || i >= m_count) raiseCountOverflow();
    Chunk* chunk = m_first;
    for (;;) {
      int64_t room = chunk->end - chunk->begin;
      if (i < room) return chunk->begin[i];
      i -= room;
      chunk = chunk->next;
    }
  }

  // The position of element `i` (0 <= i <= count; at the count, the
  // list's cursor); raises code 2 outside that range.
  [[nodiscard]] Cursor cursorAt(int64_t i) const {
    if (i < 0 || i > m_count) raiseCountOverflow();
    return front().advanced(static_cast<ptrdiff_t>(i));
  }

  // Calls f(element&) for every element in insertion order.
  template <typename F>
  void forEach(F&& f) const {
    int32_t left = m_count;
    for (Chunk* chunk = m_first; left > 0; chunk = chunk->next) {
      for (T* p = chunk->begin; p != chunk->end && left > 0; ++p, --left) f(*p);
    }
  }

  // Adds one chunk after the cursor's chunk; the cursor does not move.
  void appendChunk() {
    uint32_t bytes = elementBytes(m_chunkSize, sizeof(T));
    auto* chunk = static_cast<Chunk*>(m_heap->alloc(sizeof(Chunk)));
    T* storage = static_cast<T*>(m_heap->alloc(bytes));
    *chunk = Chunk{m_cursor.chunk, nullptr, storage, storage + m_chunkSize};
    if (m_first == nullptr) {
      m_first = chunk;
    } else {
      m_cursor.chunk->next = chunk;
    }
  }

 private:
  TransientHeap* m_heap;
  uint32_t m_chunkSize;
  Chunk* m_first = nullptr;
  Cursor m_cursor{nullptr, nullptr};
  int32_t m_count = 0;
};

}  // namespace quorrin::imaging
