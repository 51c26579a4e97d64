#pragma once

#include "base/rect.h"

namespace quorrin::imaging {

// Affine matrix [a b c d e f]: (x, y) maps to (a·x + c·y + e, b·x + d·y + f).
// Single precision, as all device geometry.
struct Matrix {
  float a = 1;
  float b = 0;
  float c = 0;
  float d = 1;
  float e = 0;
  float f = 0;

  friend bool operator==(const Matrix& p, const Matrix& q) {
    return p.a == q.a && p.b == q.b && p.c == q.c && p.d == q.d && p.e == q.e && p.f == q.f;
  }
};

struct FloatPoint {
  float x;
  float y;

  friend bool operator==(const FloatPoint& p, const FloatPoint& q) {
    return p.x == q.x && p.y == q.y;
  }
};

// True only for exactly [1 0 0 1 0 0].
[[nodiscard]] bool isIdentityMatrix(const float (&matrix)[6]);

// The point `p` maps to under `m`.
[[nodiscard]] inline FloatPoint transformPoint(const Matrix& m, FloatPoint p) {
  return FloatPoint{m.a * p.x + m.c * p.y + m.e, m.b * p.x + m.d * p.y + m.f};
}

// Writes the inverse of `m` to `out` and returns 1, or returns 0 and leaves
// `out` untouched when `m` is singular: all four linear terms below 2^-23 in
// magnitude, or a determinant so small that some term divided by it would
// pass the largest float. Divides once.
int invertMatrix(Matrix& out, const Matrix& m);

// out = m1 × m2: applying `out` applies m1, then m2. `out` may alias either.
void concatMatrix(Matrix& out, const Matrix& m1, const Matrix& m2);

// The bounding box of the four corners of `rect` under `m`.
void transformRect(FloatRect& out, const FloatRect& rect, const Matrix& m);

// Where segments a0-a1 and b0-b1 cross, both bounded; false when they do
// not (parallel segments never cross).
[[nodiscard]] bool intersectSegments(FloatPoint a0, FloatPoint a1, FloatPoint b0, FloatPoint b1, FloatPoint& x);

// Whether `r2` mapped through `t` meets `r1`: a mapped corner inside `r1`
// (half-open), or an edge of the mapped quadrilateral crossing an edge of
// `r1`; corners all beyond one side of `r1` answer false at once. With
// `retry`, `r1` lying wholly inside the mapped `r2` is found by the same
// test with the roles exchanged under the inverse of `t`.
[[nodiscard]] bool mappedRectsOverlap(const FloatRect& r1, const FloatRect& r2, const Matrix& t, bool retry);

// The two singular values of the linear part of `m`, the larger in `major`.
void matrixScaleFactors(const Matrix& m, float& major, float& minor);

}  // namespace quorrin::imaging
