#pragma once

#include <cstdint>

// Fixed-point arithmetic of the TrueType path: 16.16 scales, 2.14 vectors,
// 26.6 coordinates and 2.30 fractions, and the coordinate scalers.
namespace quorrin::truetype {

// 16.16 quotient a / b computed bit by bit (see the .cc); b = 0 gives
// 0x7FFFFFFF, an overflowing quotient 0x7FFFFFFF or 0x80000001.
[[nodiscard]] int32_t fixedDiv(int32_t a, int32_t b);
// Bits 16..47 of the 64-bit product (rounded toward minus infinity).
[[nodiscard]] inline int32_t fixedMul(int32_t a, int32_t b) {
  return static_cast<int32_t>((int64_t{a} * b) >> 16);
}
// fixedMul that saturates a product beyond 2^47 in magnitude and then sets
// `*overflow` to 1.
[[nodiscard]] int32_t fixedMulWithOverflowCheck(int32_t a, int32_t b, int32_t* overflow);
// (a * b + 8192) >> 14 with b taken as its low 16 bits (2.14).
[[nodiscard]] int32_t mul2Dot14(int32_t a, int32_t b);
// |a * b| + |c| / 2, divided by |c|, with the sign of a * b * c; b is taken
// as its low 16 bits; a quotient that does not fit (c = 0 included)
// saturates.
[[nodiscard]] int32_t mulDiv(int32_t a, int32_t b, int32_t c);
// The square root of x read as 2.30, in 2.30, rounded to nearest; negative x
// gives 0x80000000.
[[nodiscard]] int32_t fracSqrt(int32_t x);
// The 26.6 product of the MUL instruction.
[[nodiscard]] int32_t mul26Dot6(int32_t a, int32_t b);
// A 64-bit value saturated to 32 bits.
[[nodiscard]] inline int32_t clamp32(int64_t v) {
  return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : static_cast<int32_t>(v);
}

// How font units become 26.6 device units.
struct CoordinateScaler {
  enum class Kind : uint8_t { kShift, kDivide, kFixed };
  int32_t ratio = 0;  // 16.16: 26.6 device units per font unit
  int32_t denominator = 1;
  int32_t numerator = 0;
  int32_t shift = 0;
  Kind kind = Kind::kFixed;

  // Picks the scaler of a / b (both 16.16 scales).
  [[nodiscard]] static CoordinateScaler choose(int32_t a, int32_t b);
  // A font-unit value in 26.6 device units.
  [[nodiscard]] int32_t scale(int32_t value) const;
  // `count` font-unit values scaled as by `scale` into `out`, the form
  // picked once for the whole run.
  void scaleRange(const int32_t* in, int32_t* out, uint32_t count) const;
  // A font-unit value given in 26.6, in 26.6 device units.
  [[nodiscard]] int32_t scale26Dot6(int32_t value) const;
  // A 26.6 device value back in font units given in 26.6.
  [[nodiscard]] int32_t unscale(int32_t value) const { return fixedDiv(value, ratio >> 6); }
};

struct GlyphElement;
// The current coordinates of a zone's first `points` outline points scaled
// in place from font units in 26.6 to 26.6 device units, or back.
void scaleGlyphPoints(GlyphElement& element, uint32_t points, const CoordinateScaler& x,
                      const CoordinateScaler& y);
void unscaleGlyphPoints(GlyphElement& element, uint32_t points, const CoordinateScaler& x,
                        const CoordinateScaler& y);
// The same for the eight phantom points that follow the `points` outline
// points.
void unscalePhantomPoints(GlyphElement& element, uint32_t points, const CoordinateScaler& x,
                          const CoordinateScaler& y);

// A 2x2 transform in 16.16 with a translation.
struct Transform {
  int32_t xx = 0x10000, xy = 0, yx = 0, yy = 0x10000;
  int32_t tx = 0, ty = 0;
};
// Whether a 2x2 transform (16.16) rotates and whether it stretches, as the
// GETINFO instruction reports them.
void classifyTransform(int32_t a, int32_t b, int32_t c, int32_t d, bool* rotated, bool* stretched);

// `own` followed by `parent`.
[[nodiscard]] Transform composeTransforms(const Transform& own, const Transform& parent);

}  // namespace quorrin::truetype
