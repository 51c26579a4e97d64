#include "pdf/fonts/coverage_source.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "raster/path.h"
#include "runtime/app_context.h"
#include "runtime/error_record.h"
#include "runtime/transient_heap.h"

namespace quorrin::fonts {
namespace {

constexpr float kTolerance = 1.0f;  // flatness, in subsamples
constexpr int kMaxDepth = 15;
constexpr int32_t kRowEnd = 2147483647;
// Work charged to the core thread's budget, so that long paths let the other
// cooperative threads run.
constexpr int32_t kWorkPerPathStep = 500;
constexpr int32_t kWorkPerEdgeRow = 100;
// Columns beyond this many subsamples are clamped (far outside any clip).
constexpr float kColumnLimit = 1.0e9f;

int32_t column(float x) {
  return static_cast<int32_t>(std::floor(std::clamp(x, -kColumnLimit, kColumnLimit)));
}

}  // namespace

CoverageSource::CoverageSource(TransientHeap& heap, const IntRect& clip,
                               const imaging::Matrix& m, const imaging::Path& path)
    : m_heap(&heap), m_bounds(clip) {
  if (clip.x1 < clip.x0) raiseRuntimeError(kLimitExceeded);
  const float k = kSubsamples;
  m_device = imaging::Matrix{m.a * k, m.b * k, m.c * k, m.d * k, m.e * k, m.f * k};
  m_minX = m_minY = std::numeric_limits<float>::max();
  m_maxX = m_maxY = -std::numeric_limits<float>::max();
  if (clip.x1 > clip.x0 && clip.y1 > clip.y0 && path.count() > 0) walk(path);
  if (m_edgeCount == 0 || !(m_minY <= m_maxY)) {
    m_bounds = IntRect{0, 0, 0, 0};
    return;
  }
  IntRect box{column(m_minX / k), column(m_minY / k), column(std::ceil(m_maxX / k)),
              column(std::ceil(m_maxY / k))};
  // A touched column counts: the box reaches the pixel of the maximum.
  if (static_cast<float>(box.x1) * k <= m_maxX) ++box.x1;
  if (static_cast<float>(box.y1) * k <= m_maxY) ++box.y1;
  m_bounds = IntRect::intersect(clip, box);
  if (m_bounds.x1 <= m_bounds.x0 || m_bounds.y1 <= m_bounds.y0) {
    m_bounds = IntRect{0, 0, 0, 0};
    return;
  }
  const auto width = static_cast<size_t>(m_bounds.x1 - m_bounds.x0);
  m_counts = static_cast<int32_t*>(heap.alloc(width * sizeof(int32_t)));
  m_fullSteps = static_cast<int32_t*>(heap.alloc((width + 1) * sizeof(int32_t)));
  m_spans = static_cast<Span*>(heap.alloc(static_cast<size_t>(m_edgeCount) * sizeof(Span)));
  m_active = static_cast<int32_t*>(heap.alloc(static_cast<size_t>(m_edgeCount) * sizeof(int32_t)));
  m_skipped = static_cast<int32_t*>(heap.alloc(static_cast<size_t>(m_edgeCount) * sizeof(int32_t)));
  std::sort(m_edges, m_edges + m_edgeCount,
            [](const Edge& a, const Edge& b) { return a.topY < b.topY; });
}

void CoverageSource::addLine(float x0, float y0, float x1, float y1) {
  imaging::FloatPoint p = imaging::transformPoint(m_device, {x0, y0});
  imaging::FloatPoint q = imaging::transformPoint(m_device, {x1, y1});
  // A point that is not finite after the matrix adds nothing.
  if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(q.x) || !std::isfinite(q.y)) {
    return;
  }
  if (m_edgeCount == m_edgeCapacity) {
    int32_t capacity = std::max(16, m_edgeCapacity * 2);
    auto* edges = static_cast<Edge*>(m_heap->alloc(static_cast<size_t>(capacity) * sizeof(Edge)));
    if (m_edgeCount > 0) std::memcpy(edges, m_edges, static_cast<size_t>(m_edgeCount) * sizeof(Edge));
    m_edges = edges;
    m_edgeCapacity = capacity;
  }
  Edge& e = m_edges[m_edgeCount++];
  e.direction = q.y > p.y ? -1 : (q.y < p.y ? 1 : 0);
  const imaging::FloatPoint& top = q.y < p.y ? q : p;
  const imaging::FloatPoint& bottom = q.y < p.y ? p : q;
  e.topX = top.x, e.topY = top.y, e.bottomX = bottom.x, e.bottomY = bottom.y;
  e.slope = bottom.y != top.y ? (bottom.x - top.x) / (bottom.y - top.y) : 0;
  m_minX = std::min({m_minX, p.x, q.x});
  m_maxX = std::max({m_maxX, p.x, q.x});
  m_minY = std::min({m_minY, p.y, q.y});
  m_maxY = std::max({m_maxY, p.y, q.y});
}

// Splits where a control point pokes out of the chord's box by the tolerance
// or lies farther than it from the chord.
void CoverageSource::flatten(const imaging::FloatPoint (&p)[4], int depth) {
  auto chord = [&] { addLine(p[0].x, p[0].y, p[3].x, p[3].y); };
  bool split = false;
  if (depth < kMaxDepth) {
    // Distances in subsamples: the points are in path space, so measure them
    // through the device matrix.
    imaging::FloatPoint d[4];
    for (int i = 0; i < 4; ++i) d[i] = imaging::transformPoint(m_device, p[i]);
    const float t = kTolerance;
    if (std::min(d[1].x, d[2].x) <= std::min(d[0].x, d[3].x) - t ||
        std::max(d[1].x, d[2].x) >= std::max(d[0].x, d[3].x) + t ||
        std::min(d[1].y, d[2].y) <= std::min(d[0].y, d[3].y) - t ||
        std::max(d[1].y, d[2].y) >= std::max(d[0].y, d[3].y) + t) {
      split = true;
    } else {
      float dy = d[3].y - d[0].y, dx = d[0].x - d[3].x;
      float length = std::max(std::fabs(dy), std::fabs(dx));
      if (length > t / 4) {
        split = std::fabs((d[1].x - d[0].x) * dy + (d[1].y - d[0].y) * dx) > t * length ||
                std::fabs((d[2].x - d[0].x) * dy + (d[2].y - d[0].y) * dx) > t * length;
      }
    }
  }
  if (!split) {
    chord();
    return;
  }
  auto mid = [](imaging::FloatPoint a, imaging::FloatPoint b) {
    return imaging::FloatPoint{(a.x + b.x) / 2, (a.y + b.y) / 2};
  };
  imaging::FloatPoint ab = mid(p[0], p[1]), bc = mid(p[1], p[2]), cd = mid(p[2], p[3]);
  imaging::FloatPoint abc = mid(ab, bc), bcd = mid(bc, cd), m = mid(abc, bcd);
  const imaging::FloatPoint left[4] = {p[0], ab, abc, m};
  const imaging::FloatPoint right[4] = {m, bcd, cd, p[3]};
  flatten(left, depth + 1);
  flatten(right, depth + 1);
}

void CoverageSource::walk(const imaging::Path& path) {
  bool open = false, seenMove = false;
  imaging::FloatPoint start{0, 0}, current{0, 0};
  imaging::FloatPoint curve[3];
  int pending = 0;
  auto close = [&] {
    if (open && (current.x != start.x || current.y != start.y)) {
      addLine(current.x, current.y, start.x, start.y);
    }
    open = false;
    current = start;
  };
  CooperativeScheduler& scheduler = m_heap->context().scheduler();
  path.forEach([&](const imaging::PathPoint& point) {
    scheduler.chargeWork(kWorkPerPathStep);
    imaging::FloatPoint p{point.x, point.y};
    switch (point.kind) {
      case imaging::kMoveTo:
        close();
        start = current = p;
        open = seenMove = true;
        pending = 0;
        return;
      case imaging::kClose:
        close();
        pending = 0;
        return;
      default:
        break;
    }
    if (!open) {
      if (!seenMove) return;  // nothing is drawn before the first moveto
      open = true;
    }
    if (point.kind == imaging::kLineTo) {
      if (p.x != current.x || p.y != current.y) addLine(current.x, current.y, p.x, p.y);
      current = p;
      pending = 0;
      return;
    }
    curve[pending++] = p;
    if (pending == 3) {
      const imaging::FloatPoint points[4] = {current, curve[0], curve[1], curve[2]};
      flatten(points, 0);
      current = curve[2];
      pending = 0;
    }
  });
  close();
}

void CoverageSource::beginRow(int32_t row) {
  m_row = row;
  m_rowBuilt = false;
  m_runEnd = row < m_bounds.y0 || row >= m_bounds.y1 ? kRowEnd : INT32_MIN;
  m_kind = kRunEmpty;
}

// Sums the 16 sub-rows of the current row into the per-pixel counts.
void CoverageSource::buildRow() {
  const int32_t width = m_bounds.x1 - m_bounds.x0;
  std::fill(m_counts, m_counts + width, 0);
  std::fill(m_fullSteps, m_fullSteps + width + 1, 0);
  const int32_t first = m_bounds.x0 * kSubsamples, last = m_bounds.x1 * kSubsamples;
  // The edges that reach this pixel row, found once for its 16 sub-rows.
  const float rowTop = static_cast<float>(m_row * kSubsamples);
  const float rowBottom = rowTop + kSubsamples;
  // Edges are sorted by top: the active list only gains edges as the rows
  // move down, and drops those that ended above (a row above the last one
  // built starts the walk again).
  if (m_row < m_activeRow) {
    m_activeCount = 0;
    m_nextEdge = 0;
  }
  m_activeRow = m_row;
  int32_t active = 0;
  for (int32_t a = 0; a < m_activeCount; ++a) {
    if (m_edges[m_active[a]].bottomY >= rowTop) m_active[active++] = m_active[a];
  }
  while (m_nextEdge < m_edgeCount && m_edges[m_nextEdge].topY < rowBottom) {
    if (m_edges[m_nextEdge].bottomY >= rowTop) m_active[active++] = m_nextEdge;
    ++m_nextEdge;
  }
  m_activeCount = active;
  // Each active edge is charged once per sub-row.
  m_heap->context().scheduler().chargeWork(static_cast<int32_t>(
      std::min<int64_t>(int64_t{kWorkPerEdgeRow} * kSubsamples * active, INT32_MAX)));
  for (int32_t i = 0; i < kSubsamples; ++i) {
    const float top = rowTop + static_cast<float>(i);
    const float bottom = top + 1, centre = top + 0.5f;
    int32_t n = 0, skipped = 0;
    for (int32_t a = 0; a < active; ++a) {
      const Edge& e = m_edges[m_active[a]];
      if (e.bottomY < top || e.topY >= bottom) {
        m_skipped[skipped++] = m_active[a];
        continue;
      }
      float x0 = e.topY >= top ? e.topX : e.topX + e.slope * (top - e.topY);
      float x1 = e.bottomY < bottom ? e.bottomX : e.topX + e.slope * (bottom - e.topY);
      int32_t direction = e.topY <= centre && centre < e.bottomY ? e.direction : 0;
      m_spans[n++] = Span{std::min(x0, x1), std::max(x0, x1), direction, m_active[a]};
    }
    std::sort(m_spans, m_spans + n, [](const Span& a, const Span& b) { return a.start < b.start; });
    // The active edges take the order of their spans, so that the next
    // sub-row's spans come nearly sorted. Spans that start together may come
    // in any order: the walk below gives the same runs for either.
    for (int32_t k = 0; k < n; ++k) m_active[k] = m_spans[k].edge;
    std::copy(m_skipped, m_skipped + skipped, m_active + n);
    // Walks the spans left to right: an inside run opens at the first column
    // an edge touches and closes after the last column of the edge that
    // brings the winding back to 0.
    int32_t winding = 0;
    int32_t runStart = 0, runEnd = INT32_MIN;
    bool inside = false;
    // A run adds its partial end pixels directly and its whole pixels as one
    // step up and one down in m_fullSteps, summed once for the row below.
    auto emit = [&](int32_t from, int32_t to) {
      from = std::max(from, first);
      to = std::min(to, last);
      if (from >= to) return;
      const int32_t firstPixel = (from >> 4) - m_bounds.x0;  // floor division by 16
      const int32_t lastPixel = ((to - 1) >> 4) - m_bounds.x0;
      if (firstPixel == lastPixel) {
        m_counts[firstPixel] += to - from;
        return;
      }
      m_counts[firstPixel] += kSubsamples - (from & (kSubsamples - 1));
      m_counts[lastPixel] += to - ((to - 1) & ~(kSubsamples - 1));
      m_fullSteps[firstPixel + 1] += kSubsamples;
      m_fullSteps[lastPixel] -= kSubsamples;
    };
    for (int32_t k = 0; k < n; ++k) {
      const Span& s = m_spans[k];
      int32_t c0 = column(s.start), c1 = column(s.end);
      winding += s.direction;
      if (!inside && c0 > runEnd) {
        if (runEnd != INT32_MIN) emit(runStart, runEnd);
        runStart = c0;
      }
      // Every column an edge touches is covered, whatever the winding:
      // edges whose spans overlap may come in another order than their
      // crossings of the centre line.
      runEnd = std::max(runEnd, c1 + 1);
      inside = winding != 0;
    }
    if (runEnd != INT32_MIN) emit(runStart, runEnd);
  }
  int32_t full = 0;
  for (int32_t x = 0; x < width; ++x) {
    full += m_fullSteps[x];
    m_counts[x] += full;
  }
  m_rowBuilt = true;
}

int32_t CoverageSource::coverageRun(int32_t x, int32_t limit) {
  if (x < m_runEnd) return std::min(limit, m_runEnd);
  if (x < m_bounds.x0) {
    m_kind = kRunEmpty;
    m_runEnd = m_bounds.x0;
    return std::min(limit, m_runEnd);
  }
  if (x >= m_bounds.x1) {
    m_kind = kRunEmpty;
    m_runEnd = kRowEnd;
    return limit;
  }
  if (!m_rowBuilt) buildRow();
  auto countAt = [&](int32_t px) { return m_counts[px - m_bounds.x0]; };
  const int32_t c = countAt(x);
  int32_t end = x + 1;
  if (c == 0 || c >= 256) {
    m_kind = c == 0 ? kRunEmpty : kRunFull;
    while (end < m_bounds.x1 && countAt(end) == c) ++end;
  } else {
    m_kind = kRunValues;
    while (end < m_bounds.x1 && end < limit && countAt(end) > 0 && countAt(end) < 256) ++end;
  }
  m_runEnd = end;
  return std::min(limit, end);
}

}  // namespace quorrin::fonts
