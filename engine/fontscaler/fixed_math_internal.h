#pragma once

#include <cstdint>
#include <limits>

// The steps that the scaler's fixed-point formats share: a 16.16 and a 2.30
// multiply or divide is one of these with its own count of fraction bits, so
// rounding and saturation are written once for every format.
namespace mtext::cts::fixedmath {

constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
constexpr int32_t kMin = std::numeric_limits<int32_t>::min();

// |v| without overflow (|INT32_MIN| is 2^31).
inline uint64_t magnitude(int32_t v) {
  return v < 0 ? uint64_t(0) - static_cast<uint64_t>(static_cast<int64_t>(v)) : static_cast<uint64_t>(v);
}

// v clamped to the 32-bit range.
inline int32_t saturate(int64_t v) {
  if (v > kMax) return kMax;
  if (v < kMin) return kMin;
  return static_cast<int32_t>(v);
}

// (a·b + 2^(bits-1)) >> bits from the 64-bit product, saturated (halves
// towards plus infinity). bits is 1 to 31.
inline int32_t roundedProduct(int32_t a, int32_t b, int bits) {
  return saturate((static_cast<int64_t>(a) * b + (int64_t(1) << (bits - 1))) >> bits);
}

// a·2^bits / b rounded to nearest with halves upward; b = 0 or a quotient of
// 2^31 or more in magnitude saturates by the quotient's sign. bits is 0 to 31.
inline int32_t roundedQuotient(int32_t a, int32_t b, int bits) {
  if (b == 0) return a >= 0 ? kMax : kMin;
  bool negative = (a < 0) != (b < 0);
  uint64_t ma = magnitude(a), mb = magnitude(b);
  uint64_t r = negative ? (mb - 1) / 2 : mb / 2;
  uint64_t q = ((ma << bits) + r) / mb;
  if (q >= (uint64_t(1) << 31)) return negative ? kMin : kMax;
  return negative ? -static_cast<int32_t>(q) : static_cast<int32_t>(q);
}

}  // namespace mtext::cts::fixedmath
