/*
 * Replaces a run of sampled points by cubic Bézier segments through recursive fitting.
 * fitBezierPath takes the end tangents from the outermost samples and hands the whole run to
 * Fitter::fitSpan. That solves for the inner controls, measures the worst deviation and then emits
 * the segment, refines the curve parameters or splits the span in two. The left half is finished
 * before the right and both append to the same output, which keeps the segments in path order.
 */
#include "pdf/annotations/bezier_fit.h"

#include <array>
#include <cmath>

namespace empdf {

namespace {

using Controls = std::array<FitPoint, 4>;

FitPoint operator+(FitPoint a, FitPoint b) { return {a.x + b.x, a.y + b.y}; }
FitPoint operator-(FitPoint a, FitPoint b) { return {a.x - b.x, a.y - b.y}; }
FitPoint operator*(FitPoint a, double s) { return {a.x * s, a.y * s}; }
double dot(FitPoint a, FitPoint b) { return a.x * b.x + a.y * b.y; }
double length(FitPoint a) { return std::sqrt(dot(a, a)); }

// `v` scaled to length `l`; a zero vector stays zero.
FitPoint scaled(FitPoint v, double l) {
  // Coincident samples give a zero vector, and dividing by its length would spread NaN through the
  // fit.
  const double n = length(v);
  return n == 0 ? v : v * (l / n);
}
FitPoint normalised(FitPoint v) { return scaled(v, 1.0); }

// The least-squares control distances guarded against runaway values: both
// fall back to a third of the chord when either is negative or above 20.
constexpr double kMaxControlDistance = 20.0;

class Fitter {
 public:
  Fitter(const std::vector<FitPoint>& points, double tolerance, std::vector<FitPoint>& out)
      : m_p(points), m_tolerance(tolerance), m_out(out) {}

  // Needs first < last. `t1` points into the span from its first point and `t2` back into it from
  // its last; both have length 1 or are zero. The split point is strictly inside the span, so both
  // halves are shorter and the recursion ends at two points.
  void fitSpan(size_t first, size_t last, FitPoint t1, FitPoint t2) {
    // Two points leave nothing to fit, so the controls go a third of the distance along the
    // tangents: (0,0) to (9,0) with tangents along the chord gives (3,0) and (6,0).
    if (last - first == 1) {
      const double d = length(m_p[last] - m_p[first]) / 3.0;
      emit({m_p[first], m_p[first] + scaled(t1, d), m_p[last] + scaled(t2, d), m_p[last]});
      return;
    }
    std::vector<double> u = chordParameters(first, last);
    Controls controls = solveControls(first, last, u, t1, t2);
    size_t split = first + 1;
    double error = largestError(first, last, controls, u, split);
    // The error is a squared distance, so a tolerance of 4 accepts deviations below 2 units.
    if (m_tolerance > error) {
      emit(controls);
      return;
    }
    // Refinement is tried only when the fit is already close: with tolerance 4, for errors from 4
    // up to but not including 16. Each round also updates `split` for the case that all four fail.
    if (m_tolerance * m_tolerance > error) {
      for (int i = 0; i < 4; ++i) {
        reparameterise(first, last, controls, u);
        controls = solveControls(first, last, u, t1, t2);
        error = largestError(first, last, controls, u, split);
        if (m_tolerance > error) {
          emit(controls);
          return;
        }
      }
    }
    // The average of the two neighbouring chords points backwards, which suits the end of the left
    // half; negated, it starts the right half. Sharing one direction avoids a corner at the joint.
    const FitPoint centre = normalised(((m_p[split - 1] - m_p[split]) + (m_p[split] - m_p[split + 1])) * 0.5);
    fitSpan(first, split, t1, centre);
    fitSpan(split, last, centre * -1.0, t2);
  }

 private:
  void emit(const Controls& controls) { m_out.insert(m_out.end(), controls.begin(), controls.end()); }

  // Distances along the path scaled to 0..1: samples at 0, 3 and 10 units get 0, 0.3 and 1. If all
  // points coincide, the parameters stay 0.
  std::vector<double> chordParameters(size_t first, size_t last) const {
    std::vector<double> u(last - first + 1, 0.0);
    for (size_t i = first + 1; i <= last; ++i) u[i - first] = u[i - first - 1] + length(m_p[i] - m_p[i - 1]);
    const double total = u.back();
    if (total != 0) {
      for (size_t i = 1; i < u.size(); ++i) u[i] /= total;
    }
    return u;
  }

  // The end points and tangent directions are fixed, leaving two unknown distances along the
  // tangents. The sums build the 2x2 least-squares equations, solved by Cramer's rule.
  Controls solveControls(size_t first, size_t last, const std::vector<double>& u, FitPoint t1,
                         FitPoint t2) const {
    double c00 = 0, c01 = 0, c11 = 0, x0 = 0, x1 = 0;
    const FitPoint a = m_p[first];
    const FitPoint b = m_p[last];
    for (size_t i = 0; i < u.size(); ++i) {
      const double t = u[i], s = 1 - t;
      const double b0 = s * s * s, b1 = 3 * t * s * s, b2 = 3 * t * t * s, b3 = t * t * t;
      const FitPoint a1 = scaled(t1, b1);
      const FitPoint a2 = scaled(t2, b2);
      c00 += dot(a1, a1);
      c01 += dot(a1, a2);
      c11 += dot(a2, a2);
      // What remains of the sample once both controls are placed on their end points; the tangents
      // have to account for it.
      const FitPoint r = m_p[first + i] - (a * (b0 + b1) + b * (b2 + b3));
      x0 += dot(a1, r);
      x1 += dot(a2, r);
    }
    double det = c00 * c11 - c01 * c01;
    // If a tangent is zero this product is zero too, and both controls stay on the end points.
    if (det == 0) det = c00 * c11 * 1e-11;
    double left = 0, right = 0;
    if (det != 0) {
      left = (x0 * c11 - x1 * c01) / det;
      right = (c00 * x1 - c01 * x0) / det;
      // NaN passes every comparison here, hence the explicit finite checks.
      if (left > kMaxControlDistance || right > kMaxControlDistance || left < 0 || right < 0 ||
          !std::isfinite(left) || !std::isfinite(right)) {
        left = right = length(b - a) / 3.0;
      }
    }
    return {a, a + scaled(t1, left), b + scaled(t2, right), b};
  }

  // The end points are skipped since the curve meets them. On equal errors the later sample
  // becomes the split.
  double largestError(size_t first, size_t last, const Controls& controls, const std::vector<double>& u,
                      size_t& split) const {
    double largest = 0;
    split = first + 1;
    for (size_t i = first + 1; i < last; ++i) {
      const FitPoint d = evalBezier(3, controls.data(), u[i - first]) - m_p[i];
      const double error = dot(d, d);
      if (error >= largest) {
        largest = error;
        split = i;
      }
    }
    return largest;
  }

  // One Newton step per sample towards the parameter where the curve is nearest to it; `q1` and
  // `q2` are the controls of the first and second derivatives.
  void reparameterise(size_t first, size_t last, const Controls& q, std::vector<double>& u) const {
    FitPoint q1[3], q2[2];
    for (int k = 0; k < 3; ++k) q1[k] = (q[k + 1] - q[k]) * 3.0;
    for (int k = 0; k < 2; ++k) q2[k] = (q1[k + 1] - q1[k]) * 2.0;
    for (size_t i = first; i <= last; ++i) {
      const double t = u[i - first];
      const FitPoint d = evalBezier(3, q.data(), t) - m_p[i];
      const FitPoint d1 = evalBezier(2, q1, t);
      const FitPoint d2 = evalBezier(1, q2, t);
      const double denominator = dot(d1, d1) + dot(d, d2);
      // A flat spot keeps its parameter rather than jumping to infinity.
      if (denominator != 0) u[i - first] = t - dot(d, d1) / denominator;
    }
  }

  const std::vector<FitPoint>& m_p;
  double m_tolerance;
  std::vector<FitPoint>& m_out;
};

}  // namespace

// De Casteljau's repeated interpolation; the local array limits the degree to 3.
FitPoint evalBezier(int degree, const FitPoint* controls, double t) {
  FitPoint v[4];
  for (int i = 0; i <= degree; ++i) v[i] = controls[i];
  for (int level = 1; level <= degree; ++level) {
    for (int j = 0; j <= degree - level; ++j) v[j] = v[j] * (1 - t) + v[j + 1] * t;
  }
  return v[0];
}

std::vector<FitPoint> fitBezierPath(const std::vector<FitPoint>& points, double tolerance) {
  std::vector<FitPoint> out;
  if (points.empty() || points.size() > kMaxFitSpan) return out;
  if (points.size() == 1) {
    out.assign(4, points[0]);
    return out;
  }
  // Splitting stops at two-point spans, so n points give at most n - 1 segments.
  out.reserve(4 * (points.size() - 1));
  const size_t n = points.size();
  Fitter fitter(points, tolerance, out);
  fitter.fitSpan(0, n - 1, normalised(points[1] - points[0]), normalised(points[n - 2] - points[n - 1]));
  return out;
}

}  // namespace empdf
