/*
 * Cuts a sub-path into dashes and hands each one to the next stage as a sub-path of its own. The
 * constructor settles whether the pattern matters at all and how wide a gap must be to show;
 * process() then applies the phase, walks the segments by arc length and emits the stretches that
 * are on. A position is a segment index with a parameter t, so a dash is a list of copied segments
 * with trimmed ranges. Patterns that can't be seen or can't advance pass the sub-path on whole.
 */
#include <algorithm>
#include <cmath>
#include <limits>

#include "raster/stroke_stages_internal.h"
#include "runtime/transient_heap.h"

namespace quorrin::imaging {

namespace {

constexpr float kLargest = 3.4028235e38f;
constexpr float kEpsilon = 1.1920929e-7f;
// Patterns that would cut one sub-path into more dashes than this are drawn
// solid instead.
constexpr double kMaxDashes = 1 << 16;

// Arc length is integrated along cubics in parameter steps of this size.
constexpr double kArcStep = 1.0 / 16;

float lineLength(const StrokeSegment& s) {
  float dx = s.points[1].x - s.points[0].x;
  float dy = s.points[1].y - s.points[0].y;
  return static_cast<float>(std::sqrt(double{dx} * dx + double{dy} * dy));
}

// The speed |B'(t)| of a cubic.
double cubicSpeed(const FloatPoint* p, double t) {
  const double u = 1 - t;
  const double a = 3 * u * u;
  const double b = 6 * u * t;
  const double c = 3 * t * t;
  const double dx = a * (p[1].x - p[0].x) + b * (p[2].x - p[1].x) + c * (p[3].x - p[2].x);
  const double dy = a * (p[1].y - p[0].y) + b * (p[2].y - p[1].y) + c * (p[3].y - p[2].y);
  return std::sqrt(dx * dx + dy * dy);
}

// Walks `length` along the cubic from parameter t towards t1, integrating the
// speed with the trapezoid rule. Returns true with `end` set when the length
// runs out inside; otherwise the length left over beyond t1.
bool walkCubic(const StrokeSegment& s, float t, double& length, float& end) {
  double from = t;
  double s0 = cubicSpeed(s.points, from);
  while (from < s.t1) {
    const double h = std::min(kArcStep, double{s.t1} - from);
    const double s1 = cubicSpeed(s.points, from + h);
    const double step = h * (s0 + s1) / 2;
    // Strict, so a step of no length (both speeds zero) is passed over and can't divide by zero
    // below.
    if (step > length) {
      // The speed taken as linear over the step: solve r·u² + (1 - r)·u = L / step.
      const double r = (s1 - s0) / (s0 + s1);
      const double target = length / step;
      double u = target;
      // With r near 0 the speed is nearly constant and the division by 2r loses accuracy, so the
      // plain ratio stands. Speeds 1 and 3 with half the step's length to go give r = 0.5 and u =
      // (-0.5 + sqrt(1.25)) / 1 = 0.618: later than halfway, as the slow part comes first.
      if (std::fabs(r) >= 0.01) u = (-(1 - r) + std::sqrt((1 - r) * (1 - r) + 4 * r * target)) / (2 * r);
      end = static_cast<float>(std::min(1.0, from + std::clamp(u * h, 0.0, h)));
      end = std::min(end, s.t1);
      return true;
    }
    length -= step;
    from += h;
    s0 = s1;
  }
  return false;
}

// The length of a cubic's control polygon (at least its arc length).
double polygonLength(const StrokeSegment& s) {
  double total = 0;
  for (int i = 0; i < 3; ++i) {
    total += std::hypot(double{s.points[i + 1].x} - s.points[i].x, double{s.points[i + 1].y} - s.points[i].y);
  }
  return total;
}

// The length of a segment's range t0..t1.
double rangeLength(const StrokeSegment& s) {
  if (!s.isCubic()) return double{s.t1 - s.t0} * lineLength(s);
  double total = 0;
  double from = s.t0;
  double s0 = cubicSpeed(s.points, from);
  while (from < s.t1) {
    const double h = std::min(kArcStep, double{s.t1} - from);
    const double s1 = cubicSpeed(s.points, from + h);
    total += h * (s0 + s1) / 2;
    from += h;
    s0 = s1;
  }
  return total;
}

}  // namespace

DashStage::DashStage(TransientHeap& heap, const Stroker& stroker, StrokeStage& next)
    : m_heap(&heap), m_stroker(&stroker), m_next(&next) {
  const DashVector& dashes = stroker.params().dashes;
  const int32_t n = dashes.count();
  if (n == 0) {
    m_solid = true;
    return;
  }
  if (stroker.hairline()) {
    m_gapThreshold = stroker.pixelSize();
    m_curvedGapThreshold = m_gapThreshold;
    bool allGapsHidden = true;
    for (int32_t i = 0; i < n; ++i) {
      // An odd pattern swaps on and off at each repeat, so each entry is a gap in turn: {3, 1, 2}
      // runs 3 on, 1 off, 2 on, 3 off, 1 on, 2 off.
      bool gap = n % 2 == 1 || i % 2 == 1;
      if (gap && dashes[i] > m_gapThreshold) allGapsHidden = false;
    }
    m_solid = allGapsHidden;
    return;
  }
  float total = 0;
  for (int32_t i = 0; i < n; ++i) {
    if (dashes[i] < 0 || !std::isfinite(dashes[i])) m_solid = true;
    float sum = total + dashes[i];
    total = sum < total ? kLargest : sum;
  }
  if (n % 2 == 1) total = total * 2 < total ? kLargest : total * 2;
  // A period this small against the phase vanishes in the phase's float rounding, so the start
  // within the pattern would be meaningless.
  if (total <= stroker.params().dashPhase * kEpsilon || total <= 0) m_solid = true;
  m_gapThreshold = stroker.capExtent();
  const float w = stroker.width();
  const float p = stroker.pixelSize();
  switch (stroker.params().cap) {
    case kCapButt:
      m_curvedGapThreshold = w * 0.5f > p ? 0 : p - w;
      break;
    case kCapSquare:
      m_curvedGapThreshold = w * 0.207f > p ? 0 : w + p;
      break;
    case kCapRound:
      m_curvedGapThreshold = m_gapThreshold;
      break;
    default:
      m_curvedGapThreshold = p;
      break;
  }
}

// Copies keep the whole curve and narrow only t0 and t1. When both positions lie in one segment,
// both trims fall on the same copy; `from` must not come after `to`.
void DashStage::emitRange(const StrokeSubpath& subpath, Position from, Position to, StrokeSubpath& into) const {
  for (int32_t i = from.segment; i <= to.segment; ++i) {
    StrokeSegment s = subpath.segments[static_cast<size_t>(i)];
    if (i == from.segment) s.t0 = from.t;
    if (i == to.segment) s.t1 = to.t;
    into.segments.push(s);
    if (s.isCubic()) into.hasCurves = true;
  }
}

// Errs towards keeping a dash: one that spans segments is never called outside, and a line needs
// the same non-zero outcode at both ends. A cubic is tested whole first, which can spare the
// split.
bool DashStage::outsideClip(const StrokeSubpath& subpath, Position from, Position to) const {
  if (from.segment != to.segment) return false;
  const StrokeSegment& s = subpath.segments[static_cast<size_t>(from.segment)];
  if (s.isCubic()) {
    const FloatPoint* p = s.points;
    if (m_stroker->curveOutside(p[0], p[1], p[2], p[3])) return true;
    FloatPoint part[4];
    cubicSubrange(p, from.t, to.t, part);
    return m_stroker->curveOutside(part[0], part[1], part[2], part[3]);
  }
  int a = m_stroker->outcode(s.pointAt(from.t));
  return a != 0 && a == m_stroker->outcode(s.pointAt(to.t));
}

void DashStage::process(StrokeSubpath& subpath, OutlineWriter& out) {
  const size_t n = subpath.segments.size();
  if (n == 0) return;
  const DashVector& dashes = m_stroker->params().dashes;
  const int32_t count = dashes.count();
  if (m_solid) {
    m_next->process(subpath, out);
    return;
  }
  // If no gap is longer than the threshold, the pattern counts as hidden and the sub-path goes on
  // undashed. Only hairlines and one-segment sub-paths are judged this way.
  if (m_stroker->hairline() || n == 1) {
    const float threshold = subpath.hasCurves ? m_curvedGapThreshold : m_gapThreshold;
    bool hidden = true;
    for (int32_t i = 0; i < count; ++i) {
      bool gap = count % 2 == 1 || i % 2 == 1;
      if (gap && dashes[i] > threshold) hidden = false;
    }
    if (hidden) {
      m_next->process(subpath, out);
      return;
    }
  }
  double period = 0;
  for (int32_t i = 0; i < count; ++i) period += dashes[i];
  if (count % 2 == 1) period *= 2;
  // A cubic is no longer than its control polygon: the arc length is
  // integrated only when that bound allows too many dashes.
  double bound = 0;
  for (const StrokeSegment& s : subpath.segments) bound += s.isCubic() ? polygonLength(s) : rangeLength(s);
  double length = bound;
  if (period > 0 && bound / period * count > kMaxDashes) {
    length = 0;
    for (const StrokeSegment& s : subpath.segments) length += rangeLength(s);
  }
  if (period <= 0 || length / period * count > kMaxDashes) {
    m_next->process(subpath, out);
    return;
  }

  // The phase: whole entries are skipped, the rest shortens the first dash.
  int32_t index = 0;
  bool on = true;
  double phase = m_stroker->params().dashPhase;
  // fmod keeps the skip loop to one period. For {3, 2} and phase 4 the loop takes off 3 and lands
  // 1 into the gap, which has 1 to go; a negative phase lengthens the first dash instead.
  if (phase > 0) phase = std::fmod(phase, period);
  float remaining;
  if (phase > 0) {
    while (phase >= dashes[index]) {
      phase -= dashes[index];
      index = index + 1 == count ? 0 : index + 1;
      on = !on;
    }
    remaining = static_cast<float>(dashes[index] - phase);
  } else {
    remaining = static_cast<float>(dashes[0] - phase);
  }

  StrokeSubpath dash(*m_heap);
  Position start{0, subpath.segments[0].t0};
  Position pos = start;
  Position lastWrap{-1, -1};
  Position firstStart{-1, -1};
  Position firstEnd{-1, -1};
  bool firstRemembered = false;
  int64_t finished = 0;
  for (;;) {
    const StrokeSegment& s = subpath.segments[static_cast<size_t>(pos.segment)];
    Position end{pos.segment, pos.t};
    // An entry of zero length ends where it stands, so a zero dash still goes out as a range with
    // equal ends.
    if (remaining > 0) {
      bool inside;
      if (s.isCubic()) {
        double left = remaining;
        inside = walkCubic(s, pos.t, left, end.t);
        remaining = static_cast<float>(left);
      } else {
        const float len = lineLength(s);
        const float available = (s.t1 - pos.t) * len;
        // A dash that ends exactly at a segment's end counts as not inside: it carries 0 over and
        // finishes at the start of the next segment or, on the last one, is left to the code after
        // the loop.
        inside = remaining < available;
        if (inside) {
          end.t = std::min(s.t1, pos.t + remaining / len);
        } else {
          remaining -= available;
        }
      }
      if (!inside) {
        if (static_cast<size_t>(pos.segment) + 1 == n) {
          pos.t = s.t1;
          break;  // the walk ends inside the current dash
        }
        pos = Position{pos.segment + 1, subpath.segments[static_cast<size_t>(pos.segment) + 1].t0};
        continue;
      }
    }
    if (on) {
      // The first dash of a closed sub-path waits, because a dash still on at the end must run
      // through the closing point into it.
      if (subpath.closed && finished == 0) {
        firstRemembered = true;
        firstStart = start;
        firstEnd = end;
      } else if (!outsideClip(subpath, start, end)) {
        dash.clear();
        emitRange(subpath, start, end, dash);
        m_next->process(dash, out);
      }
    }
    ++finished;
    pos = end;
    start = end;
    index = index + 1 == count ? 0 : index + 1;
    on = !on;
    remaining = dashes[index];
    if (index == 0) {
      // Between wraps the walk must move by more than kEpsilon in t or reach another segment, or
      // the loop could go on without end. Dashes already passed on stay.
      if (lastWrap.segment == pos.segment && pos.t - lastWrap.t <= kEpsilon) {
        // The pattern no longer moves along the path: the rest is solid.
        m_next->process(subpath, out);
        return;
      }
      lastWrap = pos;
    }
  }
  const Position last{static_cast<int32_t>(n) - 1, subpath.segments[n - 1].t1};
  dash.clear();
  if (firstRemembered) {
    // The tail comes first and the held-back dash after it, giving one piece through the closing
    // point.
    if (on) emitRange(subpath, start, last, dash);
    emitRange(subpath, firstStart, firstEnd, dash);
    m_next->process(dash, out);
  } else if (on) {
    emitRange(subpath, start, last, dash);
    // Closed only if the first dash never ended, so that it is the whole loop.
    dash.closed = subpath.closed && finished == 0;
    m_next->process(dash, out);
  }
}

}  // namespace quorrin::imaging
