#pragma once

#include <cstdint>

#include "base/matrix.h"
#include "base/rect.h"

namespace quorrin::imaging {

// The set-up of the sub-pixel path rasterizer that builds shape edges: the
// matrix and its class, the clip box in device pixels and in path space, and
// the origin the edges are computed from (the clip box centre, which keeps
// single-precision coordinates small under large translations). It is a
// different machine from `Rasterizer` (the exact-area scan converter).
class PathRasterizer {
 public:
  // Matrix classes: 0 general; 1..4 axis-aligned by the signs of a and d
  // (++, +-, -+, --); 5..8 quarter turns (a = d = 0) by the signs of b and c.
  [[nodiscard]] static int32_t classifyMatrix(const Matrix& m);

  // Takes the matrix (the device mapping of the path) and the device clip
  // box. With `rebase` the clip box moves to the origin and the matrix's
  // translation with it. `inverse` may give the matrix's inverse (used only
  // without rebase). Sets `failed` when the matrix is singular or the clip
  // box's path-space image leaves the 32-bit range.
  void setup(const IntRect& clip, const Matrix& matrix, const Matrix* inverse, bool rebase);

  // Where the control box of a cubic lies against the path-space clip box:
  // 1 empty or inside (no clipping needed), 2 wholly outside, 3 across an
  // edge (the curve must be clipped). A box with a NaN coordinate is outside.
  [[nodiscard]] int32_t classifyCurveBox(const FloatPoint& p0, const FloatPoint& p1, const FloatPoint& p2,
                                         const FloatPoint& p3) const;

  Matrix matrix{};
  int32_t matrixClass = 0;
  IntRect clip{0, 0, 0, 0};          // device pixels
  IntRect pathClip{0, 0, 0, 0};      // path space, widened by one unit
  FloatRect pathClipFloat{0, 0, 0, 0};
  FloatPoint centre{0, 0};           // path-space image of the clip box centre
  bool failed = false;
  bool widenVertically = false;      // the clip box gains a pixel above and below
  int32_t scale = 1;                 // sub-pixels per pixel
  int32_t originX = 0;               // edge origin offset, sub-pixels
  int32_t originY = 0;
};

}  // namespace quorrin::imaging
