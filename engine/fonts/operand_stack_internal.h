#pragma once

#include <cstdint>

#include "runtime/error_record.h"

// The operand stack of the DICT and charstring interpreters: numbers that
// are integers or reals, as the encodings give them.
namespace quorrin::fonts {

struct Operand {
  union {
    int32_t integer;
    float real;
  };
  bool isReal;

  [[nodiscard]] float number() const { return isReal ? real : static_cast<float>(integer); }
};

// At most Depth operands. Pushing onto a full stack, popping an empty one,
// popping a real as an integer and reading past the top raise malformed data.
template <int Depth>
class OperandStack {
 public:
  void push(const Operand& operand) {
    if (m_count == Depth) raiseMalformedData();
    m_items[m_count++] = operand;
  }
  void pushInteger(int32_t v) {
    Operand o;
    o.integer = v;
    o.isReal = false;
    push(o);
  }
  void pushReal(float v) {
    Operand o;
    o.real = v;
    o.isReal = true;
    push(o);
  }
  Operand pop() {
    if (m_count == 0) raiseMalformedData();
    return m_items[--m_count];
  }
  float popNumber() { return pop().number(); }
  int32_t popInteger() {
    Operand o = pop();
    if (o.isReal) raiseMalformedData();
    return o.integer;
  }
  // Operand i from the bottom, as a number.
  [[nodiscard]] float at(int i) const {
    if (i < 0 || i >= m_count) raiseMalformedData();
    return m_items[i].number();
  }
  // Operand i from the bottom, unchecked (0 <= i < count()).
  [[nodiscard]] const Operand& cell(int i) const { return m_items[i]; }
  Operand& cell(int i) { return m_items[i]; }
  [[nodiscard]] int count() const { return m_count; }
  void drop(int n) { m_count -= n; }
  void clear() { m_count = 0; }

 private:
  Operand m_items[Depth];
  int m_count = 0;
};

}  // namespace quorrin::fonts
