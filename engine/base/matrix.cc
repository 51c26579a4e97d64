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

}  // namespace quorrin::imaging
