#pragma once

#include <cstdint>

// 2.30 fraction arithmetic (v / 2^30, range [-2, 2)). The operands may mix
// formats: a fraction times a 16.16 value is a 16.16 value, a 16.16 value
// divided by a 16.16 value is a fraction.
namespace mtext::cts {

// (a·b + 2^29) >> 30 from the 64-bit product, saturated.
int32_t fracMul(int32_t a, int32_t b);

// a·2^30 / b rounded to nearest with halves upward; b = 0 or a quotient of
// 2^31 or more in magnitude saturates by the quotient's sign.
int32_t fracDiv(int32_t a, int32_t b);

// The integer nearest to sqrt(x·2^30); a negative x gives 0x80000000.
int32_t fracSqrt(int32_t x);

}  // namespace mtext::cts
