#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "runtime/error_record.h"
#include "runtime/transient_heap.h"

namespace quorrin {

// Header of one block of a segmented stack; the elements follow it in the
// same transient-heap request.
struct SegmentedBlock {
  SegmentedBlock* previous;
  SegmentedBlock* next;
  char* begin;  // first element
  char* end;    // one past the last element
};

// A growable sequence of trivially copyable elements kept in fixed-size blocks
// of a transient heap. Elements never move once written, so their addresses
// stay valid while the sequence grows; the blocks go with the heap.
//
// Invariant once the first block exists: `top` is a free element strictly
// inside `topBlock`; before the last element of a block is handed out for
// writing, the following block exists.
template <typename T>
class SegmentedStack {
  static_assert(std::is_trivially_copyable_v<T>, "elements are copied as bytes");

 public:
  // A position in the stack: an element and the block holding it.
  struct Cursor {
    T* position;
    SegmentedBlock* block;

    // Moves by `n` elements across blocks. An advance that ends exactly at a
    // block's end rests at the start of the next block; a move back that ends
    // at a block's begin rests there. No bounds checks: callers stay within
    // the pushed elements or at the top.
    void advance(ptrdiff_t n) {
      if (n > 0) {
        ptrdiff_t left = reinterpret_cast<T*>(block->end) - position;
        while (n >= left && block->next != nullptr) {
          n -= left;
          block = block->next;
          position = reinterpret_cast<T*>(block->begin);
          left = reinterpret_cast<T*>(block->end) - position;
        }
        position += n;
      } else {
        ptrdiff_t before = position - reinterpret_cast<T*>(block->begin);
        while (-n > before) {
          n += before;
          block = block->previous;
          position = reinterpret_cast<T*>(block->end);
          before = position - reinterpret_cast<T*>(block->begin);
        }
        position += n;
      }
    }
  };

  // An empty stack whose blocks hold `elementsPerBlock` elements (at least 2)
  // from `heap`. No block is taken before the first push.
  SegmentedStack(TransientHeap& heap, uint32_t elementsPerBlock)
      : m_heap(&heap), m_elementsPerBlock(elementsPerBlock < 2 ? 2 : elementsPerBlock) {}

  [[nodiscard]] uint32_t count() const { return m_count; }
  [[nodiscard]] bool empty() const { return m_count == 0; }
  [[nodiscard]] TransientHeap& heap() const { return *m_heap; }

  // The free element at the top, which the caller fills before commitPush.
  // Raises runtime code 0 or 6 when a block cannot be had, code 2 when a
  // block's byte size would not be representable.
  [[nodiscard]] T* pushSlot() {
    if (m_first == nullptr) {
      grow();
    } else if (m_top + 1 == reinterpret_cast<T*>(m_topBlock->end) && m_topBlock->next == nullptr) {
      grow();
    }
    return m_top;
  }
  // Makes the element written at the top part of the stack.
  void commitPush() {
    ++m_top;
    ++m_count;
    if (m_top == reinterpret_cast<T*>(m_topBlock->end)) {
      m_topBlock = m_topBlock->next;
      m_top = reinterpret_cast<T*>(m_topBlock->begin);
    }
  }
  void push(const T& value) {
    *pushSlot() = value;
    commitPush();
  }

  // The element `depth` places below the newest (the newest for 0), reached
  // from the top; raises runtime code 2 when the stack holds no such element.
  [[nodiscard]] T& newest(uint32_t depth = 0) const {
    if (m_count <= depth) raiseMalformedData();
    Cursor cursor = top();
    cursor.advance(-1 - static_cast<ptrdiff_t>(depth));
    return *cursor.position;
  }
  // Removes the newest element; raises runtime code 2 when the stack is empty.
  void pop() {
    if (m_count == 0) raiseMalformedData();
    if (m_top == reinterpret_cast<T*>(m_topBlock->begin)) {
      m_topBlock = m_topBlock->previous;
      m_top = reinterpret_cast<T*>(m_topBlock->end);
    }
    --m_top;
    --m_count;
  }
  // Empties the stack; the blocks stay for reuse.
  void clear() {
    m_count = 0;
    m_topBlock = m_first;
    m_top = m_first != nullptr ? reinterpret_cast<T*>(m_first->begin) : nullptr;
  }

  // Element `n` counted from the bottom; raises runtime code 2 at or beyond
  // the top.
  [[nodiscard]] T& at(size_t n) const {
    if (n >= m_count) raiseMalformedData();
    SegmentedBlock* block = m_first;
    size_t inBlock = m_elementsPerBlock;
    while (n >= inBlock) {
      n -= inBlock;
      block = block->next;
    }
    return reinterpret_cast<T*>(block->begin)[n];
  }

  // Cursor on the bottom element (equal to top() when empty).
  [[nodiscard]] Cursor bottom() const {
    return m_first == nullptr ? Cursor{nullptr, nullptr}
                              : Cursor{reinterpret_cast<T*>(m_first->begin), m_first};
  }
  [[nodiscard]] Cursor top() const { return Cursor{m_top, m_topBlock}; }

  // Calls `visit(element)` for every element from the bottom up.
  template <typename Visit>
  void forEach(Visit visit) const {
    Cursor cursor = bottom();
    for (uint32_t i = 0; i < m_count; ++i) {
      visit(*cursor.position);
      cursor.advance(1);
    }
  }

 private:
  void grow() {
    if (uint64_t{m_elementsPerBlock} * sizeof(T) > 0x7fffffffu) raiseMalformedData();
    size_t header = (sizeof(SegmentedBlock) + alignof(T) - 1) & ~(alignof(T) - 1);
    auto* raw = static_cast<char*>(m_heap->alloc(header + size_t{m_elementsPerBlock} * sizeof(T)));
    auto* block = reinterpret_cast<SegmentedBlock*>(raw);
    block->previous = m_topBlock;
    block->next = nullptr;
    block->begin = raw + header;
    block->end = block->begin + size_t{m_elementsPerBlock} * sizeof(T);
    if (m_first == nullptr) {
      m_first = block;
      m_topBlock = block;
      m_top = reinterpret_cast<T*>(block->begin);
    } else {
      m_topBlock->next = block;
    }
  }

  TransientHeap* m_heap;
  uint32_t m_elementsPerBlock;
  SegmentedBlock* m_first = nullptr;
  T* m_top = nullptr;
  SegmentedBlock* m_topBlock = nullptr;
  uint32_t m_count = 0;
};

// A position in a segmented stack: the element and its index from the
// bottom. A null cursor stands for the bottom of a stack that had no block
// yet.
template <typename T>
struct StackPosition {
  typename SegmentedStack<T>::Cursor cursor{nullptr, nullptr};
  uint32_t index = 0;
};

// Reads a segmented stack from its bottom up, one step an element across
// its blocks (reading each element by its index would walk the blocks from
// the bottom every time), never past the top.
template <typename T>
class StackReader {
 public:
  explicit StackReader(const SegmentedStack<T>& stack) : m_stack(&stack) {}
  // The next element; runtime code 2 when none is left.
  T next() {
    if (m_index >= m_stack->count()) raiseMalformedData();
    if (m_cursor.block == nullptr) m_cursor = m_stack->bottom();
    T value = *m_cursor.position;
    m_cursor.advance(1);
    ++m_index;
    return value;
  }
  // The position of the next element.
  typename SegmentedStack<T>::Cursor cursor() {
    if (m_cursor.block == nullptr) m_cursor = m_stack->bottom();
    return m_cursor;
  }
  // Moves past `n` elements; runtime code 2 when fewer are left.
  void skip(uint32_t n) {
    if (m_index + n > m_stack->count()) raiseMalformedData();
    if (n == 0) return;
    cursor();
    m_cursor.advance(static_cast<ptrdiff_t>(n));
    m_index += n;
  }
  [[nodiscard]] uint64_t index() const { return m_index; }
  [[nodiscard]] bool atTop() const { return m_index >= m_stack->count(); }
  [[nodiscard]] StackPosition<T> position() const { return {m_cursor, static_cast<uint32_t>(m_index)}; }
  // Continues reading at `position`, which a reader of the same stack took.
  void seek(const StackPosition<T>& position) {
    m_cursor = position.cursor;
    m_index = position.index;
  }

 private:
  const SegmentedStack<T>* m_stack;
  typename SegmentedStack<T>::Cursor m_cursor{nullptr, nullptr};
  uint64_t m_index = 0;
};

}  // namespace quorrin
