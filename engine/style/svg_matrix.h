#pragma once

#include "base/matrix.h"
#include "foundation/value.h"

namespace uft {
struct StructDescriptor;
}

namespace svg {

// The struct type "svg::Matrix": the imaging code's affine matrix
//   x' = a·x + c·y + e,  y' = b·x + d·y + f
// as a value. A Matrix value answers the interface "transform" by writing its
// six floats a to f into the float[6] that the caller's out points to.
struct Matrix : quorrin::imaging::Matrix {
  // The identity.
  Matrix() = default;
  Matrix(float a0, float b0, float c0, float d0, float e0, float f0)
      : quorrin::imaging::Matrix{a0, b0, c0, d0, e0, f0} {}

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
  void postMultiply(const Matrix& m) { quorrin::imaging::concatMatrix(*this, m, *this); }
  // this = m × this: this is applied first, then m.
  void preMultiply(const Matrix& m) { quorrin::imaging::concatMatrix(*this, *this, m); }
  // Writes the inverse into out and returns true; a singular matrix (one
  // whose inverse would not fit in floats) leaves out unchanged and returns
  // false.
  [[nodiscard]] bool invert(Matrix* out) const { return quorrin::imaging::invertMatrix(*out, *this) != 0; }
  // Maps the point in place.
  void transformPoint(float* x, float* y) const {
    const quorrin::imaging::FloatPoint p = quorrin::imaging::transformPoint(*this, {*x, *y});
    *x = p.x;
    *y = p.y;
  }
};

}  // namespace svg
