#pragma once

#include <cstdint>

namespace quorrin {

// Size and count arithmetic on numbers that come from input. Each computes
// the exact result and answers it through `out` when it is at most `limit`;
// past the limit (a wrap of 64 bits included) it answers false and leaves
// `out` untouched. Each area turns false into its own error.
[[nodiscard]] inline bool productWithin(uint64_t a, uint64_t b, uint64_t limit, uint64_t* out) {
  uint64_t product;
  if (__builtin_mul_overflow(a, b, &product) || product > limit) return false;
  *out = product;
  return true;
}
[[nodiscard]] inline bool sumWithin(uint64_t a, uint64_t b, uint64_t limit, uint64_t* out) {
  uint64_t sum;
  if (__builtin_add_overflow(a, b, &sum) || sum > limit) return false;
  *out = sum;
  return true;
}

// A double truncated toward zero to a 32-bit int, saturating at the ends
// of the int32 range (NaN gives 0): a coordinate or size from a caller or
// a document that no int holds.
[[nodiscard]] inline int32_t truncateToInt(double value) {
  if (!(value == value)) return 0;
  if (value >= 2147483647.0) return INT32_MAX;
  if (value <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(value);
}

// The same for an unsigned 32-bit size: negative values and NaN give 0.
[[nodiscard]] inline uint32_t truncateToUnsigned(double value) {
  if (!(value > 0.0)) return 0;
  if (value >= 4294967295.0) return UINT32_MAX;
  return static_cast<uint32_t>(value);
}

}  // namespace quorrin
