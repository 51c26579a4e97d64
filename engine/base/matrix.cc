/*
 * Affine arithmetic in single precision: inverting, multiplying, mapping boxes, measuring scale
 * and testing overlap. The functions that write a matrix or a box build it in a local first, so
 * the output may be one of the inputs. The overlap test leans on the rest: it maps corners,
 * crosses edges and, when neither settles it, inverts the matrix and calls itself once with the
 * rectangles exchanged.
 */
#include "base/matrix.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace quorrin::imaging {

namespace {

constexpr float kRelativeTolerance = 1.1920929e-7f;  // 2^-23
constexpr float kLargest = 3.4028235e38f;

}  // namespace

int invertMatrix(Matrix& out, const Matrix& m) {
  float absA = std::fabs(m.a);
  float absB = std::fabs(m.b);
  float absC = std::fabs(m.c);
  float absD = std::fabs(m.d);
  if (absA < kRelativeTolerance && absB < kRelativeTolerance && absC < kRelativeTolerance &&
      absD < kRelativeTolerance) {
    return 0;
  }
  float det = m.a * m.d - m.b * m.c;
  float absDet = std::fabs(det);
  // From 1 upward, dividing by the determinant cannot enlarge a term, so no bound is needed.
  if (absDet < 1) {
    // Each quotient term / det must stay a finite float; det = 0 always fails.
    float bound = absDet * kLargest;
    if (!(absA < bound && absB < bound && absC < bound && absD < bound)) return 0;
  }
  float r = 1 / det;
  Matrix inverse;
  inverse.a = m.d * r;
  inverse.b = -m.b * r;
  inverse.c = -m.c * r;
  inverse.d = m.a * r;
  // The translation goes back through the inverted linear part: scale 2 with e = 10 gives a = 0.5
  // and e = -5.
  inverse.e = -m.e * inverse.a - m.f * inverse.c;
  inverse.f = -m.e * inverse.b - m.f * inverse.d;
  out = inverse;
  return 1;
}

void concatMatrix(Matrix& out, const Matrix& m1, const Matrix& m2) {
  Matrix r;
  r.a = m1.a * m2.a + m1.b * m2.c;
  r.b = m1.a * m2.b + m1.b * m2.d;
  r.c = m1.c * m2.a + m1.d * m2.c;
  r.d = m1.c * m2.b + m1.d * m2.d;
  // m1's translation passes through m2: a shift of 10 followed by scale 2 gives e = 20.
  r.e = m1.e * m2.a + m1.f * m2.c + m2.e;
  r.f = m1.e * m2.b + m1.f * m2.d + m2.f;
  out = r;
}

void transformRect(FloatRect& out, const FloatRect& rect, const Matrix& m) {
  const FloatPoint corners[4] = {
      transformPoint(m, {rect.x0, rect.y0}), transformPoint(m, {rect.x1, rect.y0}),
      transformPoint(m, {rect.x0, rect.y1}), transformPoint(m, {rect.x1, rect.y1})};
  FloatRect box{corners[0].x, corners[0].y, corners[0].x, corners[0].y};
  for (const FloatPoint& p : corners) {
    box.x0 = std::min(box.x0, p.x);
    box.y0 = std::min(box.y0, p.y);
    box.x1 = std::max(box.x1, p.x);
    box.y1 = std::max(box.y1, p.y);
  }
  out = box;
}

void matrixScaleFactors(const Matrix& m, float& major, float& minor) {
  float big;
  float small;
  if (m.b == 0 && m.c == 0) {
    big = std::fabs(m.a);
    small = std::fabs(m.d);
  } else {
    // The factors are square roots of the eigenvalues of the rows' dot products: a = 3, b = 0, c =
    // 4, d = 5 gives p = 9, q = 41, r = 12, disc = 40 and the roots of 45 and 5.
    float p = m.a * m.a + m.b * m.b;
    float q = m.c * m.c + m.d * m.d;
    float r = m.a * m.c + m.b * m.d;
    if (std::fabs(r) < kRelativeTolerance * (m.a * m.c)) {
      big = static_cast<float>(std::sqrt(static_cast<double>(p)));
      small = static_cast<float>(std::sqrt(static_cast<double>(q)));
    } else {
      float s = p + q;
      float disc = static_cast<float>(std::sqrt(static_cast<double>((p - q) * (p - q) + 4 * r * r)));
      big = static_cast<float>(std::sqrt(static_cast<double>((s + disc) / 2)));
      // Rounding can bring disc up to or past s for a nearly singular matrix; the test keeps the
      // root from a negative number.
      small = s > disc ? static_cast<float>(std::sqrt(static_cast<double>((s - disc) / 2))) : 0;
    }
  }
  if (small > big) std::swap(small, big);
  major = big;
  minor = small;
}

bool isIdentityMatrix(const float (&matrix)[6]) {
  return matrix[0] == 1.0f && matrix[1] == 0.0f && matrix[2] == 0.0f && matrix[3] == 1.0f &&
         matrix[4] == 0.0f && matrix[5] == 0.0f;
}

bool intersectSegments(FloatPoint a0, FloatPoint a1, FloatPoint b0, FloatPoint b1, FloatPoint& x) {
  const float dax = a1.x - a0.x, day = a1.y - a0.y;
  const float dbx = b1.x - b0.x, dby = b1.y - b0.y;
  // Zero also for overlapping segments on one line and for a segment of no length: they count as
  // not crossing.
  const float d = dax * dby - day * dbx;
  if (d == 0) return false;
  const float ex = b0.x - a0.x, ey = b0.y - a0.y;
  const float t = (ex * dby - ey * dbx) / d;
  const float u = (ex * day - ey * dax) / d;
  if (t < 0 || t > 1 || u < 0 || u > 1) return false;
  x = FloatPoint{a0.x + t * dax, a0.y + t * day};
  return true;
}

bool mappedRectsOverlap(const FloatRect& r1, const FloatRect& r2, const Matrix& t, bool retry) {
  const FloatPoint corners[4] = {
      transformPoint(t, {r2.x0, r2.y0}), transformPoint(t, {r2.x1, r2.y0}),
      transformPoint(t, {r2.x1, r2.y1}), transformPoint(t, {r2.x0, r2.y1})};
  // One bit for each side of r1; a bit left after all four corners means they all lie beyond that
  // side.
  unsigned shared = 15;
  for (const FloatPoint& p : corners) {
    if (p.x >= r1.x0 && p.x < r1.x1 && p.y >= r1.y0 && p.y < r1.y1) return true;
    unsigned code = p.x > r1.x1 ? 2u : (p.x < r1.x0 ? 8u : 0u);
    code |= p.y > r1.y1 ? 1u : (p.y < r1.y0 ? 4u : 0u);
    shared &= code;
  }
  if (shared != 0) return false;
  // r1's edges: bottom, left, top, right.
  const FloatPoint edges[5] = {{r1.x1, r1.y0}, {r1.x0, r1.y0}, {r1.x0, r1.y1}, {r1.x1, r1.y1}, {r1.x1, r1.y0}};
  FloatPoint x{};
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      if (intersectSegments(corners[i], corners[(i + 1) % 4], edges[j], edges[j + 1], x)) return true;
    }
  }
  Matrix inverse;
  // The nested call passes false, so the exchange happens once; a matrix without an inverse
  // answers false.
  return retry && invertMatrix(inverse, t) != 0 && mappedRectsOverlap(r2, r1, inverse, false);
}

}  // namespace quorrin::imaging
