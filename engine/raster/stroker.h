#pragma once

#include <cstdint>

#include "base/matrix.h"
#include "base/rect.h"
#include "raster/arena.h"
#include "raster/path.h"

namespace quorrin {
class AppContext;
}

namespace quorrin::imaging {

enum LineJoin : int32_t { kJoinMiter = 0, kJoinRound = 1, kJoinBevel = 2 };
enum LineCap : int32_t { kCapButt = 0, kCapRound = 1, kCapSquare = 2 };

// Dash lengths: up to 8 inline, more in a block of the context's memory.
class DashVector {
 public:
  DashVector() = default;
  DashVector(const DashVector& other) { assign(other); }
  DashVector& operator=(const DashVector& other);
  ~DashVector() { release(); }

  // Replaces the entries with a copy of `values`; a block that cannot be had
  // raises runtime code 0 and leaves the vector unchanged.
  void set(AppContext& context, const float* values, int32_t count);

  [[nodiscard]] int32_t count() const { return m_count; }
  [[nodiscard]] const float* data() const { return m_block != nullptr ? m_block : m_inline; }
  [[nodiscard]] float operator[](int32_t i) const { return data()[i]; }

 private:
  static constexpr int32_t kInline = 8;
  void assign(const DashVector& other);
  void release();

  float m_inline[kInline]{};
  float* m_block = nullptr;
  int32_t m_count = 0;
  AppContext* m_context = nullptr;
};

struct StrokeParams {
  float width = 1;
  float miterLimit = 10;
  int32_t join = kJoinMiter;
  int32_t cap = kCapButt;
  float dashPhase = 0;
  DashVector dashes;
  // Under a near-uniform scale the stroke is drawn a quarter pixel thinner
  // (the PDF pages' look); documents whose strokes must keep their width
  // turn it off.
  bool thinned = true;
  // A hairline's straight pieces that run along a device axis are moved onto
  // pixel centres, so that the line covers one row or column of pixels fully
  // instead of two partly (the PDF pages' look). Documents drawn as exact
  // vectors turn it off.
  bool gridFitted = true;
};

enum StrokeSegmentKind : uint8_t { kStrokeLine = 2, kStrokeCubic = 4 };

// One piece of a centre line: a line of two points or a cubic of four (start,
// two controls, end), of which the parameter range t0..t1 belongs to the
// sub-path. Several segments may share one point array. Bit 0 of vertexFlags:
// parameter 0 is a vertex of the stroked path; bit 1: parameter 1 is.
struct StrokeSegment {
  const FloatPoint* points;
  float t0;
  float t1;
  uint8_t kind;  // StrokeSegmentKind
  uint8_t vertexFlags;

  [[nodiscard]] bool isCubic() const { return kind == kStrokeCubic; }
  // The last point of the whole segment.
  [[nodiscard]] FloatPoint lastPoint() const { return points[isCubic() ? 3 : 1]; }
  // The whole segment as a path segment (parameters 0..1).
  [[nodiscard]] Segment whole() const { return Segment{points, 0, 1, static_cast<uint8_t>(isCubic() ? 4 : 2), 0}; }
  [[nodiscard]] FloatPoint pointAt(float t) const { return segmentPointAt(whole(), t); }
};

// A centre-line sub-path travelling through the stroke stages.
struct StrokeSubpath {
  explicit StrokeSubpath(TransientHeap& heap) : segments(heap) {}
  void clear() {
    segments.clear();
    closed = false;
    hasCurves = false;
  }
  ArenaVector<StrokeSegment> segments;
  bool closed = false;
  bool hasCurves = false;
};

// Cuts a cubic where its x or its y turns back, so that every piece is
// monotone in both; the inner controls of each piece are kept from pointing
// backwards. Writes at most kMaxMonotonicPieces pieces and returns their
// count.
constexpr int kMaxMonotonicPieces = 5;
int splitCubicMonotonic(FloatPoint (*out)[4], FloatPoint p0, FloatPoint p1, FloatPoint p2, FloatPoint p3);

// Device-dependent stroke set-up: tolerances from the matrix's scale, the
// user-space clip outside which geometry may go, the effective width.
// `params` must outlive the stroker.
class Stroker {
 public:
  Stroker(const StrokeParams& params, const IntRect& deviceClip, const Matrix& matrix);

  // Appends the outline of the stroke of `source` to `out` (in the path's
  // user space, to be filled with the non-zero rule under the same matrix),
  // hairlines, dashed or not, as lines one device pixel wide (nothing for a
  // singular matrix). Raises the heap's errors.
  void strokePath(TransientHeap& heap, const Path& source, Path& out) const;

  // 0 inside the clip or on it; 1..8 the outer regions (1 left-above, 2 above,
  // 3 right-above, 4 right, 5 right-below, 6 below, 7 left-below, 8 left).
  [[nodiscard]] int outcode(FloatPoint p) const;
  // True when all four points lie in the same outer region.
  [[nodiscard]] bool curveOutside(FloatPoint p0, FloatPoint p1, FloatPoint p2, FloatPoint p3) const;
  // The dash gap at or below which straight sub-paths show no gap.
  [[nodiscard]] float capExtent() const;

  [[nodiscard]] const StrokeParams& params() const { return *m_params; }
  [[nodiscard]] const FloatRect& clip() const { return m_clip; }
  [[nodiscard]] float width() const { return m_width; }
  [[nodiscard]] float halfWidth() const { return m_halfWidth; }
  [[nodiscard]] float flatness() const { return m_flatness; }
  // How far a curve may be replaced by chords; 0 when curves stay cubics
  // (dashed strokes, which measure along the curve, and wide strokes, whose
  // offsets magnify chord errors).
  [[nodiscard]] float curveTolerance() const { return m_curveTolerance; }
  [[nodiscard]] float pixelSize() const { return m_pixelSize; }
  // At most 0.3 device pixels wide (line width 0 among them): drawn one pixel
  // wide, on the pixel grid when grid fitted.
  [[nodiscard]] bool hairline() const { return m_hairline; }
  [[nodiscard]] bool degenerate() const { return m_degenerate; }

 private:
  // `path` with the points of its straight pieces along a device axis moved
  // onto pixel centres (StrokeParams::gridFitted), in the transient heap.
  [[nodiscard]] Path gridFittedPath(TransientHeap& heap, const Path& path) const;

  const StrokeParams* m_params;
  float m_pixelSize = 0;
  FloatRect m_clip{};
  float m_flatness = 0;
  float m_curveTolerance = 0;
  bool m_hairline = false;
  bool m_degenerate = false;
  bool m_gridFitted = false;
  Matrix m_matrix{};
  Matrix m_inverse{};
  float m_width = 0;
  float m_halfWidth = 0;
  float m_halfWidthSquared = 0;
};

}  // namespace quorrin::imaging
