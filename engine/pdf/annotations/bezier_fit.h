#pragma once

#include <cstddef>
#include <vector>

namespace empdf {

struct FitPoint {
  double x = 0;
  double y = 0;
};

// Smooths sampled stroke points into cubic Bézier segments (P. J. Schneider,
// "An Algorithm for Automatically Fitting Digitized Curves", Graphics Gems,
// 1990): chord-length parameters, least-squares inner control points along
// fixed end tangents, Newton-Raphson reparameterisation and splitting at the
// point of largest error. `tolerance` is compared with squared distances.
//
// Answers 4 points per segment (start, two controls, end), the segments in
// path order, each starting where the one before ended. A single point gives
// one segment standing still at it; no points give none. Spans longer than
// kMaxFitSpan points are not fitted: callers draw such strokes as polylines.
inline constexpr size_t kMaxFitSpan = 1000;
[[nodiscard]] std::vector<FitPoint> fitBezierPath(const std::vector<FitPoint>& points, double tolerance);

// A point of the Bézier curve of `degree` (1 to 3) over `controls` at `t`.
[[nodiscard]] FitPoint evalBezier(int degree, const FitPoint* controls, double t);

}  // namespace empdf
