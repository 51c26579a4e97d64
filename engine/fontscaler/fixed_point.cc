/*
 * Multiplies, divides and normalises 32-bit fixed-point values, widening to 64 bits or working on
 * magnitudes so that rounding and the cut back to 32 bits are explicit steps. The two scaled
 * divisions share one magnitude helper and differ only in how they cut an operand. The vector
 * normaliser scales its input into 2.30 and divides it by its length. No function keeps state.
 */
#include "fontscaler/fixed_point.h"

#include "fontscaler/fixed_math_internal.h"
#include "fontscaler/fraction.h"

namespace mtext::cts {

namespace {

using fixedmath::kMax;
using fixedmath::kMin;
using fixedmath::magnitude;

// The low 32 bits of a 64-bit value, as two's complement.
int32_t low32(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v))); }

int32_t mulDivMagnitudes(uint64_t ma, uint64_t mb, int32_t c, bool negative) {
  uint64_t d = magnitude(c);
  // Half the divisor is added so that the truncating division rounds halves up in magnitude: 7·3/2
  // gives (21 + 1) / 2 = 11.
  uint64_t p = ma * mb + (d >> 1);
  // The quotient needs 31 bits at most; c = 0 always saturates.
  if (p >= (d << 31)) return negative ? kMin : kMax;
  uint64_t q = p / d;
  return negative ? -static_cast<int32_t>(q) : static_cast<int32_t>(q);
}

}  // namespace

int32_t fixedMulDiv(int32_t a, int32_t b, int32_t c) {
  bool negative = ((a < 0) != (b < 0)) != (c < 0);
  return mulDivMagnitudes(magnitude(a), magnitude(b), c, negative);
}

int32_t fixedMulDiv16(int32_t a, int32_t b, int32_t c) {
  bool negative = ((a < 0) != (b < 0)) != (c < 0);
  // The sign comes from the whole b and only its size is cut: -0x10001 acts as -1.
  return mulDivMagnitudes(magnitude(a), magnitude(b) & 0xFFFF, c, negative);
}

int32_t mul26Dot6By2Dot14(int32_t a, int32_t b) {
  int64_t mb = static_cast<int64_t>(magnitude(b) & 0xFFFF);
  int64_t p = static_cast<int64_t>(a) * (b < 0 ? -mb : mb);
  return low32((p + 8192) >> 14);
}

int32_t mul2Dot14(int32_t a, int32_t b) {
  uint32_t p = static_cast<uint32_t>(static_cast<uint64_t>(static_cast<int64_t>(a) * b)) + 0x2000;
  // Shifting left by 2 drops bits 30 and 31 and makes bit 29 the sign, so the result has 16
  // significant bits.
  return static_cast<int32_t>(p << 2) >> 16;
}

int32_t mul26Dot6(int32_t a, int32_t b) {
  // 46340² + 32 still fits in a signed 32-bit value, 46341² does not.
  if (a >= -46340 && a <= 46340 && b >= -46340 && b <= 46340) return (a * b + 32) >> 6;
  uint64_t q = (magnitude(a) * magnitude(b) + 32) >> 6;
  int64_t r = static_cast<int64_t>(q & 0xFFFFFFFFu);
  return (a < 0) != (b < 0) ? low32(-r) : low32(r);
}

int32_t div2Dot14(int32_t a, int32_t b) {
  if (b == 0) return 0;
  int64_t q = (static_cast<int64_t>(a) * 16384) / b;
  return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint64_t>(q)));
}

void normalizeVector(int32_t x, int32_t y, int16_t* outX, int16_t* outY) {
  // With a zero sum the scaling loop below would never end.
  if (x == 0 && y == 0) {
    *outX = 0x4000;
    *outY = 0;
    return;
  }
  int32_t s;
  if (x >= -32767 && x <= 32766 && y >= -32767 && y <= 32766) {
    int64_t sum = int64_t(x) * x + int64_t(y) * y;
    int32_t k = 15;
    // Doubling the vector multiplies its squared length by 4, hence two bits per step of k. For
    // (3, 4) k ends at 28: the vector is (0.75, 1.0) in 2.30, its length 1.25, the result (0.6,
    // 0.8).
    while (sum <= 0x1FFFFFFE) {
      sum <<= 2;
      ++k;
    }
    s = static_cast<int32_t>(sum);
    x = static_cast<int32_t>(static_cast<uint32_t>(x) << k);
    y = static_cast<int32_t>(static_cast<uint32_t>(y) << k);
  } else {
    // Long vectors are halved until the sum of squares fits in 2.30: a
    // saturated sum would give a "unit" vector longer than 1.0.
    while (uint64_t(int64_t(x) * x) + uint64_t(int64_t(y) * y) >= (uint64_t(1) << 61)) {
      x /= 2;
      y /= 2;
    }
    while (x > -0x20000000 && x < 0x20000000 && y > -0x20000000 && y < 0x20000000) {
      x *= 2;
      y *= 2;
    }
    s = fracMul(x, x) + fracMul(y, y);
  }
  int32_t r = fracSqrt(s);
  *outX = static_cast<int16_t>((int64_t(fracDiv(x, r)) + 0x8000) >> 16);
  *outY = static_cast<int16_t>((int64_t(fracDiv(y, r)) + 0x8000) >> 16);
}

int32_t log2Exact(uint32_t v) {
  if (v == 0 || (v & (v - 1)) != 0) return -1;
  return trailingZeroBits(v);
}

int32_t trailingZeroBits(uint32_t v) {
  if (v == 0) return 32;
  int32_t n = 0;
  while ((v & 1) == 0) {
    v >>= 1;
    ++n;
  }
  return n;
}

int32_t maxAbs(int32_t a, int32_t b) {
  // Negating as unsigned avoids signed overflow for the lowest value.
  int32_t ma = a < 0 ? static_cast<int32_t>(0u - static_cast<uint32_t>(a)) : a;
  int32_t mb = b < 0 ? static_cast<int32_t>(0u - static_cast<uint32_t>(b)) : b;
  return ma > mb ? ma : mb;
}

}  // namespace mtext::cts
