#pragma once

#include "foundation/value.h"

namespace uft {
struct StructDescriptor;
}

namespace svg {

// The struct type "svg::Matrix": an affine map
//   x' = a·x + c·y + e,  y' = b·x + d·y + f.
// A Matrix value answers the interface "transform" by writing its six
// floats a to f into the float[6] that the caller's out points to.
struct Matrix {
  float a = 1;
  float b = 0;
  float c = 0;
  float d = 1;
  float e = 0;
  float f = 0;

  // The identity.
  Matrix() = default;
  Matrix(float a0, float b0, float c0, float d0, float e0, float f0)
      : a(a0), b(b0), c(c0), d(d0), e(e0), f(f0) {}

  [[nodiscard]] static const uft::StructDescriptor* descriptor();
  // The payload when value is a matrix, else null.
  [[nodiscard]] static const Matrix* fromValue(const uft::Value& value);
  // A new matrix value (count 1).
  [[nodiscard]] static uft::Value make(const Matrix& matrix);
  // A new translation value (1, 0, 0, 1, tx, ty).
  [[nodiscard]] static uft::Value sharedTranslation(float tx, float ty);
  // The matrix a value answers for "transform" (a Matrix, a TransformList),
  // or false with *out unchanged.
  static bool queryTransform(const uft::Value& value, Matrix* out);

  // this = this × m: m is applied first, then this.
  void postMultiply(const Matrix& m);
  // this = m × this: this is applied first, then m.
  void preMultiply(const Matrix& m);
  // Writes the inverse into out and returns true; a singular matrix (one
  // whose inverse would not fit in floats) leaves out unchanged and returns
  // false.
  [[nodiscard]] bool invert(Matrix* out) const;
  // Maps the point in place.
  void transformPoint(float* x, float* y) const;

  friend bool operator==(const Matrix& p, const Matrix& q) {
    return p.a == q.a && p.b == q.b && p.c == q.c && p.d == q.d && p.e == q.e && p.f == q.f;
  }
};

}  // namespace svg
