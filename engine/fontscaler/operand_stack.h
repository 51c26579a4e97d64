#pragma once

#include <cstdint>

#include "fontscaler/status.h"

namespace mtext::cts {

// The typed operand stack of the CFF DICT parser and the Type 2
// interpreter: 192 entries of 16.16 fixed, 2.30 fraction or integer values.
// Every error is kind 2 of module 0x33 and leaves the stack unchanged.
class OperandStack {
 public:
  enum Type : int32_t { kFixed = 0, kFraction = 1, kInteger = 2 };
  static constexpr uint32_t kCapacity = 192;

  // None when out of memory.
  static OperandStack* create(ClientMemory* memory, int32_t* status);
  void destroy();

  void pushInteger(int32_t v) { push(v, kInteger, kStatusStackOverflowInteger); }
  void pushFixed(int32_t v) { push(v, kFixed, kStatusStackOverflowFixed); }
  void pushFraction(int32_t v) { push(v, kFraction, kStatusStackOverflowFraction); }
  // The top entry must be an integer (0x00623302).
  int32_t popInteger();
  int32_t popFixed();
  int32_t popFraction();
  // Entry i from the bottom.
  int32_t fixedAt(uint32_t i) const;
  int32_t integerAt(uint32_t i) const;
  void setFixedAt(uint32_t i, int32_t v);
  void drop(uint32_t n);
  void clear() { m_top = 0; }
  uint32_t count() const { return m_top; }
  Type typeAt(uint32_t i) const { return Type(m_types[i]); }

 private:
  void push(int32_t v, Type type, int32_t overflowCode);
  static int32_t toFixed(int32_t v, int32_t type);

  ClientMemory* m_memory = nullptr;
  int32_t* m_status = nullptr;
  int32_t m_values[kCapacity];
  int8_t m_types[kCapacity];
  uint32_t m_top = 0;
};

}  // namespace mtext::cts
