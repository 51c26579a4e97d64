#pragma once

#include <cmath>
#include <cstdint>

#include "pdf/functions/calculator.h"

// The value arithmetic of calculator operations, shared by the operand-stack
// machine and the compiled register program so that both give the same bits.
// Where an operation can fail, the caller tests the condition first (the
// machine raises, the program leaves the evaluation to the machine).
namespace quorrin::pdf::calculator {

// A real converted to an integer toward zero, saturating at the ends of the
// 32-bit range; NaN gives 0.
[[nodiscard]] int32_t saturatingInteger(double value);

// Integer a + b; false when the sum does not fit (the machine then adds
// them as reals).
[[nodiscard]] inline bool addIntegers(int32_t a, int32_t b, int32_t& sum) {
  sum = static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
  return (a < 0) != (b < 0) || (sum < 0) == (a < 0);
}

// Whether abs (or neg, with `negate`) of an integer stays an integer: not
// for the least integer, nor for neg of 0 (-0 is a real).
[[nodiscard]] inline bool signKeepsInteger(int32_t v, bool negate) { return v != INT32_MIN && !(negate && v == 0); }

// The real product of two integers, exact when it fits in 31 bits.
[[nodiscard]] float multiplyIntegers(int32_t a, int32_t b);

// Whether a / b would overflow the float range (the machine raises).
[[nodiscard]] inline bool quotientOverflows(float a, float b) {
  return std::fabs(b) < 1.0f && std::fabs(a) > std::fabs(b) * 3.4028235e38f;
}

// a raised to b; undefined for a negative base and a fractional exponent.
[[nodiscard]] inline bool powerUndefined(float a, float b) { return a < 0 && b - std::floor(b) != 0; }
[[nodiscard]] inline float power(float a, float b) {
  return static_cast<float>(std::pow(static_cast<double>(a), static_cast<double>(b)));
}

[[nodiscard]] inline float squareRoot(float x) { return static_cast<float>(std::sqrt(static_cast<double>(x))); }

// sin or cos of an angle in degrees; cos is the sine of the angle plus 90.
[[nodiscard]] inline float sine(float degrees, bool cosine) {
  float radians = degrees * 0.017453292f + (cosine ? 1.5707964f : 0.0f);
  return static_cast<float>(std::sin(static_cast<double>(radians)));
}

// atan of a / b in degrees in [0, 360); undefined when both are 0.
[[nodiscard]] float arcTangent(float a, float b);

// ln (`natural`) or log of x through the binary logarithm.
[[nodiscard]] inline float logarithm(float x, bool natural) {
  float log2 = static_cast<float>(std::log(static_cast<double>(x)) * 1.4426950408889634);
  return log2 * (natural ? 0.6931472f : 0.30103f);
}

// truncate, floor, ceiling or round of a real (cvi: saturatingInteger).
[[nodiscard]] float roundReal(CalculatorOp op, float x);

// The quotient (idiv) or remainder (mod) of a division by a divisor other
// than 0, truncated toward zero.
[[nodiscard]] int32_t divideIntegers(int32_t dividend, int32_t divisor, bool remainder);

// bitshift: left for a shift of 0 to 31, logical right for -31 to -1,
// else 0.
[[nodiscard]] inline int32_t shiftBits(int32_t value, int32_t shift) {
  const auto bits = static_cast<uint32_t>(value);
  uint32_t result = 0;
  if (shift >= 0 && shift <= 31)
    result = bits << shift;
  else if (shift < 0 && shift >= -31)
    result = bits >> -shift;
  return static_cast<int32_t>(result);
}

// and, or, xor of two booleans (0 or 1) or two integers, bitwise.
[[nodiscard]] inline int32_t logical(CalculatorOp op, int32_t a, int32_t b) {
  return op == CalculatorOp::kAnd ? (a & b) : op == CalculatorOp::kXor ? (a ^ b) : (a | b);
}

// Whether the comparison `op` (eq ne gt ge lt le) takes operands of these
// types: two numbers; two booleans or a boolean and a number for eq and ne.
[[nodiscard]] bool comparable(CalculatorOp op, store::ObjectType a, store::ObjectType b);
// The comparison of two comparable operands; an integer and a real compare
// exactly.
[[nodiscard]] bool compareValues(CalculatorOp op, const CalculatorValue& a, const CalculatorValue& b);

}  // namespace quorrin::pdf::calculator
