#include "raster/rasterizer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "runtime/transient_heap.h"

namespace quorrin::imaging {

namespace {

// Curves are flattened until no chord lies further than this from the curve.
constexpr double kFlatness = 0.03;
constexpr int32_t kMaxCurveSegments = 1024;
// Coverage this close to 0 or 1 is taken as empty or full.
constexpr double kCoverageSlack = 1e-6;

template <typename T>
void insertionSort(T* first, T* last, bool (*less)(const T&, const T&)) {
  for (T* i = first + 1; i < last; ++i) {
    T value = *i;
    T* j = i;
    while (j > first && less(value, j[-1])) {
      *j = j[-1];
      --j;
    }
    *j = value;
  }
}

}  // namespace

double Rasterizer::RowEdge::xAt(double y) const {
  if (y <= topY) return topX;
  if (y >= bottomY) return bottomX;
  return topX + (bottomX - topX) * ((y - topY) / (bottomY - topY));
}

void Rasterizer::crossingsAt(double y, ArenaVector<LineCrossing>& out) const {
  for (const Edge& e : m_edges) {
    if (e.topY > y) break;  // edges are sorted by their top
    if (y >= e.bottomY) continue;
    double x = e.topX + (e.bottomX - e.topX) * ((y - e.topY) / (e.bottomY - e.topY));
    out.push(LineCrossing{x, e.direction});
  }
}

void Rasterizer::writeCoverageBytes(int32_t x0, int32_t x1, uint8_t* out) const {
  int32_t start = m_spanX0;
  for (const CoverageRun& run : m_runs) {
    int32_t from = std::max(start, x0);
    int32_t to = std::min(run.end, x1);
    if (from < to) {
      uint8_t* p = out + (from - x0);
      if (run.kind == kCoveragePartial) {
        for (int32_t x = from; x < to; ++x) *p++ = coverageByte(m_coverage[x - m_spanX0]);
      } else {
        std::memset(p, run.kind == kCoverageFull ? 255 : 0, static_cast<size_t>(to - from));
      }
    }
    if (run.end >= x1) break;
    start = run.end;
  }
}

Rasterizer::Rasterizer(TransientHeap& heap, const Path& path, const RasterBounds& bounds,
                       const Matrix& matrix, bool evenOdd, int32_t first, int32_t end)
    : m_evenOdd(evenOdd),
      m_clip{bounds.x0, bounds.y0, bounds.x1, bounds.y1},
      m_spanX0(bounds.spanX0),
      m_spanX1(std::max(bounds.spanX0, bounds.spanX1)),
      m_edges(heap),
      m_active(heap),
      m_rowEdges(heap),
      m_cuts(heap),
      m_band(heap),
      m_runs(heap) {
  m_runs.reserve(16);
  if (m_clip.x1 <= m_clip.x0 || m_clip.y1 <= m_clip.y0) {
    m_empty = true;
    m_runs.push(CoverageRun{INT32_MAX, kCoverageEmpty});
    return;
  }
  const int64_t width = int64_t{m_spanX1} - m_spanX0;
  if (width >= (int64_t{1} << 30)) raiseCountOverflow();
  const size_t cells = static_cast<size_t>(width) + 2;
  m_area = static_cast<double*>(heap.alloc(elementBytes(cells, sizeof(double))));
  m_cover = static_cast<double*>(heap.alloc(elementBytes(cells, sizeof(double))));
  m_coverage = static_cast<float*>(heap.alloc(elementBytes(cells, sizeof(float))));
  std::fill(m_coverage, m_coverage + cells, 0.0f);
  std::memset(m_area, 0, cells * sizeof(double));
  std::memset(m_cover, 0, cells * sizeof(double));

  const int32_t last = end < 0 ? path.count() : std::min(end, path.count());
  // Transform first: a non-finite point makes the whole path cover nothing.
  ArenaVector<PathPoint> points(heap);
  if (last > first) points.reserve(static_cast<size_t>(last - first));
  for (int32_t i = std::max(first, 0); i < last; ++i) {
    const PathPoint& p = path.at(i);
    FloatPoint q = transformPoint(matrix, {p.x, p.y});
    if (!std::isfinite(q.x) || !std::isfinite(q.y)) return;
    points.append(PathPoint{q.x, q.y, p.kind});
  }
  if (points.empty() || (points[0].kind != kMoveTo && points[0].kind != kClose)) return;

  FloatPoint current{0, 0};
  FloatPoint start{0, 0};
  bool open = false;
  auto close = [&] {
    if (open && !(current == start)) addLine(current.x, current.y, start.x, start.y);
    current = start;
    open = false;
  };
  for (size_t i = 0; i < points.size(); ++i) {
    const PathPoint& p = points[i];
    FloatPoint q{p.x, p.y};
    switch (p.kind) {
      case kMoveTo:
        close();
        current = start = q;
        break;
      case kLineTo:
        addLine(current.x, current.y, q.x, q.y);
        current = q;
        open = true;
        break;
      case kCurve: {
        if (i + 2 >= points.size()) {
          i = points.size();
          break;
        }
        const FloatPoint cubic[4] = {current, q, {points[i + 1].x, points[i + 1].y},
                                     {points[i + 2].x, points[i + 2].y}};
        addCubic(cubic);
        current = cubic[3];
        open = true;
        i += 2;
        break;
      }
      default:
        close();
        break;
    }
  }
  close();

  std::sort(m_edges.begin(), m_edges.end(), [](const Edge& a, const Edge& b) { return a.topY < b.topY; });
  if (m_edges.empty()) return;
  double xMin = m_edges[0].topX;
  double xMax = xMin;
  double yMin = m_edges[0].topY;
  double yMax = m_edges[0].bottomY;
  for (const Edge& e : m_edges) {
    xMin = std::min({xMin, e.topX, e.bottomX});
    xMax = std::max({xMax, e.topX, e.bottomX});
    yMin = std::min(yMin, e.topY);
    yMax = std::max(yMax, e.bottomY);
  }
  // A dropped piece right of the columns may close a region that covers
  // every column up to the last one.
  if (m_reachesRight) xMax = std::max(xMax, static_cast<double>(m_spanX1));
  auto clampInt = [](double v, int32_t lo, int32_t hi) {
    return static_cast<int32_t>(std::clamp(v, static_cast<double>(lo), static_cast<double>(hi)));
  };
  const int32_t x0 = std::max(m_clip.x0, m_spanX0);
  const int32_t x1 = std::max(x0, std::min(m_clip.x1, m_spanX1));
  m_bounds.x0 = clampInt(std::floor(xMin), x0, x1);
  m_bounds.x1 = std::max(m_bounds.x0, clampInt(std::ceil(xMax), x0, x1));
  m_bounds.y0 = clampInt(std::floor(yMin), m_clip.y0, m_clip.y1);
  m_bounds.y1 = std::max(m_bounds.y0, clampInt(std::ceil(yMax), m_clip.y0, m_clip.y1));
}

void Rasterizer::addLine(double x0, double y0, double x1, double y1) {
  if (y0 == y1) return;
  const double top = std::min(y0, y1);
  const double bottom = std::max(y0, y1);
  if (top >= m_clip.y1 || bottom <= m_clip.y0) return;
  addClippedLine(x0, y0, x1, y1);
}

// Keeps the part of a line that matters for columns left..right: a part right
// of them never lies left of a covered pixel and goes; a part left of them
// becomes vertical at the left column, keeping its winding over the same rows.
void Rasterizer::addClippedLine(double x0, double y0, double x1, double y1) {
  const double left = m_spanX0;
  const double right = m_spanX1;
  auto push = [&](double ax, double ay, double bx, double by) {
    if (ay == by) return;
    int32_t direction = by > ay ? 1 : -1;
    Edge e = ay < by ? Edge{ax, ay, bx, by, direction} : Edge{bx, by, ax, ay, direction};
    m_edges.push(e);
  };
  if (x0 >= right && x1 >= right) {
    m_reachesRight = true;
    return;
  }
  if (x0 <= left && x1 <= left) {
    push(left, y0, left, y1);
    return;
  }
  // Cut at the two column limits, in the line's own order.
  double cuts[4] = {0, 1, 1, 1};
  int n = 1;
  for (double limit : {left, right}) {
    if ((x0 < limit) != (x1 < limit) && x0 != x1) {
      double t = (limit - x0) / (x1 - x0);
      if (t > 0 && t < 1) cuts[n++] = t;
    }
  }
  if (n == 3 && cuts[2] < cuts[1]) std::swap(cuts[1], cuts[2]);
  cuts[n++] = 1;
  for (int i = 0; i + 1 < n; ++i) {
    double ta = cuts[i];
    double tb = cuts[i + 1];
    double ax = ta == 0 ? x0 : x0 + (x1 - x0) * ta;
    double ay = ta == 0 ? y0 : (ta == 1 ? y1 : y0 + (y1 - y0) * ta);
    double bx = tb == 1 ? x1 : x0 + (x1 - x0) * tb;
    double by = tb == 1 ? y1 : y0 + (y1 - y0) * tb;
    double mid = (ax + bx) / 2;
    if (mid >= right) {
      m_reachesRight = true;
      continue;
    }
    if (mid <= left) {
      ax = bx = left;
    } else {
      ax = std::clamp(ax, left, right);
      bx = std::clamp(bx, left, right);
    }
    push(ax, ay, bx, by);
  }
}

void Rasterizer::addCubic(const FloatPoint p[4]) {
  const double x[4] = {p[0].x, p[1].x, p[2].x, p[3].x};
  const double y[4] = {p[0].y, p[1].y, p[2].y, p[3].y};
  // The chords of n equal parameter steps lie within 3/4 · d / n² of the curve,
  // d the larger second difference of the control polygon.
  double d1 = std::hypot(x[0] - 2 * x[1] + x[2], y[0] - 2 * y[1] + y[2]);
  double d2 = std::hypot(x[1] - 2 * x[2] + x[3], y[1] - 2 * y[2] + y[3]);
  double d = std::max(d1, d2);
  int32_t n = 1;
  if (d > 0) {
    double segments = std::ceil(std::sqrt(0.75 * d / kFlatness));
    n = static_cast<int32_t>(std::clamp(segments, 1.0, static_cast<double>(kMaxCurveSegments)));
  }
  double px = x[0];
  double py = y[0];
  for (int32_t i = 1; i <= n; ++i) {
    double t = static_cast<double>(i) / n;
    double s = 1 - t;
    double qx = i == n ? x[3] : s * s * s * x[0] + 3 * s * s * t * x[1] + 3 * s * t * t * x[2] + t * t * t * x[3];
    double qy = i == n ? y[3] : s * s * s * y[0] + 3 * s * s * t * y[1] + 3 * s * t * t * y[2] + t * t * t * y[3];
    addLine(px, py, qx, qy);
    px = qx;
    py = qy;
  }
}

void Rasterizer::collectRowEdges(int32_t y) {
  const double top = y;
  const double bottom = top + 1;
  while (m_nextEdge < m_edges.size() && m_edges[m_nextEdge].topY < bottom) {
    m_active.push(static_cast<int32_t>(m_nextEdge++));
  }
  int32_t* kept = m_active.begin();
  for (int32_t index : m_active) {
    if (m_edges[static_cast<size_t>(index)].bottomY > top) *kept++ = index;
  }
  const size_t keptCount = static_cast<size_t>(kept - m_active.begin());
  m_active.truncate(keptCount);
  m_rowEdges.clear();
  for (size_t i = 0; i < keptCount; ++i) {
    const Edge& e = m_edges[static_cast<size_t>(m_active.begin()[i])];
    RowEdge whole{e.topY, e.bottomY, e.topX, e.bottomX, e.direction};
    double a = std::max(e.topY, top);
    double b = std::min(e.bottomY, bottom);
    if (b <= a) continue;
    m_rowEdges.push(RowEdge{a, b, whole.xAt(a), whole.xAt(b), e.direction});
  }
}

void Rasterizer::scanRow(int32_t y) {
  if (m_empty) return;
  if (y < m_lastRow) {
    m_nextEdge = 0;
    m_active.clear();
  }
  m_lastRow = y;
  m_runs.clear();
  if (y < m_bounds.y0 || y >= m_bounds.y1) {
    std::fill(m_coverage, m_coverage + (m_spanX1 - m_spanX0), 0.0f);
    m_runs.push(CoverageRun{INT32_MAX, kCoverageEmpty});
    return;
  }
  collectRowEdges(y);
  const double top = y;
  const double bottom = top + 1;
  m_cuts.clear();
  m_cuts.push(top);
  m_cuts.push(bottom);
  for (const RowEdge& e : m_rowEdges) {
    if (e.topY > top) m_cuts.push(e.topY);
    if (e.bottomY < bottom) m_cuts.push(e.bottomY);
  }
  // Crossings: edges whose x ranges overlap, in order of their left x.
  std::sort(m_rowEdges.begin(), m_rowEdges.end(), [](const RowEdge& a, const RowEdge& b) {
    return std::min(a.topX, a.bottomX) < std::min(b.topX, b.bottomX);
  });
  const size_t n = m_rowEdges.size();
  for (size_t i = 0; i < n; ++i) {
    const RowEdge& a = m_rowEdges[i];
    const double aRight = std::max(a.topX, a.bottomX);
    for (size_t j = i + 1; j < n; ++j) {
      const RowEdge& b = m_rowEdges[j];
      if (std::min(b.topX, b.bottomX) > aRight) break;
      double from = std::max(a.topY, b.topY);
      double to = std::min(a.bottomY, b.bottomY);
      if (to <= from) continue;
      double d0 = a.xAt(from) - b.xAt(from);
      double d1 = a.xAt(to) - b.xAt(to);
      if ((d0 < 0 && d1 > 0) || (d0 > 0 && d1 < 0)) {
        double cut = from + (to - from) * (d0 / (d0 - d1));
        if (cut > from && cut < to) m_cuts.push(cut);
      }
    }
  }
  std::sort(m_cuts.begin(), m_cuts.end());
  for (size_t i = 0; i + 1 < m_cuts.size(); ++i) {
    if (m_cuts[i + 1] > m_cuts[i]) scanBand(m_cuts[i], m_cuts[i + 1]);
  }
  finishRow();
}

void Rasterizer::scanBand(double ya, double yb) {
  m_band.clear();
  for (const RowEdge& e : m_rowEdges) {
    if (e.topY <= ya && e.bottomY >= yb) m_band.push(BandEdge{e.xAt(ya), e.xAt(yb), e.direction});
  }
  if (m_band.empty()) return;
  insertionSort<BandEdge>(m_band.begin(), m_band.end(), [](const BandEdge& a, const BandEdge& b) {
    return a.xTop + a.xBottom < b.xTop + b.xBottom;
  });
  const double h = yb - ya;
  int32_t winding = 0;
  for (const BandEdge& e : m_band) {
    bool before = m_evenOdd ? (winding & 1) != 0 : winding != 0;
    winding += e.direction;
    bool after = m_evenOdd ? (winding & 1) != 0 : winding != 0;
    if (!before && after) {
      accumulate(e.xTop, e.xBottom, h, 1);
    } else if (before && !after) {
      accumulate(e.xTop, e.xBottom, h, -1);
    }
  }
}

// Adds sign × the area right of a straight edge within a band of height h:
// the partial areas of the columns it passes and a step of h from the first
// column wholly right of it.
void Rasterizer::accumulate(double xTop, double xBottom, double h, double sign) {
  const double left = m_spanX0;
  const double right = m_spanX1;
  double xl = std::clamp(std::min(xTop, xBottom), left, right);
  double xr = std::clamp(std::max(xTop, xBottom), left, right);
  const double c0 = std::floor(xl);
  const double cEnd = std::ceil(xr);
  auto at = [&](double column) { return static_cast<size_t>(column - left); };
  if (cEnd - c0 <= 1) {
    double a = h * (1 - ((xl + xr) / 2 - c0));
    m_area[at(c0)] += sign * std::clamp(a, 0.0, h);
    m_cover[at(c0) + 1] += sign * h;
    return;
  }
  const double s = h / (xr - xl);
  m_area[at(c0)] += sign * 0.5 * s * (c0 + 1 - xl) * (c0 + 1 - xl);
  const double cLast = std::floor(xr);
  for (double c = c0 + 1; c < cLast; ++c) m_area[at(c)] += sign * s * (c - xl + 0.5);
  if (xr > cLast) {
    double g = xr - cLast;
    m_area[at(cLast)] += sign * (h - 0.5 * s * g * g);
  }
  m_cover[at(cEnd)] += sign * h;
}

void Rasterizer::finishRow() {
  const int32_t width = m_spanX1 - m_spanX0;
  double sum = 0;
  int32_t runKind = -1;
  for (int32_t i = 0; i < width; ++i) {
    sum += m_cover[i];
    double v = m_area[i] + sum;
    m_area[i] = 0;
    m_cover[i] = 0;
    int32_t kind = kCoveragePartial;
    if (v <= kCoverageSlack) {
      v = 0;
      kind = kCoverageEmpty;
    } else if (v >= 1 - kCoverageSlack) {
      v = 1;
      kind = kCoverageFull;
    }
    m_coverage[i] = static_cast<float>(v);
    if (kind != runKind) {
      if (runKind >= 0) m_runs.push(CoverageRun{m_spanX0 + i, runKind});
      runKind = kind;
    }
  }
  for (int32_t i = width; i < width + 2; ++i) {
    m_area[i] = 0;
    m_cover[i] = 0;
  }
  if (runKind > 0) m_runs.push(CoverageRun{m_spanX1, runKind});
  m_runs.push(CoverageRun{INT32_MAX, kCoverageEmpty});
}

}  // namespace quorrin::imaging
