#pragma once

#include <array>
#include <cstdint>

#include "runtime/segmented_stack.h"

namespace quorrin::pdf::content {

// The recently used state operations of a recording: a repeated graphics- or
// text-state operation is recorded as one opcode byte (kFirstOpcode + entry)
// that refers to the operands of an earlier identical one. The recorder and
// every replay keep a table each and apply the same operations in the same
// order, so the entry numbers agree without being stored.
class StateBackrefTable {
 public:
  static constexpr uint32_t kEntries = 219;
  static constexpr uint8_t kFirstOpcode = 37;
  static_assert(kFirstOpcode + kEntries - 1 == 255, "every entry has an opcode byte");

  struct Entry {
    uint8_t opcode;
    StackPosition<uint8_t> bytes;
    StackPosition<uintptr_t> words;
  };

  // Whether operations of `opcode` take part: the state operators, gs, an
  // image Do, sh, colours and the text state.
  [[nodiscard]] static constexpr bool takesPart(uint8_t opcode) {
    return (opcode >= 4 && opcode <= 11) || (opcode >= 15 && opcode <= 22) || (opcode >= 26 && opcode <= 35);
  }

  [[nodiscard]] uint32_t count() const { return m_count; }
  // Entry `k`; runtime code 2 for an entry not in use.
  [[nodiscard]] const Entry& entry(uint32_t k) const {
    if (k >= m_count) raiseMalformedData();
    return m_entries[k];
  }

  // A new operation: the least recently used entry is taken over when all are
  // in use, else the next one; it becomes the most recently used. Answers its
  // number.
  uint8_t add(uint8_t opcode, const StackPosition<uint8_t>& bytes, const StackPosition<uintptr_t>& words) {
    uint8_t k;
    if (m_count == kEntries) {
      k = m_head;
      unlink(k);
    } else {
      k = static_cast<uint8_t>(m_count++);
    }
    m_entries[k] = Entry{opcode, bytes, words};
    append(k);
    return k;
  }
  // Entry `k` becomes the most recently used.
  void touch(uint8_t k) {
    if (k == m_tail) return;
    unlink(k);
    append(k);
  }

 private:
  static constexpr uint8_t kNone = 255;

  void unlink(uint8_t k) {
    uint8_t previous = m_previous[k];
    uint8_t next = m_next[k];
    (previous == kNone ? m_head : m_next[previous]) = next;
    (next == kNone ? m_tail : m_previous[next]) = previous;
  }
  void append(uint8_t k) {
    m_previous[k] = m_tail;
    m_next[k] = kNone;
    (m_tail == kNone ? m_head : m_next[m_tail]) = k;
    m_tail = k;
  }

  uint32_t m_count = 0;
  uint8_t m_head = kNone;  // least recently used
  uint8_t m_tail = kNone;  // most recently used
  std::array<uint8_t, kEntries> m_previous{};
  std::array<uint8_t, kEntries> m_next{};
  std::array<Entry, kEntries> m_entries{};
};

}  // namespace quorrin::pdf::content
