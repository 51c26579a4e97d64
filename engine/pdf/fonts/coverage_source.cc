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

constexpr float kTolerance = 1.0f / 16;  // flatness, in pixels
constexpr int kMaxDepth = 15;
constexpr int32_t kRowEnd = 2147483647;
// Work charged to the core thread's budget, so that long paths let the other
// cooperative threads run.
constexpr int32_t kWorkPerPathStep = 500;
constexpr int32_t kWorkPerEdgeRow = 100;
// Pixel coordinates beyond this are clamped (far outside any clip).
constexpr float kPixelLimit = 1.0e9f;

int32_t pixelFloor(float x) {
  return static_cast<int32_t>(std::floor(std::clamp(x, -kPixelLimit, kPixelLimit)));
}
int32_t pixelCeil(float x) {
  return static_cast<int32_t>(std::ceil(std::clamp(x, -kPixelLimit, kPixelLimit)));
}

}  // namespace

CoverageSource::CoverageSource(TransientHeap& heap, const IntRect& clip,
                               const imaging::Matrix& m, const imaging::Path& path)
    : m_heap(&heap), m_matrix(m), m_bounds(clip) {
  if (clip.x1 < clip.x0) raiseRuntimeError(kLimitExceeded);
  m_minX = m_minY = std::numeric_limits<float>::max();
  m_maxX = m_maxY = -std::numeric_limits<float>::max();
  if (clip.x1 > clip.x0 && clip.y1 > clip.y0 && path.count() > 0) walk(path);
  if (m_edgeCount == 0) {
    m_bounds = IntRect{0, 0, 0, 0};
    return;
  }
  const IntRect box{pixelFloor(m_minX), pixelFloor(m_minY), pixelCeil(m_maxX), pixelCeil(m_maxY)};
  m_bounds = IntRect::intersect(clip, box);
  if (m_bounds.x1 <= m_bounds.x0 || m_bounds.y1 <= m_bounds.y0) {
    m_bounds = IntRect{0, 0, 0, 0};
    return;
  }
  clipEdges();
  const auto width = static_cast<size_t>(m_bounds.x1 - m_bounds.x0);
  m_cells = static_cast<float*>(heap.alloc((width + 2) * sizeof(float)));
  std::fill(m_cells, m_cells + width + 2, 0.0f);
  m_bytes = static_cast<uint8_t*>(heap.alloc(width));
  m_active = static_cast<int32_t*>(heap.alloc(static_cast<size_t>(m_edgeCount) * sizeof(int32_t)));
  std::sort(m_edges, m_edges + m_edgeCount,
            [](const Edge& a, const Edge& b) { return a.topY < b.topY; });
}

void CoverageSource::pushEdge(float x0, float y0, float x1, float y1, float sign) {
  if (m_edgeCount == m_edgeCapacity) {
    int32_t capacity = std::max(16, m_edgeCapacity * 2);
    auto* edges = static_cast<Edge*>(m_heap->alloc(static_cast<size_t>(capacity) * sizeof(Edge)));
    if (m_edgeCount > 0) std::memcpy(edges, m_edges, static_cast<size_t>(m_edgeCount) * sizeof(Edge));
    m_edges = edges;
    m_edgeCapacity = capacity;
  }
  m_edges[m_edgeCount++] = Edge{x0, y0, x1, y1, (x1 - x0) / (y1 - y0), sign};
}

void CoverageSource::addLine(imaging::FloatPoint p, imaging::FloatPoint q) {
  // A point that is not finite after the matrix adds nothing.
  if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(q.x) || !std::isfinite(q.y)) {
    return;
  }
  m_minX = std::min({m_minX, p.x, q.x});
  m_maxX = std::max({m_maxX, p.x, q.x});
  m_minY = std::min({m_minY, p.y, q.y});
  m_maxY = std::max({m_maxY, p.y, q.y});
  // A horizontal segment covers no area.
  if (p.y == q.y) return;
  if (q.y < p.y) {
    pushEdge(q.x, q.y, p.x, p.y, 1);
  } else {
    pushEdge(p.x, p.y, q.x, q.y, -1);
  }
}

// Splits where a control point pokes out of the chord's box by the tolerance
// or lies farther than it from the chord.
void CoverageSource::flatten(const imaging::FloatPoint (&p)[4], int depth) {
  bool split = false;
  if (depth < kMaxDepth) {
    const float t = kTolerance;
    if (std::min(p[1].x, p[2].x) <= std::min(p[0].x, p[3].x) - t ||
        std::max(p[1].x, p[2].x) >= std::max(p[0].x, p[3].x) + t ||
        std::min(p[1].y, p[2].y) <= std::min(p[0].y, p[3].y) - t ||
        std::max(p[1].y, p[2].y) >= std::max(p[0].y, p[3].y) + t) {
      split = true;
    } else {
      float dy = p[3].y - p[0].y, dx = p[0].x - p[3].x;
      float length = std::max(std::fabs(dy), std::fabs(dx));
      if (length > t / 4) {
        split = std::fabs((p[1].x - p[0].x) * dy + (p[1].y - p[0].y) * dx) > t * length ||
                std::fabs((p[2].x - p[0].x) * dy + (p[2].y - p[0].y) * dx) > t * length;
      }
    }
  }
  if (!split) {
    addLine(p[0], p[3]);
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

// Walks the path in device pixels: points go through the matrix once, and
// curves are flattened there.
void CoverageSource::walk(const imaging::Path& path) {
  bool open = false, seenMove = false;
  imaging::FloatPoint start{0, 0}, current{0, 0};
  imaging::FloatPoint curve[3];
  int pending = 0;
  auto close = [&] {
    if (open && (current.x != start.x || current.y != start.y)) addLine(current, start);
    open = false;
    current = start;
  };
  CooperativeScheduler& scheduler = m_heap->context().scheduler();
  path.forEach([&](const imaging::PathPoint& point) {
    scheduler.chargeWork(kWorkPerPathStep);
    switch (point.kind) {
      case imaging::kMoveTo:
        close();
        start = current = imaging::transformPoint(m_matrix, {point.x, point.y});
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
    const imaging::FloatPoint p = imaging::transformPoint(m_matrix, {point.x, point.y});
    if (point.kind == imaging::kLineTo) {
      if (p.x != current.x || p.y != current.y) addLine(current, p);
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

// Takes the edges to the bounds' columns: x counts from the left column, the
// parts of an edge left of it run down that column's left side (they keep
// their winding for every pixel of the row), the parts right of the last
// column are dropped (they cover no pixel of the bounds), and so are the
// edges wholly above or below the bounds' rows.
void CoverageSource::clipEdges() {
  const auto left = static_cast<float>(m_bounds.x0);
  if (m_minX >= left && m_maxX <= static_cast<float>(m_bounds.x1) &&
      m_minY >= static_cast<float>(m_bounds.y0) && m_maxY <= static_cast<float>(m_bounds.y1)) {
    // The path lies inside the clip (the common case of a glyph in its cell).
    for (int32_t i = 0; i < m_edgeCount; ++i) {
      m_edges[i].topX -= left;
      m_edges[i].bottomX -= left;
    }
    return;
  }
  const Edge* raw = m_edges;
  const int32_t count = m_edgeCount;
  m_edges = nullptr;
  m_edgeCount = m_edgeCapacity = 0;
  const auto width = static_cast<float>(m_bounds.x1 - m_bounds.x0);
  const auto top = static_cast<float>(m_bounds.y0), bottom = static_cast<float>(m_bounds.y1);
  for (int32_t i = 0; i < count; ++i) {
    const Edge& e = raw[i];
    if (e.bottomY <= top || e.topY >= bottom) continue;
    const float x0 = e.topX - left, x1 = e.bottomX - left;
    if (x0 >= 0 && x1 >= 0 && x0 <= width && x1 <= width) {
      pushEdge(x0, e.topY, x1, e.bottomY, e.sign);
      continue;
    }
    // Cut where the edge crosses the left or right side, top to bottom.
    float cuts[3];
    int n = 0;
    for (const float side : {0.0f, width}) {
      if ((x0 < side) != (x1 < side)) cuts[n++] = (side - x0) / (x1 - x0);
    }
    if (n == 2 && cuts[1] < cuts[0]) std::swap(cuts[0], cuts[1]);
    cuts[n++] = 1;
    float ax = x0, ay = e.topY;
    for (int k = 0; k < n; ++k) {
      const float bx = cuts[k] == 1 ? x1 : x0 + (x1 - x0) * cuts[k];
      const float by = cuts[k] == 1 ? e.bottomY : e.topY + (e.bottomY - e.topY) * cuts[k];
      if (by > ay && (ax + bx) / 2 < width) {
        pushEdge(std::clamp(ax, 0.0f, width), ay, std::clamp(bx, 0.0f, width), by, e.sign);
      }
      ax = bx;
      ay = by;
    }
  }
}

void CoverageSource::beginRow(int32_t row) {
  m_row = row;
  m_rowBuilt = false;
  m_runEnd = row < m_bounds.y0 || row >= m_bounds.y1 ? kRowEnd : INT32_MIN;
  m_kind = kRunEmpty;
}

// Adds a piece of edge inside the row, from xa to xb (columns from the
// bounds' left) over the signed height h: each column it crosses takes the
// area right of the piece within the column, the next column the rest of
// the piece's height there, so the running sum of the cells is the
// winding-weighted area of every pixel.
inline void CoverageSource::accumulate(float xa, float xb, float h) {
  const float xl = std::min(xa, xb), xr = std::max(xa, xb);
  const auto c0 = static_cast<int32_t>(xl);
  const auto c1 = static_cast<int32_t>(xr);
  float* cell = m_cells;
  if (c0 == c1) {
    const float right = h * (static_cast<float>(c0 + 1) - (xl + xr) * 0.5f);
    cell[c0] += right;
    cell[c0 + 1] += h - right;
    return;
  }
  const float s = h / (xr - xl);  // height per unit of x
  const float w0 = static_cast<float>(c0 + 1) - xl;
  const float a0 = 0.5f * s * w0 * w0;
  cell[c0] += a0;
  cell[c0 + 1] += s * w0 - a0;
  if (c1 > c0 + 1) {
    // The columns between take s each, half of it right of the piece.
    const float half = 0.5f * s;
    cell[c0 + 1] += half;
    for (int32_t c = c0 + 2; c < c1; ++c) cell[c] += s;
    cell[c1] += half;
  }
  const float w1 = xr - static_cast<float>(c1);
  const float a1 = s * w1 * (1 - 0.5f * w1);
  cell[c1] += a1;
  cell[c1 + 1] += s * w1 - a1;
}

// Sums the pieces of the edges inside the current row into coverage bytes.
void CoverageSource::buildRow() {
  const int32_t width = m_bounds.x1 - m_bounds.x0;
  const auto rowTop = static_cast<float>(m_row);
  const float rowBottom = rowTop + 1;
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
    if (m_edges[m_active[a]].bottomY > rowTop) m_active[active++] = m_active[a];
  }
  while (m_nextEdge < m_edgeCount && m_edges[m_nextEdge].topY < rowBottom) {
    if (m_edges[m_nextEdge].bottomY > rowTop) m_active[active++] = m_nextEdge;
    ++m_nextEdge;
  }
  m_activeCount = active;
  m_heap->context().scheduler().chargeWork(
      static_cast<int32_t>(std::min<int64_t>(int64_t{kWorkPerEdgeRow} * active, INT32_MAX)));
  const auto limit = static_cast<float>(width);
  for (int32_t a = 0; a < active; ++a) {
    const Edge& e = m_edges[m_active[a]];
    const float ya = std::max(e.topY, rowTop), yb = std::min(e.bottomY, rowBottom);
    const float xa = ya == e.topY ? e.topX : e.topX + e.slope * (ya - e.topY);
    const float xb = yb == e.bottomY ? e.bottomX : e.topX + e.slope * (yb - e.topY);
    accumulate(std::clamp(xa, 0.0f, limit), std::clamp(xb, 0.0f, limit), (yb - ya) * e.sign);
  }
  float sum = 0;
  for (int32_t x = 0; x < width; ++x) {
    sum += m_cells[x];
    m_cells[x] = 0;
    const float v = std::fabs(sum);
    m_bytes[x] = v >= 1 ? 255 : static_cast<uint8_t>(v * 255 + 0.5f);
  }
  m_cells[width] = m_cells[width + 1] = 0;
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
  const uint8_t* bytes = m_bytes - m_bounds.x0;
  const uint8_t c = bytes[x];
  int32_t end = x + 1;
  if (c == 0 || c == 255) {
    m_kind = c == 0 ? kRunEmpty : kRunFull;
    while (end < m_bounds.x1 && bytes[end] == c) ++end;
  } else {
    m_kind = kRunValues;
    while (end < m_bounds.x1 && end < limit && bytes[end] != 0 && bytes[end] != 255) ++end;
  }
  m_runEnd = end;
  return std::min(limit, end);
}

}  // namespace quorrin::fonts
