#include "fontscaler/fraction.h"

#include "fontscaler/fixed_math_internal.h"

namespace mtext::cts {

int32_t fracMul(int32_t a, int32_t b) { return fixedmath::roundedProduct(a, b, 30); }

int32_t fracDiv(int32_t a, int32_t b) { return fixedmath::roundedQuotient(a, b, 30); }

int32_t fracSqrt(int32_t x) {
  if (x < 0) return fixedmath::kMin;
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
