// Scaling of TrueType glyphs: the stretched device space in which glyphs are
// hinted, the integer routines that map font units to 26.6 pixels, and the
// matrix operations of the glyph loader.
#include <limits>

#include "fontscaler/fixed_point.h"
#include "fontscaler/status.h"
#include "fontscaler/truetype_scaler_internal.h"

namespace mtext::cts {

namespace {

// Font units become 26.6 pixels through one of three integer routines, which chooseScaling picks
// per axis together with the ScaleParameters the routine reads. setupScaling brings the matrix to
// device resolution, takes the larger absolute entry of each row as that axis's stretch, and
// stores routines, parameters and aspect ratios in HintingGlobals. transformPoints can divide such
// a stretch back out of a matrix, so that points already scaled by it receive just the remaining
// transform. A routine and its parameters belong together: the fixed-factor paths leave numerator
// and denominator at 0.
constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
constexpr int32_t kMin = std::numeric_limits<int32_t>::min();

int32_t low32(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v))); }

// value · size · resolution / 72 rounded on magnitudes, saturated.
int32_t pixelsPerEm(int32_t pointSize, int32_t resolution) {
  // The 64-bit product is exact. In 16.16, 12 points at 96 dpi give 786432 * 96 / 72 = 1048576,
  // which is 16.0 pixels.
  int64_t product = int64_t(pointSize) * resolution;
  uint64_t magnitude = product < 0 ? uint64_t(-product) : uint64_t(product);
  uint64_t q = (magnitude + 36) / 72;
  if (q > uint64_t(kMax)) return product < 0 ? kMin : kMax;
  return product < 0 ? -int32_t(q) : int32_t(q);
}

// a - u·t / w on 64 bits, rounded to nearest, saturated.
int32_t removeTerm(int32_t a, int32_t u, int32_t t, int32_t w) {
  if (w == 0) return a;
  int64_t p = int64_t(u) * t;
  int64_t half = (w < 0 ? -int64_t(w) : int64_t(w)) / 2;
  int64_t q = ((p < 0) != (w < 0) ? p - (p < 0 ? -half : half) : p + (p < 0 ? -half : half)) / w;
  int64_t r = int64_t(a) - q;
  return r > kMax ? kMax : r < kMin ? kMin : int32_t(r);
}

int32_t roundToPixel16(int32_t s) { return int32_t((int64_t(s) + 0x8000) & ~int64_t(0xFFFF)); }

}  // namespace

int32_t scaleByShift(const ScaleParameters* p, int32_t v) {
  int32_t shift = p->shift < 31 ? p->shift : 31;
  // Half the denominator is added before the arithmetic shift, so halves go up: with 128 / 256 and
  // shift 8, v = 1 gives 1 but v = -1 gives 0.
  return low32((int64_t(p->denominator / 2) + int64_t(v) * p->numerator) >> shift);
}

int32_t scaleByDivide(const ScaleParameters* p, int32_t v) {
  if (p->denominator == 0) return v >= 0 ? kMax : kMin;
  int64_t half = p->denominator / 2;
  int64_t product = int64_t(v) * p->numerator;
  return low32((v >= 0 ? product + half : product - half) / p->denominator);
}

int32_t scaleByFixedMul(const ScaleParameters* p, int32_t v) { return fixedMul(v, p->factor); }

int32_t scaleFrom26Dot6(ScaleRoutine routine, const ScaleParameters* p, int32_t v) {
  // The shift by 22 removes the factor's 16 fraction bits and the input's 6: with factor 0x8000,
  // 64000 (1000 units) gives 500.
  if (routine == scaleByFixedMul) return low32((int64_t(v) * p->factor + (int64_t(1) << 21)) >> 22);
  // The numerator carries the factor 64 that the input already has.
  ScaleParameters q = *p;
  q.numerator = p->numerator >> 6;
  return routine(&q, v);
}

// A 64th of the factor as divisor leaves the result in 26.6 font units: with factor 0x8000, 500 /
// 512 in 16.16 is 64000, or 1000 units. This works for each routine because chooseScaling always
// sets factor.
int32_t unscaleTo26Dot6(const ScaleParameters* p, int32_t v) { return fixedDiv(v, p->factor >> 6); }

void chooseScaling(int32_t stretch, int32_t denominator, ScaleParameters* p, ScaleRoutine* routine) {
  uint32_t numerator = static_cast<uint32_t>(stretch);
  uint32_t den = static_cast<uint32_t>(denominator);
  // All common factors of 2 but one are removed: a stretch of 16.0 (0x100000) over 2048 << 16
  // shares 20 zero bits, so both shift by 19 and leave 2 / 256.
  int32_t k = trailingZeroBits(numerator | den) - 1;
  if (k > 0) {
    numerator >>= k;
    den >>= k;
  }
  *p = ScaleParameters{};
  // From 0x2000000 on, the multiplication by 64 below would reach bit 31, so the denominator is
  // divided by 64 instead.
  if (numerator >= 0x2000000) {
    p->factor = fixedDiv(int32_t(numerator), int32_t(den >> 6));
    *routine = scaleByFixedMul;
    return;
  }
  numerator <<= 6;
  p->factor = fixedDiv(int32_t(numerator), int32_t(den));
  // Large numerators go by the rounded 16.16 factor, small ones keep the ratio itself: 12.5 pixels
  // over 1000 units reduces to 3200 / 4000 and is divided.
  if (numerator >= 0x8000) {
    *routine = scaleByFixedMul;
    return;
  }
  p->numerator = int32_t(numerator);
  p->denominator = int32_t(den);
  int32_t shift = log2Exact(den);
  if (shift >= 0) {
    p->shift = shift;
    *routine = scaleByShift;
  } else {
    *routine = scaleByDivide;
  }
}

int32_t setupScaling(HintingGlobals* g, int32_t integerPpem, int32_t m[9], uint16_t unitsPerEm, int32_t pointSize,
                     int32_t xResolution, int32_t yResolution, uint16_t* reportedPpem) {
  // Taken before the matrix is changed, since the flag describes the caller's matrix.
  bool rotated = m[0] != 0 && m[1] != 0;
  int32_t fx = pixelsPerEm(pointSize, xResolution);
  int32_t fy = pixelsPerEm(pointSize, yResolution);
  m[0] = fixedMul(m[0], fx);
  m[3] = fixedMul(m[3], fx);
  m[6] = fixedMul(m[6], fx);
  m[1] = fixedMul(m[1], fy);
  m[4] = fixedMul(m[4], fy);
  m[7] = fixedMul(m[7], fy);
  // Perspective terms are folded into the linear part.
  if (m[2] != 0) {
    m[0] = removeTerm(m[0], m[2], m[6], m[8]);
    m[1] = removeTerm(m[1], m[2], m[7], m[8]);
  }
  if (m[5] != 0) {
    m[3] = removeTerm(m[3], m[5], m[6], m[8]);
    m[4] = removeTerm(m[4], m[5], m[7], m[8]);
  }
  m[6] = m[7] = 0;
  m[8] = int32_t((int64_t(m[8]) + 2) >> 14);

  int32_t xs = maxAbs(m[0], m[1]);
  int32_t ys = maxAbs(m[3], m[4]);
  g->xStretchUnrounded = xs;
  g->yStretchUnrounded = ys;
  if (integerPpem) {
    xs = roundToPixel16(xs);
    ys = roundToPixel16(ys);
  }
  g->xStretch = xs;
  g->yStretch = ys;
  // The em is put in 16.16 like the stretches, so their quotient is pixels per font unit.
  // chooseScaling reads it back as unsigned, which keeps ems of 0x8000 and more intact.
  int32_t emDenominator = int32_t(uint32_t(unitsPerEm) << 16);
  chooseScaling(xs, emDenominator, &g->fontX, &g->fontXRoutine);
  chooseScaling(ys, emDenominator, &g->fontY, &g->fontYRoutine);
  // Control values are scaled by the larger stretch, so neither aspect exceeds 1.0: stretches of
  // 12 and 16 give xAspect 0xC000 and yAspect 0x10000.
  if (xs < ys) {
    g->controlValue = g->fontY;
    g->controlValueRoutine = g->fontYRoutine;
    g->xAspect = fixedDiv(xs, ys);
    g->yAspect = 0x10000;
  } else {
    g->controlValue = g->fontX;
    g->controlValueRoutine = g->fontXRoutine;
    g->xAspect = 0x10000;
    g->yAspect = fixedDiv(ys, xs);
  }
  *reportedPpem = uint16_t((int64_t(ys) + 0x8000) >> 16);
  g->ppem = uint16_t((int64_t(xs > ys ? xs : ys) + 0x8000) >> 16);
  g->pointSize = int16_t((int64_t(pointSize) + 0x8000) >> 16);
  g->equalStretch = xs == ys;
  g->getInfoFlags = (rotated ? 1 : 0) | (xs != ys ? 2 : 0);
  return 0;
}

void setupComponentScaling(HintingGlobals* g, const int32_t m[9], uint16_t unitsPerEm) {
  int32_t emDenominator = int32_t(uint32_t(unitsPerEm) << 16);
  chooseScaling(maxAbs(m[0], m[1]), emDenominator, &g->componentX, &g->componentXRoutine);
  chooseScaling(maxAbs(m[3], m[4]), emDenominator, &g->componentY, &g->componentYRoutine);
}

void concatMatrix(const int32_t c[9], int32_t m[9]) {
  // The products go to locals first because each old entry of m is needed twice. The last row of m
  // stays, and the third column of c is not read.
  int32_t a = saturatingAdd(fixedMul(c[0], m[0]), fixedMul(c[1], m[3]));
  int32_t b = saturatingAdd(fixedMul(c[0], m[1]), fixedMul(c[1], m[4]));
  int32_t u = saturatingAdd(fixedMul(c[0], m[2]), fixedMul(c[1], m[5]));
  int32_t cc = saturatingAdd(fixedMul(c[3], m[0]), fixedMul(c[4], m[3]));
  int32_t d = saturatingAdd(fixedMul(c[3], m[1]), fixedMul(c[4], m[4]));
  int32_t v = saturatingAdd(fixedMul(c[3], m[2]), fixedMul(c[4], m[5]));
  m[0] = a;
  m[1] = b;
  m[2] = u;
  m[3] = cc;
  m[4] = d;
  m[5] = v;
}

void transformPoints(int32_t count, int32_t* x, int32_t* y, const int32_t m[9], int32_t xDivisor, int32_t yDivisor,
                     int32_t xFactor, int32_t yFactor) {
  if (xDivisor == 0 || yDivisor == 0) {
    for (int32_t i = 0; i < count; ++i) x[i] = y[i] = 0;
    return;
  }
  int32_t g = m[0], mm = m[1], h = m[3], l = m[4];
  // Taking the divisor out of the matrix avoids stretching twice: with m[0] at 12.5 and points
  // scaled for 13.0, x is multiplied by about 0.96.
  if (xDivisor != 0x10000) {
    g = fixedDiv(g, xDivisor);
    mm = fixedDiv(mm, xDivisor);
  }
  if (yDivisor != 0x10000) {
    h = fixedDiv(h, yDivisor);
    l = fixedDiv(l, yDivisor);
  }
  // Without a rotation or skew the cross terms are products with 0, which
  // are 0 and add nothing: the loop over each axis alone gives the same.
  if (mm == 0 && h == 0) {
    for (int32_t i = 0; i < count; ++i) x[i] = fixedMul(fixedMul(g, x[i]), xFactor);
    for (int32_t i = 0; i < count; ++i) y[i] = fixedMul(fixedMul(l, y[i]), yFactor);
    return;
  }
  for (int32_t i = 0; i < count; ++i) {
    int32_t px = x[i], py = y[i];
    x[i] = fixedMul(saturatingAdd(fixedMul(g, px), fixedMul(h, py)), xFactor);
    y[i] = fixedMul(saturatingAdd(fixedMul(mm, px), fixedMul(l, py)), yFactor);
  }
}

}  // namespace mtext::cts
