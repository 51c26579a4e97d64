#pragma once

#include <cstdint>

#include "base/matrix.h"
#include "base/rect.h"
#include "raster/arena.h"

namespace quorrin::imaging {

class Path;

// One line of an outline in sub-pixel device space, its upper end first.
struct RasterEdge {
  double x0;
  double y0;
  double x1;
  double y1;  // > y0
  double slope;  // dx/dy
  int32_t direction;  // +1 where the outline runs down (y growing), -1 up
};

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

  // Walks the points [first, end) of `path` (to its end when end < 0) under
  // `pathMatrix`, scaled by `scale` sub-pixels per pixel, into `edges`:
  // lines, cubics flattened to within a tenth of a sub-pixel, every sub-path
  // closed to its start; horizontal lines give no edge. A point that is not
  // finite after the matrix leaves the path empty. Charges 500 work units a
  // point to the heap's context. Returns the device box of the edges in
  // sub-pixels, empty (x0 > x1) when there is none.
  FloatRect rasterizePath(ArenaVector<RasterEdge>& edges, const Path& path, const Matrix& pathMatrix,
                          int32_t first, int32_t end);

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

 private:
  // Path walk steps, in sub-pixel device space.
  void lineTo(double x, double y);
  void curveTo(const double x[4], const double y[4]);
  void closeSubpath();

  ArenaVector<RasterEdge>* m_edges = nullptr;
  double m_currentX = 0;
  double m_currentY = 0;
  double m_startX = 0;
  double m_startY = 0;
  FloatRect m_box{0, 0, 0, 0};
};

}  // namespace quorrin::imaging
