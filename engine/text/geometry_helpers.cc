/*
 * Turns points and boxes by swapping and sign-flipping their floats, and scales integers by a
 * ratio, with no state shared between the functions.
 */
#include "text/geometry_helpers.h"

#include <cstring>
#include <limits>

namespace mtext::cts {
namespace {

float negated(float value) {
  uint32_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  bits ^= 0x80000000u;
  std::memcpy(&value, &bits, sizeof bits);
  return value;
}

}  // namespace

void rotateQuarterTurns(int32_t turns, float* x, float* y) {
  float x0 = *x;
  float y0 = *y;
  // The count is not reduced here, so 5 changes nothing although it equals one turn modulo 4;
  // addQuarterTurns gives a reduced count.
  switch (turns) {
    case 1: *x = negated(y0); *y = x0; break;
    case 2: *x = negated(x0); *y = negated(y0); break;
    case 3: *x = y0; *y = negated(x0); break;
    default: break;
  }
}

void rotateBoxQuarterTurns(int32_t turns, float* a, float* b, float* c, float* d) {
  float a0 = *a;
  float b0 = *b;
  float c0 = *c;
  float d0 = *d;
  switch (turns) {
    case 1: *a = negated(c0); *b = negated(d0); *c = b0; *d = a0; break;
    case 2: *a = negated(b0); *b = negated(a0); *c = negated(d0); *d = negated(c0); break;
    case 3: *a = d0; *b = c0; *c = negated(a0); *d = negated(b0); break;
    default: break;
  }
}

int32_t mulDivRound(int32_t a, int32_t b, int32_t c) {
  constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
  constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
  int64_t product = static_cast<int64_t>(a) * b;  // |a x b| <= 2^62: no overflow
  bool negative = product < 0;
  uint64_t p = negative ? static_cast<uint64_t>(-product) : static_cast<uint64_t>(product);
  if (c == 0) return negative ? kMin : kMax;
  int64_t divisor = c;
  if (divisor < 0) {
    divisor = -divisor;
    negative = !negative;
  }
  // Negative halves round toward zero, which is upward: 7 / 2 gives (7 + 1) / 2 = 4, while -7 / 2
  // gives (7 + 0) / 2 = 3, negated to -3.
  p += static_cast<uint64_t>(negative ? (divisor - 1) / 2 : divisor / 2);
  uint64_t q = p / static_cast<uint64_t>(divisor);
  // A magnitude of exactly 2^31 fits only as the minimum, which the negative case returns, so the
  // casts below see at most 2^31 - 1.
  if (q >= (uint64_t{1} << 31)) return negative ? kMin : kMax;
  return negative ? -static_cast<int32_t>(q) : static_cast<int32_t>(q);
}

}  // namespace mtext::cts
