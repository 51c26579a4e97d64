#pragma once

#include <cstdint>

// Fixed-point arithmetic of the TrueType scaler and its bytecode interpreter:
// 26.6 coordinates (64 = one pixel), 2.14 unit vectors (0x4000 = 1.0), 16.16
// factors and 2.30 intermediate fractions. Pure functions on 32-bit values
// with exact rounding and saturation, so that hinted outlines come out bit
// for bit the same on every machine. The 16.16 multiply and divide are in
// status.h, the 2.30 operations in fraction.h.
namespace mtext::cts {

// a·b / c rounded to nearest (halves away from zero, on magnitudes); a
// quotient of 2^31 or more in magnitude, and c = 0, saturate by the sign.
int32_t fixedMulDiv(int32_t a, int32_t b, int32_t c);
// As fixedMulDiv with the magnitude of b cut to its low 16 bits.
int32_t fixedMulDiv16(int32_t a, int32_t b, int32_t c);
// a (26.6) times b (2.14, magnitude cut to 16 bits): (a·b + 8192) >> 14 on
// 64 bits, halves towards plus infinity; the low 32 bits are kept.
int32_t mul26Dot6By2Dot14(int32_t a, int32_t b);
// (a·b + 8192) >> 14 for two 2.14 values, wrapping in 32 bits.
int32_t mul2Dot14(int32_t a, int32_t b);
// (a·b + 32) >> 6: halves towards plus infinity while both operands lie in
// ±46340, else on magnitudes with halves away from zero; the low 32 bits are
// kept.
int32_t mul26Dot6(int32_t a, int32_t b);
// (a << 14) / b truncated towards zero and cut to 16 bits; b = 0 gives 0.
int32_t div2Dot14(int32_t a, int32_t b);
// The unit vector (2.14) of (x, y); (0, 0) gives (0x4000, 0).
void normalizeVector(int32_t x, int32_t y, int16_t* outX, int16_t* outY);
// The bit index of v when v is a power of two, else -1 (also for 0).
int32_t log2Exact(uint32_t v);
// The index of the lowest set bit of v; 32 for 0.
int32_t trailingZeroBits(uint32_t v);
// max(|a|, |b|) compared as signed values (|0x80000000| stays negative).
int32_t maxAbs(int32_t a, int32_t b);

}  // namespace mtext::cts
