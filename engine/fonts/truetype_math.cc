#include "fonts/truetype_math.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "fonts/glyph_element.h"

namespace quorrin::truetype {
namespace {

// The index of the highest set bit of v (not 0).
int highestBit(uint32_t v) { return 31 - __builtin_clz(v); }

uint32_t magnitude(int32_t v) { return v < 0 ? 0u - static_cast<uint32_t>(v) : static_cast<uint32_t>(v); }

}  // namespace

int32_t fixedDiv(int32_t a, int32_t b) {
  const bool negative = (a < 0) != (b < 0);
  const uint32_t A = magnitude(a), B = magnitude(b);
  if (A == 0) return 0;
  if (B == 0) return 0x7FFFFFFF;
  if (A < 0x10000u) {
    // The long division below keeps every bit of A << 16 here: its quotient
    // is the exact one, which a 64-bit division gives at once.
    const uint64_t q = (uint64_t{A} << 16) / B;
    if (q > 0x7FFFFFFF) return negative ? static_cast<int32_t>(0x80000001u) : 0x7FFFFFFF;
    return negative ? -static_cast<int32_t>(q) : static_cast<int32_t>(q);
  }
  const int ea = highestBit(A), eb = highestBit(B);
  int n = ea + 16 - eb;
  if (n < 0) return 0;
  // The quotient's top bit n and the shift s of B that belongs to it.
  int s;
  if (n <= 30) {
    s = 31 - eb;
  } else if (n == 31 && A < (B << 15)) {
    n = 30;
    s = 30 - eb;
  } else {
    return negative ? static_cast<int32_t>(0x80000001u) : 0x7FFFFFFF;
  }
  // The bits n down to n - s: the long division of A moved up to bit 31 by
  // B shifted by s down to 0, which is one whole division (A moved up is
  // below B << (s + 1)); its remainder goes on.
  const uint32_t normalised = A << (31 - ea);
  uint32_t remainder = normalised % B;
  uint32_t quotient = normalised / B << (n - s);
  uint32_t bit = n - s > 0 ? 1u << (n - s - 1) : 0;
  // The bits below the integer part divide by B cut short (as the quotient
  // has always been formed for a large A); each step subtracts through a
  // mask, as the quotient's bits are as good as random and a branch on them
  // would mispredict half the time.
  for (int j = 1; bit != 0; ++j) {
    const uint32_t d = B >> j;
    if (d == 0) break;
    const uint32_t take = 0u - static_cast<uint32_t>(remainder >= d);
    remainder -= d & take;
    quotient += bit & take;
    bit >>= 1;
  }
  return negative ? -static_cast<int32_t>(quotient) : static_cast<int32_t>(quotient);
}

int32_t fixedMulWithOverflowCheck(int32_t a, int32_t b, int32_t* overflow) {
  int64_t product = int64_t{a} * b;
  if (product >= (int64_t{1} << 47)) {
    *overflow = 1;
    return 0x7FFFFFFF;
  }
  if (product < -(int64_t{1} << 47)) {
    *overflow = 1;
    return static_cast<int32_t>(0x80000001u);
  }
  return static_cast<int32_t>(product >> 16);
}

int32_t mul2Dot14(int32_t a, int32_t b) {
  int64_t product = int64_t{a} * static_cast<int16_t>(b & 0xffff);
  return static_cast<int32_t>((product + 8192) >> 14);
}

int32_t mulDiv(int32_t a, int32_t b, int32_t c) {
  int64_t bb = static_cast<int16_t>(b & 0xffff);
  int64_t product = int64_t{a} * bb;
  bool negative = (product < 0) != (c < 0);
  uint64_t p = static_cast<uint64_t>(product < 0 ? -product : product);
  uint64_t d = magnitude(c);
  if (d == 0) return negative ? static_cast<int32_t>(0x80000000u) : 0x7FFFFFFF;
  uint64_t q = (p + (d >> 1)) / d;
  if (q > 0x7FFFFFFF) return negative ? static_cast<int32_t>(0x80000000u) : 0x7FFFFFFF;
  return negative ? -static_cast<int32_t>(q) : static_cast<int32_t>(q);
}

int32_t fracSqrt(int32_t x) {
  if (x < 0) return static_cast<int32_t>(0x80000000u);
  // round(sqrt(x * 2^30)): the floor of the root of the 61-bit radicand from
  // the double root (off by at most one), corrected in integers.
  const uint64_t radicand = static_cast<uint64_t>(x) << 30;
  auto root = static_cast<uint64_t>(std::sqrt(static_cast<double>(radicand)));
  while (root * root > radicand) --root;
  while ((root + 1) * (root + 1) <= radicand) ++root;
  // Round to nearest: compare the radicand with (root + 0.5)^2.
  if (radicand - root * root > root) ++root;
  return static_cast<int32_t>(root);
}

int32_t mul26Dot6(int32_t a, int32_t b) {
  if (a >= -46340 && a <= 46340 && b >= -46340 && b <= 46340) return (a * b + 32) >> 6;
  uint64_t p = uint64_t{magnitude(a)} * magnitude(b) + 32;
  auto r = static_cast<int32_t>(p >> 6);
  return (a < 0) != (b < 0) ? -r : r;
}

CoordinateScaler CoordinateScaler::choose(int32_t a, int32_t b) {
  CoordinateScaler s;
  if ((a & 1) == 0 && (b & 1) == 0 && (a | b) != 0) {
    uint32_t both = static_cast<uint32_t>(a | b);
    int zeros = 0;
    while ((both & 1) == 0) {
      both >>= 1;
      ++zeros;
    }
    a >>= zeros - 1;
    b >>= zeros - 1;
  }
  if (a < 0x2000000) {
    a *= 64;
  } else {
    b >>= 6;
  }
  s.ratio = fixedDiv(a, b);
  if (a > 0x7FFF) {
    s.kind = Kind::kFixed;
    return s;
  }
  s.denominator = b;
  s.numerator = a;
  if (b > 0 && (b & (b - 1)) == 0) {
    s.shift = highestBit(static_cast<uint32_t>(b));
    s.kind = Kind::kShift;
  } else {
    s.kind = Kind::kDivide;
  }
  return s;
}

namespace {

// (|x| * numerator + half) >> bits with the sign of x. For x below 0 that
// negated floor, -((-p + half) >> bits) with p = x * numerator, is the
// ceiling of (p - half) / 2^bits, so one arithmetic shift of the product
// with the bias of its sign serves both signs; the bias is picked by a mask
// (the signs of coordinates are mixed, a branch on them would mispredict).
int64_t shiftFromZero(int32_t x, int32_t numerator, int64_t half, int bits) {
  const int64_t negative = -int64_t{x < 0};
  const int64_t bias = half + (((int64_t{1} << bits) - 1 - 2 * half) & negative);
  return (int64_t{x} * numerator + bias) >> bits;
}

// One form of CoordinateScaler::scale, chosen by the caller.
template <CoordinateScaler::Kind kind>
int32_t scaleAs(const CoordinateScaler& s, int32_t x) {
  if constexpr (kind == CoordinateScaler::Kind::kShift) {
    // Halves round away from zero as in the divide form: a negative
    // distance rounds like the positive one of the same length.
    return static_cast<int32_t>(shiftFromZero(x, s.numerator, s.denominator >> 1, s.shift));
  } else if constexpr (kind == CoordinateScaler::Kind::kDivide) {
    int64_t p = int64_t{x} * s.numerator;
    int64_t half = s.denominator >> 1;
    return static_cast<int32_t>(x >= 0 ? (p + half) / s.denominator : (p - half) / s.denominator);
  } else {
    return fixedMul(x, s.ratio);
  }
}

template <CoordinateScaler::Kind kind>
void scaleRangeAs(const CoordinateScaler& scaler, const int32_t* in, int32_t* out, uint32_t count) {
  // A copy: stores through `out` could alias the scaler, which would make
  // every point load its fields again.
  const CoordinateScaler s = scaler;
  for (uint32_t i = 0; i < count; ++i) out[i] = scaleAs<kind>(s, in[i]);
}

}  // namespace

int32_t CoordinateScaler::scale(int32_t x) const {
  switch (kind) {
    case Kind::kShift:
      return scaleAs<Kind::kShift>(*this, x);
    case Kind::kDivide:
      return scaleAs<Kind::kDivide>(*this, x);
    case Kind::kFixed:
    default:
      return scaleAs<Kind::kFixed>(*this, x);
  }
}

void CoordinateScaler::scaleRange(const int32_t* in, int32_t* out, uint32_t count) const {
  switch (kind) {
    case Kind::kShift:
      return scaleRangeAs<Kind::kShift>(*this, in, out, count);
    case Kind::kDivide:
      return scaleRangeAs<Kind::kDivide>(*this, in, out, count);
    case Kind::kFixed:
    default:
      return scaleRangeAs<Kind::kFixed>(*this, in, out, count);
  }
}

int32_t CoordinateScaler::scale26Dot6(int32_t x) const {
  if (kind == Kind::kShift && numerator <= 510) {
    return static_cast<int32_t>(shiftFromZero(x, numerator, denominator >> 1, shift + 6));
  }
  if (kind == Kind::kDivide) {
    int64_t p = int64_t{numerator >> 6} * x;
    int64_t half = denominator >> 1;
    return static_cast<int32_t>(x >= 0 ? (p + half) / denominator : (p - half) / denominator);
  }
  return fixedMul(x, ratio >> 6);
}

void scaleGlyphPoints(GlyphElement& element, uint32_t points, const CoordinateScaler& x, const CoordinateScaler& y) {
  for (uint32_t i = 0; i < points; ++i) {
    element.x[i] = x.scale26Dot6(element.x[i]);
    element.y[i] = y.scale26Dot6(element.y[i]);
  }
}

void unscaleGlyphPoints(GlyphElement& element, uint32_t points, const CoordinateScaler& x, const CoordinateScaler& y) {
  for (uint32_t i = 0; i < points; ++i) {
    element.x[i] = x.unscale(element.x[i]);
    element.y[i] = y.unscale(element.y[i]);
  }
}

void unscalePhantomPoints(GlyphElement& element, uint32_t points, const CoordinateScaler& x,
                          const CoordinateScaler& y) {
  GlyphElement phantoms = element;
  phantoms.x += points;
  phantoms.y += points;
  unscaleGlyphPoints(phantoms, GlyphElement::kPhantomPoints, x, y);
}

void classifyTransform(int32_t a, int32_t b, int32_t c, int32_t d, bool* rotated, bool* stretched) {
  // Normalised by powers of two so that the largest magnitude lies within
  // 0x200000..0x400000.
  int64_t v[4] = {a, b, c, d};
  int64_t m = 0;
  for (int64_t x : v) m = std::max<int64_t>(m, x < 0 ? -x : x);
  while (m > 0x400000) {
    for (int64_t& x : v) x /= 2;
    m /= 2;
  }
  while (m != 0 && m < 0x200000) {
    for (int64_t& x : v) x *= 2;
    m *= 2;
  }
  auto mul = [](int64_t x, int64_t y) { return (x * y) >> 16; };
  const int64_t p = mul(v[0], v[2]) + mul(v[1], v[3]);
  if (p != 0) {
    *rotated = v[0] != 0 && v[1] != 0;
    *stretched =
        *rotated || mul(v[0], v[0]) + mul(v[1], v[1]) != 0x10000 || mul(v[0], v[3]) - mul(v[1], v[2]) != 0x10000;
  } else {
    *rotated = (v[0] != 0 || v[3] != 0) && (v[1] != 0 || v[2] != 0);
    *stretched = mul(v[0], v[0]) + mul(v[1], v[1]) != mul(v[2], v[2]) + mul(v[3], v[3]);
  }
}

Transform composeTransforms(const Transform& own, const Transform& parent) {
  Transform t;
  t.xx = fixedMul(own.xx, parent.xx) + fixedMul(own.xy, parent.yx);
  t.xy = fixedMul(own.xx, parent.xy) + fixedMul(own.xy, parent.yy);
  t.yx = fixedMul(own.yx, parent.xx) + fixedMul(own.yy, parent.yx);
  t.yy = fixedMul(own.yx, parent.xy) + fixedMul(own.yy, parent.yy);
  t.tx = fixedMul(own.tx, parent.xx) + fixedMul(own.ty, parent.yx) + parent.tx;
  t.ty = fixedMul(own.tx, parent.xy) + fixedMul(own.ty, parent.yy) + parent.ty;
  return t;
}

}  // namespace quorrin::truetype
