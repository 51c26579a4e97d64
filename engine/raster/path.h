#pragma once

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdint>

#include "base/matrix.h"
#include "raster/arena.h"

namespace quorrin::imaging {

// Kinds of path points. A cubic is three kCurve points (two controls, then the
// end point) after its start point.
enum PathPointKind : int32_t { kMoveTo = 0, kLineTo = 1, kCurve = 2, kClose = 3 };

struct PathPoint {
  float x;
  float y;
  int32_t kind;
};
static_assert(sizeof(PathPoint) == 12);

// A path point mapped through `m` in double precision, as the rasterizer
// maps it: whoever must know where its edges fall (a fill's reach) maps the
// same way.
struct MappedPoint {
  double x;
  double y;
};
inline MappedPoint mapPathPoint(const Matrix& m, float x, float y) {
  return MappedPoint{double{m.a} * x + double{m.c} * y + m.e, double{m.b} * x + double{m.d} * y + m.f};
}

// A path: a chunked list of typed points in the transient heap. Points never
// move once appended. A closepath point carries the sub-path's start
// (rectangles) or (0, 0) (the path writer): readers close to the start point
// they saved at the moveto.
class Path {
 public:
  static constexpr uint32_t kDefaultChunkPoints = 32;

  explicit Path(TransientHeap& heap, uint32_t chunkPoints = kDefaultChunkPoints)
      : m_points(heap, chunkPoints), m_heap(&heap) {}
  // A new path in the same heap with copies of every point of `other`.
  Path(const Path& other);
  Path(Path&&) = default;
  Path& operator=(const Path&) = delete;

  // A new path (chunk size 10) holding the rectangle: move to (x, y), lines to
  // (x, y + h), (x + w, y + h), (x + w, y) and a close carrying (x, y).
  [[nodiscard]] static Path rectangle(TransientHeap& heap, float x, float y, float w, float h);

  PathPoint* append(const PathPoint& point) { return m_points.push(point); }
  PathPoint* append(float x, float y, int32_t kind) { return m_points.push(PathPoint{x, y, kind}); }

  // Appends every point of this path, mapped by `m`, to `target`.
  void transformInto(Path& target, const Matrix& m) const;

  [[nodiscard]] int32_t count() const { return m_points.count(); }
  [[nodiscard]] const PathPoint& at(int32_t i) const { return m_points.at(i); }
  // Point `i` as a position to step on from, for walks over the points.
  [[nodiscard]] ChunkedList<PathPoint>::Cursor cursorAt(int32_t i) const { return m_points.cursorAt(i); }
  [[nodiscard]] const ChunkedList<PathPoint>& points() const { return m_points; }
  [[nodiscard]] TransientHeap& heap() const { return *m_heap; }

  template <typename F>
  void forEach(F&& f) const {
    m_points.forEach(f);
  }

 private:
  ChunkedList<PathPoint> m_points;
  TransientHeap* m_heap;
};

// The chords flattenCubic cuts the cubic with control points (x[i], y[i])
// into: the least count (at most maxChords) whose chords lie within
// `flatness` of the curve, d being the larger second difference of the
// control polygon. One or two chords run between points of the curve at
// equal parameter steps n: 3/4 · d / n² bounds their distance from it. From
// three chords on, the curve is cut at n = count − 1 equal steps offset by
// half a step, the inner points moved off the curve (see cubicChords) so
// that each chord crosses it, and (3/8) · d / n² bounds the distance: about
// a fifth fewer chords for the same flatness.
[[nodiscard]] inline int32_t cubicChordCount(const double x[4], const double y[4], double flatness, int32_t maxChords) {
  // The larger length from its square (a square root instead of two calls
  // of hypot; an overflow to infinity asks for the most chords, as the
  // length itself would), in single precision: a count needs no more, and
  // its square roots wait less. The flatness divides a constant, which a
  // caller's constant flatness folds.
  auto squared = [](double dx, double dy) { return dx * dx + dy * dy; };
  const double q = std::max(squared(x[0] - 2 * x[1] + x[2], y[0] - 2 * y[1] + y[2]),
                            squared(x[1] - 2 * x[2] + x[3], y[1] - 2 * y[2] + y[3]));
  const float d = std::sqrt(static_cast<float>(q));
  const auto f = static_cast<float>(flatness);
  if (!(d > 0) || 0.75f * d <= f) return 1;
  const float chords = 0.75f * d <= 4 * f ? 2.0f : std::ceil(std::sqrt(d * static_cast<float>(0.375 / flatness))) + 1;
  return static_cast<int32_t>(std::clamp(chords, 1.0f, static_cast<float>(maxChords)));
}

// Cuts the cubic with control points (x[i], y[i]) into n >= 1 chords,
// calling chord(x0, y0, x1, y1) for each in order; the first starts exactly
// at x[0], y[0] and the last ends exactly at x[3], y[3]. Up to two chords
// end on the curve at equal parameter steps. From three on, the inner chord
// ends lie at parameters (k − 1/2) / (n − 1), k = 1 .. n − 1, each moved from
// its point of the curve by −1/16 of the curve's second difference there
// (the three points a step apart centred on it): within a step the curve
// bends away from its chord by 1/8 of that difference at the middle, so the
// moved chord lies 1/16 on either side of the curve instead of 1/8 on one,
// and the two half-step chords at the ends stay within 1/16 too. The area
// the chords cut off the inside of a bend shrinks to a quarter.
template <typename Chord>
void cubicChords(const double x[4], const double y[4], int32_t n, Chord&& chord) {
  // The points are stepped by forward differences of the cubic's power
  // form, from the parameter t0 (−h/2 for offset steps): three additions
  // per axis and point, no division. In double the rounding that builds up
  // over the steps stays far below a flattening's flatness while the caller
  // bounds n (a thousand or so at most). Each point is passed on as a chord
  // as soon as it is found; the last chord ends on the curve's end point
  // itself, which no step is taken for.
  assert(n >= 1);
  const bool offset = n >= 3;
  const double h = 1.0 / (offset ? n - 1 : n);
  const double t0 = offset ? -0.5 * h : 0.0;
  const double bend = offset ? 1.0 / 16 : 0.0;
  struct Axis {
    double p, d1, d2, d3;
  };
  auto start = [h, t0](const double v[4]) {
    const double a = v[3] - v[0] + 3 * (v[1] - v[2]);
    const double b = 3 * (v[0] - 2 * v[1] + v[2]);
    const double c = 3 * (v[1] - v[0]);
    const double p = ((a * t0 + b) * t0 + c) * t0 + v[0];
    const double d1 = a * h * (3 * t0 * t0 + 3 * t0 * h + h * h) + b * h * (2 * t0 + h) + c * h;
    const double d2 = 6 * a * h * h * (t0 + h) + 2 * b * h * h;
    return Axis{p, d1, d2, 6 * a * h * h * h};
  };
  // The next point, moved by −bend times the second difference centred on
  // it (the one of the step before it).
  auto step = [bend](Axis& s) {
    s.p += s.d1;
    const double moved = s.p - bend * s.d2;
    s.d1 += s.d2;
    s.d2 += s.d3;
    return moved;
  };
  Axis ax = start(x);
  Axis ay = start(y);
  double px = x[0];
  double py = y[0];
  for (int32_t k = 1; k < n; ++k) {
    const double qx = step(ax);
    const double qy = step(ay);
    chord(px, py, qx, qy);
    px = qx;
    py = qy;
  }
  chord(px, py, x[3], y[3]);
}

// Flattens the cubic with control points (x[i], y[i]) into the
// cubicChordCount chords of cubicChords, calling chord(x0, y0, x1, y1) for
// each in order.
template <typename Chord>
void flattenCubic(const double x[4], const double y[4], double flatness, int32_t maxChords, Chord&& chord) {
  cubicChords(x, y, cubicChordCount(x, y, flatness, maxChords), chord);
}

// Kinds of path-writer elements.
enum PathElementKind : int32_t {
  kElementEmpty = 0,
  kElementMove = 1,
  kElementLine = 2,
  kElementCurve = 3,
  kElementClose = 4
};

// One buffered element: up to three points.
struct PathElement {
  FloatPoint points[3];
  int32_t kind;
};

// Buffers path elements one behind, so that a producer can amend the last
// element before it reaches the path. Coordinates are scaled when flushed.
class PathWriter {
 public:
  explicit PathWriter(Path& target, float scale = 1) : m_path(&target), m_scale(scale) {}
  PathWriter(const PathWriter&) = delete;
  PathWriter& operator=(const PathWriter&) = delete;

  // The element waiting to be written; the producer fills it.
  [[nodiscard]] PathElement& pending() { return *m_pending; }
  [[nodiscard]] PathElement& other() { return *m_other; }
  [[nodiscard]] Path& path() const { return *m_path; }

  // Writes the pending element to the path (a closepath as (0, 0)), scaled
  // when the scale is not exactly 1; empties it and swaps the two slots.
  void flushPending();

 private:
  Path* m_path;
  float m_scale;
  PathElement m_slots[2]{};
  PathElement* m_pending = &m_slots[0];
  PathElement* m_other = &m_slots[1];
};

// A line (2 points) or cubic (4 points: start, two controls, end), of which the
// parameter range t0..t1 is in use.
struct Segment {
  const FloatPoint* points;
  float t0;
  float t1;
  uint8_t pointCount;
  uint8_t vertexFlags;
};

// A cubic in power form, c0 + t·(c1 + t·(c2 + t·c3)) per axis, for a curve
// evaluated at many parameters: at(t) is cubicPointAt for 0 < t < 1.
struct CubicPowerForm {
  CubicPowerForm(FloatPoint p0, FloatPoint p1, FloatPoint p2, FloatPoint p3);
  [[nodiscard]] FloatPoint at(float t) const {
    return FloatPoint{c0.x + t * (c1.x + t * (c2.x + t * c3.x)), c0.y + t * (c1.y + t * (c2.y + t * c3.y))};
  }
  FloatPoint c0;
  FloatPoint c1;
  FloatPoint c2;
  FloatPoint c3;
};

// The point of a cubic at t (Horner form); t = 0 and t = 1 give the end points
// exactly.
[[nodiscard]] FloatPoint cubicPointAt(FloatPoint p0, FloatPoint p1, FloatPoint p2, FloatPoint p3,
                                      float t);
// The point of a segment at t: a cubic for 4 points, otherwise a line (inline:
// the stroker takes the ends of every line piece so).
[[nodiscard]] inline FloatPoint segmentPointAt(const Segment& segment, float t) {
  const FloatPoint* p = segment.points;
  if (segment.pointCount == 4) return cubicPointAt(p[0], p[1], p[2], p[3], t);
  if (t == 0) return p[0];
  if (t == 1) return p[1];
  return FloatPoint{p[0].x + t * (p[1].x - p[0].x), p[0].y + t * (p[1].y - p[0].y)};
}
// Control points of the part t0..t1 of a cubic.
void cubicSubrange(const FloatPoint p[4], float t0, float t1, FloatPoint out[4]);

}  // namespace quorrin::imaging
