#include <algorithm>
#include <cmath>

#include "raster/stroke_stages_internal.h"

namespace quorrin::imaging {

using strokemath::cross;
using strokemath::dotProduct;
using strokemath::l1Length;
using strokemath::length;
using strokemath::operator+;
using strokemath::operator-;
using strokemath::operator*;

namespace {

constexpr float kEpsilon = 1.1920929e-7f;  // 2^-23
// Least-squares weights of the first inner control for six samples at k/7;
// the second control takes them in reverse order.
constexpr float kFitWeights[6] = {1.057202f, 1.173868f, 0.7028807f, -0.002880658f, -0.590535f, -0.7072017f};
constexpr int kSamples = 6;
// The samples' parameters within the piece, k/7.
constexpr float kSampleAt[kSamples] = {1.0f / 7, 2.0f / 7, 3.0f / 7, 4.0f / 7, 5.0f / 7, 6.0f / 7};

// The projection of a cubic onto a direction turns inside (0, 1) when the
// derivative quadratic changes sign there.
bool projectionTurns(float q0, float q1, float q2, float q3) {
  const double d0 = double{q1} - q0;
  const double d1 = double{q2} - q1;
  const double d2 = double{q3} - q2;
  // Control steps of one sign give a derivative of that sign throughout.
  if ((d0 >= 0 && d1 >= 0 && d2 >= 0) || (d0 <= 0 && d1 <= 0 && d2 <= 0)) return false;
  // The derivative over 3: (d0 - 2·d1 + d2)u² + 2(d1 - d0)u + d0.
  const double a = d0 - 2 * d1 + d2;
  const double b = 2 * (d1 - d0);
  const double c = d0;
  auto inside = [](double u) { return u > 0 && u < 1; };
  if (a == 0) return b != 0 && inside(-c / b);
  const double disc = b * b - 4 * a * c;
  if (disc <= 0) return false;  // no root, or a double root where the sign stays
  const double q = -0.5 * (b + std::copysign(std::sqrt(disc), b));
  return inside(q / a) || (q != 0 && inside(c / q));
}

}  // namespace

bool curveMonotoneAlong(FloatPoint p0, FloatPoint c1, FloatPoint c2, FloatPoint p3, FloatPoint direction) {
  return !projectionTurns(dotProduct(p0, direction), dotProduct(c1, direction), dotProduct(c2, direction),
                          dotProduct(p3, direction));
}

int clampControlsAlong(FloatPoint direction, FloatPoint cubic[4]) {
  const float norm = dotProduct(direction, direction);
  if (norm == 0) return 0;
  const float q0 = dotProduct(cubic[0], direction);
  const float q3 = dotProduct(cubic[3], direction);
  const float low = std::min(q0, q3);
  const float high = std::max(q0, q3);
  for (int i = 1; i <= 2; ++i) {
    const float q = dotProduct(cubic[i], direction);
    const float target = std::clamp(q, low, high);
    if (target != q) cubic[i] = cubic[i] + ((target - q) / norm) * direction;
  }
  return curveMonotoneAlong(cubic[0], cubic[1], cubic[2], cubic[3], direction) ? 0 : 1;
}

SegmentOffsetter::SegmentOffsetter(const Stroker& stroker, const StrokeSegment& segment, bool reverse)
    : m_stroker(&stroker), m_segment(&segment), m_reverse(reverse), m_hw(stroker.halfWidth()) {
  const FloatPoint* p = segment.points;
  for (int i = 0; i < 4; ++i) m_p[i] = p[reverse ? 3 - i : i];
  m_offset = 0.5f * (m_p[0] + m_p[3]);
  for (FloatPoint& q : m_p) q = q - m_offset;
  m_ta = reverse ? 1 - segment.t1 : segment.t0;
  m_tb = reverse ? 1 - segment.t0 : segment.t1;
  m_a = m_p[3] - 3.0f * m_p[2] + 3.0f * m_p[1] - m_p[0];
  m_b = 3.0f * m_p[2] - 6.0f * m_p[1] + 3.0f * m_p[0];
  m_c = 3.0f * (m_p[1] - m_p[0]);
  // Below this a derivative is rounding noise of the coefficients, measured
  // against the tolerance so that offsets stay steady near cusps.
  const float scale = (l1Length(m_c) + 2 * l1Length(m_b) + 3 * l1Length(m_a)) / 6;
  m_noise = scale * kEpsilon * m_hw / stroker.flatness();
}

FloatPoint SegmentOffsetter::centred(float t) const {
  if (t == 0) return m_p[0];
  if (t == 1) return m_p[3];
  return FloatPoint{((m_a.x * t + m_b.x) * t + m_c.x) * t + m_p[0].x, ((m_a.y * t + m_b.y) * t + m_c.y) * t + m_p[0].y};
}

FloatPoint SegmentOffsetter::centrePointAt(float t) const { return centred(t) + m_offset; }

FloatPoint SegmentOffsetter::firstDerivative(float t) const {
  if (t == 1) return 3.0f * (m_p[3] - m_p[2]);
  return (3 * t * t) * m_a + (2 * t) * m_b + m_c;
}

bool SegmentOffsetter::candidateDirection(float t, FloatPoint& d) const {
  // At a cusp the curve leaves along its second derivative, or its third
  // when that vanishes too; the sign is taken from the chord.
  FloatPoint candidate = (6 * t) * m_a + 2.0f * m_b;
  if (!(l1Length(candidate) > m_noise)) {
    candidate = 6.0f * m_a;
    if (!(l1Length(candidate) > m_noise)) return false;
  }
  FloatPoint chord = m_chord;
  if (chord == FloatPoint{0, 0}) chord = m_p[3] - m_p[0];
  if (chord == FloatPoint{0, 0}) return false;
  const float along = dotProduct(candidate, chord);
  if (!(2 * std::fabs(along) >= std::fabs(cross(candidate, chord)))) return false;
  d = along < 0 ? -1.0f * candidate : candidate;
  return true;
}

bool SegmentOffsetter::tangentAt(float t, bool strict, FloatPoint& d) const {
  const float threshold = strict ? 0 : m_noise;
  d = firstDerivative(t);
  if (l1Length(d) > threshold) return true;
  return candidateDirection(t, d);
}

bool SegmentOffsetter::offsetNormalAt(float t, FloatPoint& n) const {
  FloatPoint d{};
  if (!tangentAt(t, false, d)) return false;
  const FloatPoint normal{-d.y, d.x};
  const float len = length(normal);
  if (!(len > 0) || !std::isfinite(len)) return false;
  n = (m_hw / len) * normal;
  return true;
}

bool SegmentOffsetter::isVertex(float t) const {
  const float own = m_reverse ? 1 - t : t;
  const uint8_t flags = m_segment->vertexFlags;
  return (own == 0 && (flags & 1) != 0) || (own == 1 && (flags & 2) != 0);
}

bool SegmentOffsetter::fitOffsetCurve(float ta, float tb, OffsetPiece& piece) {
  const FloatPoint ps = centred(ta);
  const FloatPoint pe = centred(tb);
  m_chord = pe - ps;
  FloatPoint ns{};
  FloatPoint ne{};
  if (!offsetNormalAt(ta, ns) || !offsetNormalAt(tb, ne)) return false;
  const FloatPoint s = ps + ns;
  const FloatPoint e = pe + ne;
  const float tolerance = (s.x + s.y + e.x + e.y) * kEpsilon + m_stroker->flatness();
  piece.centreStart = ps + m_offset;
  piece.centreEnd = pe + m_offset;
  piece.start = s + m_offset;
  piece.end = e + m_offset;
  piece.cubic = true;
  piece.startIsVertex = isVertex(ta);
  piece.endIsVertex = isVertex(tb);
  const int code = m_stroker->outcode(piece.centreStart);
  if ((code != 0 && code == m_stroker->outcode(piece.centreEnd)) || l1Length(s - e) < tolerance) {
    // Out of sight, or too short to bend: a straight piece will do.
    piece.c1 = piece.start;
    piece.c2 = piece.end;
    return true;
  }
  FloatPoint samples[kSamples];
  FloatPoint residuals[kSamples];
  for (int k = 0; k < kSamples; ++k) {
    const float u = kSampleAt[k];
    const float t = ta + u * (tb - ta);
    FloatPoint n{};
    if (!offsetNormalAt(t, n)) return false;
    samples[k] = centred(t) + n;
    const float v = 1 - u;
    residuals[k] = samples[k] - (v * v * v) * s - (u * u * u) * e;
  }
  FloatPoint fit[4] = {s, {0, 0}, {0, 0}, e};
  for (int k = 0; k < kSamples; ++k) {
    fit[1] = fit[1] + kFitWeights[k] * residuals[k];
    fit[2] = fit[2] + kFitWeights[kSamples - 1 - k] * residuals[k];
  }
  // The offset runs along the centre line's tangent at both ends: a fit that
  // turns back along either has a loop the offset does not have.
  const FloatPoint ends[2] = {FloatPoint{ns.y, -ns.x}, FloatPoint{ne.y, -ne.x}};
  for (const FloatPoint& direction : ends) {
    if (!curveMonotoneAlong(fit[0], fit[1], fit[2], fit[3], direction) && clampControlsAlong(direction, fit) != 0) {
      return false;
    }
  }
  const CubicPowerForm fitted(fit[0], fit[1], fit[2], fit[3]);
  for (int k = 0; k < kSamples; ++k) {
    if (!(l1Length(fitted.at(kSampleAt[k]) - samples[k]) <= tolerance)) return false;
  }
  piece.c1 = fit[1] + m_offset;
  piece.c2 = fit[2] + m_offset;
  return true;
}

bool SegmentOffsetter::pointPiece(float t, OffsetPiece& piece) const {
  FloatPoint n{};
  if (!offsetNormalAt(t, n)) return false;
  const FloatPoint centre = centrePointAt(t);
  piece.centreStart = piece.centreEnd = centre;
  piece.start = piece.c1 = piece.c2 = piece.end = centre + n;
  piece.cubic = false;
  piece.startIsVertex = piece.endIsVertex = isVertex(t);
  return true;
}

void SegmentOffsetter::centrePiece(float ta, float tb, OffsetPiece& piece) const {
  FloatPoint part[4];
  cubicSubrange(m_p, ta, tb, part);
  piece.centreStart = piece.start = part[0] + m_offset;
  piece.c1 = part[1] + m_offset;
  piece.c2 = part[2] + m_offset;
  piece.centreEnd = piece.end = part[3] + m_offset;
  piece.cubic = true;
  piece.startIsVertex = isVertex(ta);
  piece.endIsVertex = isVertex(tb);
}

}  // namespace quorrin::imaging
