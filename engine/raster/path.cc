/*
 * Stores paths as typed points, feeds them from a two-slot element buffer, and evaluates and cuts
 * cubics. The cutting code takes its end points from the power form and its tangents from the
 * derivative, so a part of a curve is again a cubic.
 */
#include "raster/path.h"

namespace quorrin::imaging {

// The heap is read from `other` because m_points is initialised before m_heap.
Path::Path(const Path& other) : m_points(*other.m_heap, other.m_points.chunkSize()), m_heap(other.m_heap) {
  other.forEach([this](const PathPoint& p) { m_points.push(p); });
}

Path Path::rectangle(TransientHeap& heap, float x, float y, float w, float h) {
  Path path(heap, 10);
  path.append(x, y, kMoveTo);
  path.append(x, y + h, kLineTo);
  path.append(x + w, y + h, kLineTo);
  path.append(x + w, y, kLineTo);
  path.append(x, y, kClose);
  return path;
}

void Path::transformInto(Path& target, const Matrix& m) const {
  forEach([&](const PathPoint& p) {
    FloatPoint q = transformPoint(m, {p.x, p.y});
    target.append(q.x, q.y, p.kind);
  });
}

void PathWriter::flushPending() {
  PathElement& element = *m_pending;
  auto put = [&](FloatPoint p, int32_t kind) {
    if (m_scale != 1) {
      p.x *= m_scale;
      p.y *= m_scale;
    }
    m_path->append(p.x, p.y, kind);
  };
  switch (element.kind) {
    case kElementMove:
      put(element.points[0], kMoveTo);
      break;
    case kElementLine:
      put(element.points[0], kLineTo);
      break;
    case kElementCurve:
      for (const FloatPoint& p : element.points) put(p, kCurve);
      break;
    case kElementClose:
      put(FloatPoint{0, 0}, kClose);
      break;
    default:
      break;
  }
  // The slots swap even when nothing was written, so a reference taken from pending() before the
  // call is the one other() returns after it.
  element.kind = kElementEmpty;
  PathElement* swap = m_pending;
  m_pending = m_other;
  m_other = swap;
}

CubicPowerForm::CubicPowerForm(FloatPoint p0, FloatPoint p1, FloatPoint p2, FloatPoint p3) : c0(p0) {
  auto axis = [](float v0, float v1, float v2, float v3, float& k1, float& k2, float& k3) {
    // For the values 0, 1, 3, 4 this gives 3, 3 and -2, which with the start value 0 sum to the
    // end value 4 at t = 1.
    k1 = 3 * (v1 - v0);
    k2 = 3 * (v2 - v1) - k1;
    k3 = v3 - v0 - 3 * (v2 - v1);
  };
  axis(p0.x, p1.x, p2.x, p3.x, c1.x, c2.x, c3.x);
  axis(p0.y, p1.y, p2.y, p3.y, c1.y, c2.y, c3.y);
}

FloatPoint cubicPointAt(FloatPoint p0, FloatPoint p1, FloatPoint p2, FloatPoint p3, float t) {
  // The ends skip the power form, whose rounded sum may miss p3, so that adjoining pieces meet
  // exactly.
  if (t == 0) return p0;
  if (t == 1) return p3;
  return CubicPowerForm(p0, p1, p2, p3).at(t);
}

namespace {

// The derivative of a cubic at t.
FloatPoint cubicDerivativeAt(const FloatPoint p[4], float t) {
  auto axis = [t](float v0, float v1, float v2, float v3) {
    float a = v1 - v0;
    float b = v2 - v1;
    float c = v3 - v2;
    float s = 1 - t;
    return 3 * (s * s * a + 2 * s * t * b + t * t * c);
  };
  return FloatPoint{axis(p[0].x, p[1].x, p[2].x, p[3].x), axis(p[0].y, p[1].y, p[2].y, p[3].y)};
}

}  // namespace

void cubicSubrange(const FloatPoint p[4], float t0, float t1, FloatPoint out[4]) {
  if (t0 == 0 && t1 == 1) {
    for (int i = 0; i < 4; ++i) out[i] = p[i];
    return;
  }
  constexpr float kThird = 0.33333334f;
  // A cubic's inner control points lie a third of the range along the end tangents. For 0, 3, 6, 9
  // on one axis and the range 0 to 0.5, the derivative is 9 and delta 1/6, giving 0, 1.5, 3, 4.5.
  // Everything is computed before `out` is written, so `out` may be `p` itself.
  float delta = (t1 - t0) * kThird;
  FloatPoint q0 = cubicPointAt(p[0], p[1], p[2], p[3], t0);
  FloatPoint q3 = cubicPointAt(p[0], p[1], p[2], p[3], t1);
  FloatPoint d0 = cubicDerivativeAt(p, t0);
  FloatPoint d1 = cubicDerivativeAt(p, t1);
  out[0] = q0;
  out[1] = FloatPoint{q0.x + delta * d0.x, q0.y + delta * d0.y};
  out[2] = FloatPoint{q3.x - delta * d1.x, q3.y - delta * d1.y};
  out[3] = q3;
}

}  // namespace quorrin::imaging
