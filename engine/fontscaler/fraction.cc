#include "fontscaler/fraction.h"

#include <limits>

namespace mtext::cts {

namespace {
constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
constexpr int32_t kMin = std::numeric_limits<int32_t>::min();

uint64_t magnitude(int32_t v) {
  return v < 0 ? uint64_t(0) - static_cast<uint64_t>(static_cast<int64_t>(v)) : static_cast<uint64_t>(v);
}
}  // namespace

int32_t fracMul(int32_t a, int32_t b) {
  int64_t r = (static_cast<int64_t>(a) * b + (int64_t(1) << 29)) >> 30;
  if (r > kMax) return kMax;
  if (r < kMin) return kMin;
  return static_cast<int32_t>(r);
}

int32_t fracDiv(int32_t a, int32_t b) {
  bool negative = (a < 0) != (b < 0);
  if (b == 0) return a >= 0 ? kMax : kMin;
  uint64_t ma = magnitude(a), mb = magnitude(b);
  uint64_t r = negative ? (mb - 1) / 2 : mb / 2;
  uint64_t q = ((ma << 30) + r) / mb;
  if (q >= (uint64_t(1) << 31)) return negative ? kMin : kMax;
  return negative ? -static_cast<int32_t>(q) : static_cast<int32_t>(q);
}

int32_t fracSqrt(int32_t x) {
  if (x < 0) return kMin;
  // Digit-by-digit square root of x·2^30, then one rounding step.
  uint64_t n = static_cast<uint64_t>(x) << 30;
  uint64_t root = 0;
  uint64_t bit = uint64_t(1) << 62;
  while (bit > n) bit >>= 2;
  while (bit != 0) {
    if (n >= root + bit) {
      n -= root + bit;
      root = (root >> 1) + bit;
    } else {
      root >>= 1;
    }
    bit >>= 2;
  }
  if (n > root) ++root;  // remainder above root: nearer to root + 1
  return static_cast<int32_t>(root);
}

}  // namespace mtext::cts
