#pragma once

#include <cstdint>

// The arithmetic of TrueType instructions that every font engine of the
// library computes alike: 32-bit two's complement results that wrap around,
// never undefined behaviour. DIV and MUL stay with each engine: their
// overflow and rounding rules are the engine's own.
namespace fontdata::truetype {

constexpr int32_t wrapAdd(int32_t a, int32_t b) { return int32_t(uint32_t(a) + uint32_t(b)); }
constexpr int32_t wrapSub(int32_t a, int32_t b) { return int32_t(uint32_t(a) - uint32_t(b)); }
constexpr int32_t wrapNeg(int32_t a) { return int32_t(0u - uint32_t(a)); }

// The result of LT, LTEQ, GT, GTEQ, EQ, NEQ (0x50-0x55), AND, OR (0x5A,
// 0x5B), ADD, SUB (0x60, 0x61), MAX and MIN (0x8B, 0x8C): `b` was on top of
// the stack, `a` below it. Any other opcode answers MIN's result.
constexpr int32_t plainBinary(uint8_t op, int32_t a, int32_t b) {
  switch (op) {
    case 0x50: return a < b;
    case 0x51: return a <= b;
    case 0x52: return a > b;
    case 0x53: return a >= b;
    case 0x54: return a == b;
    case 0x55: return a != b;
    case 0x5A: return a != 0 && b != 0;
    case 0x5B: return a != 0 || b != 0;
    case 0x60: return wrapAdd(a, b);
    case 0x61: return wrapSub(a, b);
    case 0x8B: return a > b ? a : b;
    default: return a < b ? a : b;
  }
}

// The result of NOT, ABS, NEG, FLOOR (0x5C, 0x64-0x66) on `v`; any other
// opcode answers CEILING's (0x67). FLOOR and CEILING work on 26.6 values.
constexpr int32_t plainUnary(uint8_t op, int32_t v) {
  switch (op) {
    case 0x5C: return v == 0;
    case 0x64: return v < 0 ? wrapNeg(v) : v;
    case 0x65: return wrapNeg(v);
    case 0x66: return int32_t(uint32_t(v) & ~63u);
    default: return int32_t((uint32_t(v) + 63u) & ~63u);
  }
}

}  // namespace fontdata::truetype
