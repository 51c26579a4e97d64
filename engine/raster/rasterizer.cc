#include "raster/rasterizer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "runtime/sort_search.h"
#include "runtime/transient_heap.h"

namespace quorrin::imaging {

namespace {

// Curves are flattened until no chord lies further than this from the curve.
constexpr double kFlatness = 0.03;
constexpr int32_t kMaxCurveSegments = 1024;
// Coverage this close to 0 or 1 is taken as empty or full.
constexpr double kCoverageSlack = 1e-6;
// Crossings handled in one band at most: a guard against rounding that keeps
// two nearly parallel chains exchanging places (each real crossing is one).
constexpr size_t kMaxCrossingsPerBand = size_t{1} << 20;
constexpr double kNoCrossing = std::numeric_limits<double>::infinity();

template <typename T>
int threeWay(T a, T b) {
  return a < b ? -1 : (b < a ? 1 : 0);
}

}  // namespace

int compareEventY(const void* a, const void* b, void*) {
  return threeWay(static_cast<const ScanEvent*>(a)->y, static_cast<const ScanEvent*>(b)->y);
}

int compareActiveX(const void* a, const void* b, void*) {
  return threeWay(static_cast<const ActiveEdge*>(a)->xTop, static_cast<const ActiveEdge*>(b)->xTop);
}

int compareEventYKind(const void* a, const void* b, void*) {
  const auto* p = static_cast<const CrossingRecord*>(a);
  const auto* q = static_cast<const CrossingRecord*>(b);
  const int order = threeWay(p->y, q->y);
  if (order != 0 || p->kind == q->kind) return order;
  return p->kind == kCrossingAtTop ? 1 : -1;
}

void Rasterizer::crossingsAt(double y, ArenaVector<LineCrossing>& out) const {
  const Vertex* v = m_vertices.begin();
  for (const Chain& c : m_chains) {
    if (!(v[c.first].y <= y && y < v[c.last].y)) continue;
    // The segment holding y: the last vertex at or above it.
    int32_t low = c.first;
    int32_t high = c.last;
    while (high - low > 1) {
      const int32_t middle = low + (high - low) / 2;
      if (v[middle].y <= y) {
        low = middle;
      } else {
        high = middle;
      }
    }
    out.push(LineCrossing{xOnSegment(low, y), c.direction});
  }
}

float Rasterizer::coverage(int32_t x) const {
  int32_t start = m_spanX0;
  for (const CoverageRun& run : m_runs) {
    if (x < run.end) {
      if (x < start || run.kind == kCoverageEmpty) return 0;
      return run.kind == kCoverageFull ? 1.0f : m_coverage[x - m_spanX0];
    }
    start = run.end;
  }
  return 0;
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
      m_vertices(heap),
      m_chains(heap),
      m_events(heap),
      m_active(heap),
      m_crossings(heap),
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
  m_touchedLow = static_cast<int32_t>(cells);
  m_touchedHigh = -1;
  m_runs.push(CoverageRun{INT32_MAX, kCoverageEmpty});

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
    closeChain();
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
  if (m_chains.empty()) return;

  // Events: every chain starts at its top and ends at its bottom.
  m_events.reserve(m_chains.size() * 2);
  const Vertex* v = m_vertices.begin();
  double xMin = v[0].x;
  double xMax = xMin;
  double yMin = v[m_chains[0].first].y;
  double yMax = yMin;
  for (size_t i = 0; i < m_chains.size(); ++i) {
    const Chain& c = m_chains[i];
    m_events.append(ScanEvent{v[c.first].y, static_cast<int32_t>(i), kEventChainStart});
    m_events.append(ScanEvent{v[c.last].y, static_cast<int32_t>(i), kEventChainEnd});
    yMin = std::min(yMin, v[c.first].y);
    yMax = std::max(yMax, v[c.last].y);
    for (int32_t k = c.first; k <= c.last; ++k) {
      xMin = std::min(xMin, v[k].x);
      xMax = std::max(xMax, v[k].x);
    }
  }
  sortWithComparator(m_events.begin(), m_events.size(), sizeof(ScanEvent), nullptr, compareEventY);
  m_active.reserve(16);
  m_crossings.reserve(8);

  auto clampInt = [](double value, int32_t low, int32_t high) {
    return static_cast<int32_t>(std::clamp(value, static_cast<double>(low), static_cast<double>(high)));
  };
  const int32_t x0 = std::max(m_clip.x0, m_spanX0);
  const int32_t x1 = std::max(x0, std::min(m_clip.x1, m_spanX1));
  m_bounds.x0 = clampInt(std::floor(xMin), x0, x1);
  m_bounds.x1 = std::max(m_bounds.x0, clampInt(std::ceil(xMax), x0, x1));
  m_bounds.y0 = clampInt(std::floor(yMin), m_clip.y0, m_clip.y1);
  m_bounds.y1 = std::max(m_bounds.y0, clampInt(std::ceil(yMax), m_clip.y0, m_clip.y1));
}

// Adds a segment of the outline in path order. Segments wholly above or below
// the clip's rows go (they break their chain); the parts left or right of the
// coverage columns run along the first column or just past the last one, so
// they keep their winding without producing coverage of their own.
void Rasterizer::addLine(double x0, double y0, double x1, double y1) {
  if (y0 == y1 || std::max(y0, y1) <= m_clip.y0 || std::min(y0, y1) >= m_clip.y1) {
    closeChain();
    return;
  }
  const double left = m_spanX0;
  const double right = m_spanX1;
  if ((x0 >= left && x0 <= right && x1 >= left && x1 <= right) || x0 == x1) {
    addPiece(std::clamp(x0, left, right), y0, std::clamp(x1, left, right), y1);
    return;
  }
  // Cut at the column limits the segment passes, in the segment's own order.
  double cuts[4] = {0, 1, 1, 1};
  int n = 1;
  for (double limit : {left, right}) {
    if ((x0 < limit) != (x1 < limit)) {
      double t = (limit - x0) / (x1 - x0);
      if (t > 0 && t < 1) cuts[n++] = t;
    }
  }
  if (n == 3 && cuts[2] < cuts[1]) std::swap(cuts[1], cuts[2]);
  cuts[n++] = 1;
  double ax = x0;
  double ay = y0;
  for (int i = 1; i < n; ++i) {
    const double t = cuts[i];
    const double bx = t == 1 ? x1 : x0 + (x1 - x0) * t;
    const double by = t == 1 ? y1 : y0 + (y1 - y0) * t;
    addPiece(std::clamp(ax, left, right), ay, std::clamp(bx, left, right), by);
    ax = bx;
    ay = by;
  }
}

// Appends a piece to the open chain when it continues it in the same vertical
// direction, else starts a new chain.
void Rasterizer::addPiece(double x0, double y0, double x1, double y1) {
  if (y0 == y1) {
    closeChain();
    return;
  }
  const int32_t direction = y1 > y0 ? 1 : -1;
  if (m_openChain >= 0) {
    const Chain& open = m_chains[static_cast<size_t>(m_openChain)];
    const Vertex& tail = m_vertices.back();
    if (open.direction == direction && tail.x == x0 && tail.y == y0) {
      m_vertices.push(Vertex{x1, y1});
      m_chains[static_cast<size_t>(m_openChain)].last += 1;
      return;
    }
    closeChain();
  }
  const auto first = static_cast<int32_t>(m_vertices.size());
  m_vertices.push(Vertex{x0, y0});
  m_vertices.push(Vertex{x1, y1});
  m_openChain = static_cast<int32_t>(m_chains.push(Chain{first, first + 1, first, direction, 0, 0}));
}

// Finishes the open chain: an upward chain is turned round so that every
// chain's vertices run downwards.
void Rasterizer::closeChain() {
  if (m_openChain < 0) return;
  const Chain& c = m_chains[static_cast<size_t>(m_openChain)];
  if (c.direction < 0) std::reverse(m_vertices.begin() + c.first, m_vertices.begin() + c.last + 1);
  m_openChain = -1;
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

// The x of segment i (vertices i, i + 1) at y.
double Rasterizer::xOnSegment(int32_t i, double y) const {
  const Vertex& a = m_vertices[static_cast<size_t>(i)];
  const Vertex& b = m_vertices[static_cast<size_t>(i) + 1];
  if (y <= a.y) return a.x;
  if (y >= b.y) return b.x;
  return a.x + (b.x - a.x) * ((y - a.y) / (b.y - a.y));
}

// The chain's x at y, moving its cursor down to the segment holding y.
double Rasterizer::xAt(Chain& chain, double y) const {
  const Vertex* v = m_vertices.begin();
  while (chain.cursor + 1 < chain.last && v[chain.cursor + 1].y <= y) ++chain.cursor;
  return xOnSegment(chain.cursor, y);
}

void Rasterizer::restart() {
  m_nextEvent = 0;
  m_active.clear();
  for (Chain& c : m_chains) {
    c.cursor = c.first;
    c.live = 0;
  }
}

// Brings the active list to y: chains that start at or above y join it,
// chains that end at or above y leave it.
void Rasterizer::applyEvents(double y) {
  bool ended = false;
  while (m_nextEvent < m_events.size() && m_events[m_nextEvent].y <= y) {
    const ScanEvent& e = m_events[m_nextEvent++];
    Chain& c = m_chains[static_cast<size_t>(e.chain)];
    if (e.kind == kEventChainStart) {
      c.cursor = c.first;
      c.live = 1;
      m_active.push(ActiveEdge{0, 0, 0, 0, e.chain, c.direction});
    } else {
      c.live = 0;
      ended = true;
    }
  }
  if (!ended) return;
  ActiveEdge* kept = m_active.begin();
  for (const ActiveEdge& a : m_active) {
    if (m_chains[static_cast<size_t>(a.chain)].live != 0) *kept++ = a;
  }
  m_active.truncate(static_cast<size_t>(kept - m_active.begin()));
}

// Takes every active chain to the band ya..yb (its x and slope at ya, its x
// extent over the band) and orders the list by x just below ya.
void Rasterizer::prepareBand(double ya, double yb) {
  const Vertex* v = m_vertices.begin();
  for (ActiveEdge& a : m_active) {
    Chain& c = m_chains[static_cast<size_t>(a.chain)];
    a.xTop = xAt(c, ya);
    const Vertex& p = v[c.cursor];
    const Vertex& q = v[c.cursor + 1];
    a.slope = (q.x - p.x) / (q.y - p.y);
    double low = a.xTop;
    double high = a.xTop;
    int32_t i = c.cursor + 1;
    for (; i < c.last && v[i].y < yb; ++i) {
      low = std::min(low, v[i].x);
      high = std::max(high, v[i].x);
    }
    const double xb = xOnSegment(i - 1, yb);
    a.xMin = std::min(low, xb);
    a.xMax = std::max(high, xb);
  }
  // Insertion sort: the list is mostly in order from the band above.
  ActiveEdge* first = m_active.begin();
  ActiveEdge* last = m_active.end();
  for (ActiveEdge* i = first + 1; i < last; ++i) {
    ActiveEdge value = *i;
    ActiveEdge* j = i;
    while (j > first) {
      int order = compareActiveX(&value, j - 1, nullptr);
      if (order == 0) order = threeWay(value.slope, j[-1].slope);
      if (order >= 0) break;
      *j = j[-1];
      --j;
    }
    *j = value;
  }
  for (size_t i = 0; i < m_active.size(); ++i) m_chains[static_cast<size_t>(m_active[i].chain)].slot = static_cast<int32_t>(i);
}

// The first y in (from, to) where chain b passes to the left of chain a (a
// lies left of b just below `from`), or kNoCrossing. The difference of their
// x is piecewise linear between the two chains' vertices.
double Rasterizer::firstCrossing(const Chain& a, const Chain& b, double from, double to) const {
  const Vertex* v = m_vertices.begin();
  int32_t ia = a.cursor;
  int32_t ib = b.cursor;
  while (ia + 1 < a.last && v[ia + 1].y <= from) ++ia;
  while (ib + 1 < b.last && v[ib + 1].y <= from) ++ib;
  double yPrevious = from;
  double dPrevious = std::max(0.0, xOnSegment(ib, from) - xOnSegment(ia, from));
  for (;;) {
    const double yA = v[ia + 1].y;
    const double yB = v[ib + 1].y;
    const double y = std::min({yA, yB, to});
    const double d = xOnSegment(ib, y) - xOnSegment(ia, y);
    if (d < 0) return yPrevious + (y - yPrevious) * (dPrevious / (dPrevious - d));
    if (y >= to) return kNoCrossing;
    bool moved = false;
    if (yA <= y && ia + 1 < a.last) {
      ++ia;
      moved = true;
    }
    if (yB <= y && ib + 1 < b.last) {
      ++ib;
      moved = true;
    }
    if (!moved) return kNoCrossing;
    yPrevious = y;
    dPrevious = d;
  }
}

// Looks for a crossing of the neighbours i, i + 1 between from and to and
// files it among the band's crossings (sorted by y).
void Rasterizer::testPair(size_t i, double from, double to) {
  const ActiveEdge& a = m_active[i];
  const ActiveEdge& b = m_active[i + 1];
  if (a.xMax <= b.xMin) return;  // apart over the whole band
  const double y = firstCrossing(m_chains[static_cast<size_t>(a.chain)], m_chains[static_cast<size_t>(b.chain)], from, to);
  if (y == kNoCrossing) return;
  const CrossingRecord record{y, a.chain, b.chain, y <= from ? kCrossingAtTop : kCrossingInside};
  m_crossings.push(record);
  // Keep the pending records sorted: move the new one before later ones.
  CrossingRecord* head = m_crossings.begin() + m_crossingHead;
  CrossingRecord* j = m_crossings.end() - 1;
  while (j > head && compareEventYKind(&record, j - 1, nullptr) < 0) {
    *j = j[-1];
    --j;
  }
  *j = record;
}

// Sweeps the band ya..yb (no chain starts or ends inside): the pieces between
// crossings are accumulated with the order of the list, and at each crossing
// the two chains exchange places.
void Rasterizer::sweepBand(double ya, double yb) {
  m_crossings.clear();
  m_crossingHead = 0;
  const size_t n = m_active.size();
  for (size_t i = 0; i + 1 < n; ++i) testPair(i, ya, yb);
  double top = ya;
  size_t handled = 0;
  while (m_crossingHead < m_crossings.size() && handled < kMaxCrossingsPerBand) {
    const CrossingRecord record = m_crossings[m_crossingHead++];
    const size_t left = static_cast<size_t>(m_chains[static_cast<size_t>(record.left)].slot);
    const size_t right = static_cast<size_t>(m_chains[static_cast<size_t>(record.right)].slot);
    if (right != left + 1) continue;  // no longer neighbours: a later record holds
    ++handled;
    if (record.y > top) {
      accumulateBand(top, record.y);
      top = record.y;
    }
    std::swap(m_active[left], m_active[right]);
    m_chains[static_cast<size_t>(record.left)].slot = static_cast<int32_t>(right);
    m_chains[static_cast<size_t>(record.right)].slot = static_cast<int32_t>(left);
    if (left > 0) testPair(left - 1, top, yb);
    testPair(left, top, yb);
    if (right + 1 < n) testPair(right, top, yb);
  }
  if (yb > top) accumulateBand(top, yb);
}

// Accumulates the band ya..yb, in which the active list is in x order: each
// chain where the fill rule's inside begins adds the area right of it, each
// chain where it ends takes that area away again.
void Rasterizer::accumulateBand(double ya, double yb) {
  int32_t winding = 0;
  bool inside = false;
  for (const ActiveEdge& a : m_active) {
    winding += a.direction;
    const bool now = m_evenOdd ? (winding & 1) != 0 : winding != 0;
    if (now != inside) accumulateChain(m_chains[static_cast<size_t>(a.chain)], ya, yb, now ? 1 : -1);
    inside = now;
  }
}

void Rasterizer::accumulateChain(const Chain& chain, double ya, double yb, double sign) {
  const Vertex* v = m_vertices.begin();
  int32_t i = chain.cursor;
  while (i + 1 < chain.last && v[i + 1].y <= ya) ++i;
  double y0 = ya;
  double x0 = xOnSegment(i, ya);
  for (;;) {
    const bool lastPiece = v[i + 1].y >= yb || i + 1 >= chain.last;
    const double y1 = lastPiece ? yb : v[i + 1].y;
    const double x1 = lastPiece ? xOnSegment(i, yb) : v[i + 1].x;
    if (y1 > y0) accumulate(x0, x1, y1 - y0, sign);
    if (lastPiece) return;
    y0 = y1;
    x0 = x1;
    ++i;
  }
}

// Adds sign × the area right of a straight piece within a band of height h:
// the partial areas of the columns it passes and a step of h from the first
// column wholly right of it.
void Rasterizer::accumulate(double xTop, double xBottom, double h, double sign) {
  const double left = m_spanX0;
  const double xl = std::min(xTop, xBottom) - left;
  const double xr = std::max(xTop, xBottom) - left;
  const double c0 = std::floor(xl);
  const double cEnd = std::ceil(xr);
  const auto first = static_cast<int32_t>(c0);
  m_touchedLow = std::min(m_touchedLow, first);
  if (cEnd - c0 <= 1) {
    const double a = h * (1 - ((xl + xr) / 2 - c0));
    m_area[first] += sign * std::clamp(a, 0.0, h);
    m_cover[first + 1] += sign * h;
    m_touchedHigh = std::max(m_touchedHigh, first + 1);
    return;
  }
  const double s = h / (xr - xl);
  m_area[first] += sign * 0.5 * s * (c0 + 1 - xl) * (c0 + 1 - xl);
  const auto lastColumn = static_cast<int32_t>(std::floor(xr));
  double centre = c0 + 1.5 - xl;
  for (int32_t c = first + 1; c < lastColumn; ++c, centre += 1) m_area[c] += sign * s * centre;
  if (xr > lastColumn) {
    const double g = xr - lastColumn;
    m_area[lastColumn] += sign * (h - 0.5 * s * g * g);
  }
  const auto end = static_cast<int32_t>(cEnd);
  m_cover[end] += sign * h;
  m_touchedHigh = std::max(m_touchedHigh, end);
}

void Rasterizer::scanRow(int32_t y) {
  if (m_empty) return;
  if (y < m_nextRow) restart();
  m_nextRow = y + 1;
  m_runs.clear();
  m_runStart = m_spanX0;
  if (y < m_bounds.y0 || y >= m_bounds.y1) {
    m_runs.push(CoverageRun{INT32_MAX, kCoverageEmpty});
    return;
  }
  const double bottom = static_cast<double>(y) + 1;
  double ya = y;
  for (;;) {
    applyEvents(ya);
    double yb = bottom;
    if (m_nextEvent < m_events.size()) yb = std::min(yb, m_events[m_nextEvent].y);
    if (!m_active.empty()) {
      prepareBand(ya, yb);
      sweepBand(ya, yb);
    }
    if (yb >= bottom) break;
    ya = yb;
  }
  finishRow();
}

// Appends the run from..to (from at or after the last run's end; a gap
// before it is empty), joining it to the last run when of the same kind.
void Rasterizer::pushRun(int32_t from, int32_t to, int32_t kind) {
  if (from > m_runStart) pushRun(m_runStart, from, kCoverageEmpty);
  if (!m_runs.empty() && m_runs.back().kind == kind) {
    m_runs.back().end = to;
  } else {
    m_runs.push(CoverageRun{to, kind});
  }
  m_runStart = to;
}

// Turns the row's areas into coverage and runs: partial areas plus the sum of
// the steps to the left; right of the last column written the sum alone.
void Rasterizer::finishRow() {
  const int32_t width = m_spanX1 - m_spanX0;
  auto classify = [](double& v) {
    if (v <= kCoverageSlack) {
      v = 0;
      return kCoverageEmpty;
    }
    if (v >= 1 - kCoverageSlack) {
      v = 1;
      return kCoverageFull;
    }
    return kCoveragePartial;
  };
  double sum = 0;
  const int32_t high = std::min(m_touchedHigh, width - 1);
  for (int32_t i = m_touchedLow; i <= high; ++i) {
    sum += m_cover[i];
    double v = m_area[i] + sum;
    const int32_t kind = classify(v);
    m_coverage[i] = static_cast<float>(v);
    pushRun(m_spanX0 + i, m_spanX0 + i + 1, kind);
  }
  const int32_t rest = std::max(high + 1, 0);
  if (rest < width) {
    double v = sum;
    const int32_t kind = classify(v);
    if (kind == kCoveragePartial) std::fill(m_coverage + rest, m_coverage + width, static_cast<float>(v));
    pushRun(m_spanX0 + rest, m_spanX1, kind);
  }
  if (m_touchedHigh >= m_touchedLow) {
    const auto from = static_cast<size_t>(m_touchedLow);
    const auto count = static_cast<size_t>(m_touchedHigh - m_touchedLow + 1);
    std::memset(m_area + from, 0, count * sizeof(double));
    std::memset(m_cover + from, 0, count * sizeof(double));
  }
  m_touchedLow = width + 2;
  m_touchedHigh = -1;
  // The closing run {empty, INT32_MAX} takes in an empty run at the end.
  if (!m_runs.empty() && m_runs.back().kind == kCoverageEmpty) m_runs.truncate(m_runs.size() - 1);
  m_runs.push(CoverageRun{INT32_MAX, kCoverageEmpty});
}

}  // namespace quorrin::imaging
