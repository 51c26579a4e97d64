#pragma once

#include <cstdint>

// Quarter-turn rotations for vertical text and a rounded multiply-divide.
// A rotation counts quarter turns modulo 4; an odd count sets text sideways.
// Rotations negate floats by flipping the sign bit only, so magnitudes and bit
// patterns are kept (0.0 becomes -0.0 and back).
namespace mtext::cts {

inline int32_t addQuarterTurns(int32_t a, int32_t b) { return (a + b) & 3; }
inline int32_t isSideways(int32_t turns) { return turns & 1; }

// 1: (x, y) := (-y, x); 2: (-x, -y); 3: (y, -x); any other value: unchanged.
void rotateQuarterTurns(int32_t turns, float* x, float* y);
// 1: (a, b, c, d) := (-c, -d, b, a); 2: (-b, -a, -d, -c); 3: (d, c, -a, -b);
// any other value: unchanged.
void rotateBoxQuarterTurns(int32_t turns, float* a, float* b, float* c, float* d);

// a x b / c with halves rounded toward plus infinity, computed in 64 bits and
// saturated to the int32 range; a zero divisor saturates by the product's sign.
int32_t mulDivRound(int32_t a, int32_t b, int32_t c);

}  // namespace mtext::cts
