#include <algorithm>
#include <cmath>

#include "raster/stroke_stages_internal.h"
#include "runtime/transient_heap.h"

namespace quorrin::imaging {

namespace {

constexpr float kLargest = 3.4028235e38f;
constexpr float kEpsilon = 1.1920929e-7f;
// Patterns that would cut one sub-path into more dashes than this are drawn
// solid instead.
constexpr double kMaxDashes = 1 << 16;

float segmentLength(const StrokeSegment& s) {
  float dx = s.points[1].x - s.points[0].x;
  float dy = s.points[1].y - s.points[0].y;
  return static_cast<float>(std::sqrt(double{dx} * dx + double{dy} * dy));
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
    bool allGapsHidden = true;
    for (int32_t i = 0; i < n; ++i) {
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
  if (total <= stroker.params().dashPhase * kEpsilon || total <= 0) m_solid = true;
  m_gapThreshold = stroker.capExtent();
}

void DashStage::emitRange(const StrokeSubpath& subpath, Position from, Position to, StrokeSubpath& into) const {
  for (int32_t i = from.segment; i <= to.segment; ++i) {
    StrokeSegment s = subpath.segments[static_cast<size_t>(i)];
    if (i == from.segment) s.t0 = from.t;
    if (i == to.segment) s.t1 = to.t;
    into.segments.push(s);
  }
}

bool DashStage::outsideClip(const StrokeSubpath& subpath, Position from, Position to) const {
  if (from.segment != to.segment) return false;
  const StrokeSegment& s = subpath.segments[static_cast<size_t>(from.segment)];
  const Segment whole{s.points, 0, 1, 2, 0};
  int a = m_stroker->outcode(segmentPointAt(whole, from.t));
  return a != 0 && a == m_stroker->outcode(segmentPointAt(whole, to.t));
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
  if (m_stroker->hairline() || n == 1) {
    bool hidden = true;
    for (int32_t i = 0; i < count; ++i) {
      bool gap = count % 2 == 1 || i % 2 == 1;
      if (gap && dashes[i] > m_gapThreshold) hidden = false;
    }
    if (hidden) {
      m_next->process(subpath, out);
      return;
    }
  }
  double length = 0;
  double period = 0;
  for (const StrokeSegment& s : subpath.segments) length += double{s.t1 - s.t0} * segmentLength(s);
  for (int32_t i = 0; i < count; ++i) period += dashes[i];
  if (count % 2 == 1) period *= 2;
  if (period <= 0 || length / period * count > kMaxDashes) {
    m_next->process(subpath, out);
    return;
  }

  // The phase: whole entries are skipped, the rest shortens the first dash.
  int32_t index = 0;
  bool on = true;
  double phase = m_stroker->params().dashPhase;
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
    const float len = segmentLength(s);
    const float available = (s.t1 - pos.t) * len;
    if (remaining > 0 && remaining >= available) {
      remaining -= available;
      if (static_cast<size_t>(pos.segment) + 1 == n) {
        pos.t = s.t1;
        break;  // the walk ends inside the current dash
      }
      pos = Position{pos.segment + 1, subpath.segments[static_cast<size_t>(pos.segment) + 1].t0};
      continue;
    }
    Position end{pos.segment, remaining <= 0 ? pos.t : std::min(s.t1, pos.t + remaining / len)};
    if (on) {
      if (subpath.closed && finished == 0) {
        firstRemembered = true;
        firstStart = start;
        firstEnd = end;
      } else if (!outsideClip(subpath, start, end)) {
        dash.segments.clear();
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
      if (lastWrap.segment == pos.segment && pos.t - lastWrap.t <= kEpsilon) {
        // The pattern no longer moves along the path: the rest is solid.
        m_next->process(subpath, out);
        return;
      }
      lastWrap = pos;
    }
  }
  const Position last{static_cast<int32_t>(n) - 1, subpath.segments[n - 1].t1};
  dash.segments.clear();
  dash.closed = false;
  if (firstRemembered) {
    if (on) emitRange(subpath, start, last, dash);
    emitRange(subpath, firstStart, firstEnd, dash);
    m_next->process(dash, out);
  } else if (on) {
    emitRange(subpath, start, last, dash);
    dash.closed = subpath.closed && finished == 0;
    m_next->process(dash, out);
  }
}

}  // namespace quorrin::imaging
