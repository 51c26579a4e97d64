/*
 * Holds interpreter operands as 32-bit values, each with a type tag, and converts them when they
 * are read. Failures are reported through the status pointer given to create, which must outlive
 * the stack, and the reading calls then return 0.
 */
#include "fontscaler/operand_stack.h"

namespace mtext::cts {

OperandStack* OperandStack::create(ClientMemory* memory, int32_t* status) {
  auto* stack = static_cast<OperandStack*>(allocZeroed(memory, sizeof(OperandStack)));
  if (stack == nullptr) return nullptr;
  stack->m_memory = memory;
  stack->m_status = status;
  return stack;
}

void OperandStack::destroy() { m_memory->free(m_memory, this); }

void OperandStack::push(int32_t v, Type type, int32_t overflowCode) {
  // The caller picks the error code; the value is dropped.
  if (m_top >= kCapacity) {
    setError(m_status, overflowCode);
    return;
  }
  m_values[m_top] = v;
  m_types[m_top] = int8_t(type);
  ++m_top;
}

int32_t OperandStack::toFixed(int32_t v, int32_t type) {
  // A fraction has 30 fractional bits and a fixed value 16. Adding half of the dropped part
  // rounds, so 0x20000000 (0.5) becomes 0x8000.
  if (type == kFraction) return int32_t((int64_t(v) + 0x2000) >> 14);
  if (type == kInteger) return int32_t(uint32_t(v) << 16);
  return v;
}

int32_t OperandStack::popInteger() {
  // On a type mismatch the operand stays on the stack.
  if (m_top == 0 || m_types[m_top - 1] != kInteger) {
    setError(m_status, kStatusStackPopInteger);
    return 0;
  }
  return m_values[--m_top];
}

int32_t OperandStack::popFixed() {
  if (m_top == 0) {
    setError(m_status, kStatusStackPopFixed);
    return 0;
  }
  --m_top;
  return toFixed(m_values[m_top], m_types[m_top]);
}

int32_t OperandStack::popFraction() {
  if (m_top == 0) {
    setError(m_status, kStatusStackPopFraction);
    return 0;
  }
  --m_top;
  int32_t v = m_values[m_top];
  // Only values from -2 up to just below 2 fit; 1.0 goes from 0x10000 to 0x40000000.
  if (m_types[m_top] == kFixed) return int32_t(uint32_t(v) << 14);
  if (m_types[m_top] == kInteger) return int32_t(uint32_t(v) << 30);
  return v;
}

int32_t OperandStack::fixedAt(uint32_t i) const {
  if (i >= m_top) {
    setError(m_status, kStatusStackFixedAt);
    return 0;
  }
  return toFixed(m_values[i], m_types[i]);
}

// Index 0 is the bottom of the stack. Other types are refused, not converted.
int32_t OperandStack::integerAt(uint32_t i) const {
  if (i >= m_top || m_types[i] != kInteger) {
    setError(m_status, kStatusStackIntegerAt);
    return 0;
  }
  return m_values[i];
}

void OperandStack::setFixedAt(uint32_t i, int32_t v) {
  if (i >= m_top) {
    setError(m_status, kStatusStackSetFixedAt);
    return;
  }
  m_values[i] = v;
  // The tag must change with the value, or later reads would convert it by its old type.
  m_types[i] = kFixed;
}

void OperandStack::drop(uint32_t n) {
  // Dropping too many removes none.
  if (n > m_top) {
    setError(m_status, kStatusStackDrop);
    return;
  }
  m_top -= n;
}

}  // namespace mtext::cts
