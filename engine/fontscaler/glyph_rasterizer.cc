#include "fontscaler/glyph_rasterizer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace mtext::cts {

namespace {

constexpr double kUnit = 65536.0;
// Bounds on the work of one glyph: band cutting is quadratic in the edges
// of a row, and outlines come from font data.
constexpr uint32_t kMaxEdges = 1u << 17;
constexpr size_t kMaxRowEdges = 2048;
// A glyph's bitmap holds at most 2^24 pixels (a 4096-pixel square: two em
// each way at the largest size a renderer accepts); outlines from font data
// can claim far more, and every pixel costs time and memory.
constexpr int64_t kMaxBitmapPixels = int64_t{1} << 24;
// The work of one glyph in steps: each row costs its width plus one step per
// pair of edges active in it (the crossing search). A glyph at the largest
// size with hundreds of edges per row stays far below.
constexpr int64_t kMaxRenderSteps = int64_t{1} << 27;

int32_t floorPixel(int32_t v) { return v >> 16; }
int32_t ceilPixel(int32_t v) { return int32_t((int64_t(v) + 0xFFFF) >> 16); }

// ∫ clamp(X(t) − c, 0, 1) dt over a band of height h where X runs linearly
// from xb (t = 0) to xt (t = h): the part of column [c, c + 1] left of the
// edge, exactly.
double leftArea(double xb, double xt, double h, double c) {
  auto f = [c](double x) { return std::min(1.0, std::max(0.0, x - c)); };
  // Both ends on one side of the column, or both inside it: one trapezoid.
  const double lo = std::min(xb, xt), hi = std::max(xb, xt);
  if (hi <= c) return 0;
  if (lo >= c + 1) return h;
  if (xb == xt || (lo >= c && hi <= c + 1)) return (f(xb) + f(xt)) * 0.5 * h;
  // Break points where X crosses c and c + 1.
  double ts[4] = {0, h, 0, 0};
  int n = 2;
  for (double level : {c, c + 1}) {
    double t = (level - xb) / (xt - xb) * h;
    if (t > 0 && t < h) ts[n++] = t;
  }
  std::sort(ts, ts + n);
  double total = 0;
  for (int i = 0; i + 1 < n; ++i) {
    double ta = ts[i], tb = ts[i + 1];
    if (tb <= ta) continue;
    double xa = xb + (xt - xb) * ta / h, xc = xb + (xt - xb) * tb / h;
    total += (f(xa) + f(xc)) * 0.5 * (tb - ta);  // f is linear between break points
  }
  return total;
}

}  // namespace

uint8_t coverageByte(int64_t area) {
  if (area <= 0) return 0;
  // An area above a full pixel (rounding of coincident edges) gives full
  // coverage instead of wrapping around to an empty byte.
  int64_t value = (area - (area >> 8) + 128) >> 8;
  return value > 255 ? 255 : uint8_t(value);
}

void GlyphRasterizer::init(ClientMemory* memory, int32_t* status) {
  m_memory = memory;
  m_status = status;
  m_edges.init(memory, status, sizeof(Edge));
  m_scratch.init(memory, status, sizeof(double));
  m_tracker.reset(false);
}

void GlyphRasterizer::destroy() {
  m_edges.release();
  m_scratch.release();
}

void GlyphRasterizer::reset(bool trackTurns) {
  m_edges.clear();
  m_tracker.reset(trackTurns);
  m_x0 = m_y0 = m_x1 = m_y1 = 0;
  m_currentX = m_currentY = 0;
}

void GlyphRasterizer::moveTo(const PathSegment& s) {
  m_tracker.resetContour();
  m_currentX = s.x1;
  m_currentY = s.y1;
}

void GlyphRasterizer::addLine(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  m_tracker.add(x0, y0, x1, y1);
  if (y0 == y1) return;  // horizontal lines add nothing to the coverage
  if (*m_status != 0) return;
  if (m_edges.count() >= kMaxEdges) {
    setError(m_status, kStatusScanTooComplex);
    return;
  }
  Edge e = y0 < y1 ? Edge{x0, y0, x1, y1, 1} : Edge{x1, y1, x0, y0, -1};
  m_edges.push(&e);
}

void GlyphRasterizer::lineTo(const PathSegment& s) {
  addLine(m_currentX, m_currentY, s.x1, s.y1);
  m_currentX = s.x1;
  m_currentY = s.y1;
}

void GlyphRasterizer::quadTo(const PathSegment& s) {
  PathSegment c = quadraticToCubic(s);
  c.x0 = m_currentX;
  c.y0 = m_currentY;
  if (!flattenCubic(this, c, 0)) setError(m_status, kStatusScanFlattenQuadratic);
  m_currentX = s.x2;
  m_currentY = s.y2;
}

void GlyphRasterizer::curveTo(const PathSegment& s) {
  PathSegment c = s;
  c.x0 = m_currentX;
  c.y0 = m_currentY;
  if (!flattenCubic(this, c, 0)) setError(m_status, kStatusScanFlattenCubic);
  m_currentX = s.x3;
  m_currentY = s.y3;
}

void GlyphRasterizer::finish() {
  m_tracker.resetContour();
  if (!m_tracker.started()) {
    m_x0 = m_y0 = m_x1 = m_y1 = 0;
    return;
  }
  m_x0 = floorPixel(m_tracker.minX());
  m_y0 = floorPixel(m_tracker.minY());
  m_x1 = ceilPixel(m_tracker.maxX());
  m_y1 = ceilPixel(m_tracker.maxY());
  if ((int64_t{m_x1} - m_x0) * (int64_t{m_y1} - m_y0) > kMaxBitmapPixels) setError(m_status, kStatusScanBitmapTooLarge);
}

// The steps of the coverage pass over edges sorted by their lower end,
// counted before any row is written: the rows' active edge counts come from
// the edges' ends in order. Stops counting at the budget.
bool GlyphRasterizer::withinWorkBudget(const Edge* edges, uint32_t count) {
  std::vector<int32_t>& ends = m_ends;
  ends.resize(count);
  for (uint32_t i = 0; i < count; ++i) ends[i] = edges[i].y1;
  std::sort(ends.begin(), ends.end());
  const int64_t width = int64_t{m_x1} - m_x0;
  int64_t steps = 0;
  uint32_t started = 0, ended = 0;
  for (int32_t row = m_y0; row < m_y1; ++row) {
    const int64_t bottom = int64_t{row} * 65536, top = bottom + 0x10000;
    while (started < count && edges[started].y0 < top) ++started;
    while (ended < count && ends[ended] <= bottom) ++ended;
    const int64_t active = int64_t{started} - ended;
    if (active > int64_t{kMaxRowEdges}) return false;
    steps += width + active * (active - 1) / 2;
    if (steps > kMaxRenderSteps) return false;
  }
  return true;
}

void GlyphRasterizer::bitmapBounds(int32_t mode, int32_t flags, int32_t* x0, int32_t* y0, int32_t* x1, int32_t* y1) {
  *x0 = m_x0;
  *y0 = m_y0;
  *x1 = m_x1;
  *y1 = m_y1;
  if (mode == 2 && m_x1 > m_x0 && m_y1 > m_y0) {
    int32_t margin = (flags & 8) ? 1 : 2;
    int32_t left = m_x0 - margin, right = m_x1 + margin;
    *x0 = left >= 0 ? left / 3 * 3 : -((-left + 2) / 3 * 3);
    *x1 = right >= 0 ? (right + 2) / 3 * 3 : -((-right) / 3 * 3);
    m_x0 = *x0;
    m_x1 = *x1;
  }
}

int64_t GlyphRasterizer::bitmapSize() const {
  if (*m_status != 0) return 0;
  return int64_t(m_x1 - m_x0) * (m_y1 - m_y0);
}

void GlyphRasterizer::renderRow(int32_t row, const Edge* const* active, uint32_t activeCount, double* area,
                                uint8_t* out) {
  const int32_t width = m_x1 - m_x0;
  double* cover = area + width + 1;  // difference array of full columns
  std::fill(area, area + 2 * (width + 1), 0.0);
  const double rowBottom = row, rowTop = row + 1.0;
  // Band limits: row edges, edge ends inside the row, crossings of edges.
  std::vector<double>& cuts = m_cuts;
  cuts.assign({rowBottom, rowTop});
  // The row's edges in pixels, with their slopes computed once.
  std::vector<RowEdge>& edges = m_rowEdges;
  edges.clear();
  for (uint32_t i = 0; i < activeCount; ++i) {
    const Edge* e = active[i];
    double y0 = e->y0 / kUnit, y1 = e->y1 / kUnit, x0 = e->x0 / kUnit;
    edges.push_back({y0, y1, x0, (e->x1 / kUnit - x0) / (y1 - y0), e->winding});
    if (y0 > rowBottom && y0 < rowTop) cuts.push_back(y0);
    if (y1 > rowBottom && y1 < rowTop) cuts.push_back(y1);
  }
  auto xAt = [](const RowEdge& e, double y) { return e.x0 + e.slope * (y - e.y0); };
  for (uint32_t i = 0; i < activeCount; ++i) {
    for (uint32_t j = i + 1; j < activeCount; ++j) {
      double lo = std::max({rowBottom, edges[i].y0, edges[j].y0});
      double hi = std::min({rowTop, edges[i].y1, edges[j].y1});
      if (hi <= lo) continue;
      double da = xAt(edges[i], lo) - xAt(edges[j], lo), db = xAt(edges[i], hi) - xAt(edges[j], hi);
      if ((da < 0 && db > 0) || (da > 0 && db < 0)) cuts.push_back(lo + (hi - lo) * da / (da - db));
    }
  }
  std::sort(cuts.begin(), cuts.end());
  cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
  std::vector<Crossing>& band = m_band;
  for (size_t k = 0; k + 1 < cuts.size(); ++k) {
    double yb = cuts[k], yt = cuts[k + 1], h = yt - yb;
    if (h <= 0) continue;
    double ym = (yb + yt) / 2;
    band.clear();
    for (const RowEdge& e : edges) {
      if (e.y0 > ym || e.y1 < ym) continue;
      band.push_back({xAt(e, ym), xAt(e, yb) - m_x0, xAt(e, yt) - m_x0, e.winding});
    }
    std::sort(band.begin(), band.end(), [](const Crossing& a, const Crossing& b) { return a.mid < b.mid; });
    // Adds the part of the row band left of an edge, with a sign.
    auto addLeftOf = [&](const Crossing& c, double sign) {
      double lo = std::min(c.bottom, c.top), hi = std::max(c.bottom, c.top);
      int32_t first = std::max(0, int32_t(std::floor(lo)));
      int32_t last = std::min(width - 1, int32_t(std::ceil(hi)) - 1);
      // Columns wholly left of the edge take the whole band height.
      int32_t fullEnd = std::min(width, std::max(0, int32_t(std::floor(lo))));
      cover[0] += sign * h;
      cover[fullEnd] -= sign * h;
      for (int32_t col = std::max(first, fullEnd); col <= last; ++col) {
        area[col] += sign * leftArea(c.bottom, c.top, h, col);
      }
    };
    int32_t winding = 0;
    for (const Crossing& c : band) {
      int32_t before = winding;
      winding += c.winding;
      if (before == 0 && winding != 0) addLeftOf(c, -1.0);  // entering: area right of the edge
      if (before != 0 && winding == 0) addLeftOf(c, 1.0);   // leaving
    }
  }
  double full = 0;
  for (int32_t col = 0; col < width; ++col) {
    full += cover[col];
    // Entering subtracts the left part, so the covered part is full − left.
    double a = area[col] + full;
    double scaled = a * kUnit;
    out[col] = coverageByte(scaled <= 0 ? 0 : int64_t(scaled + 0.5));
  }
}

void GlyphRasterizer::render(GlyphBitmap* bitmap) {
  if (*m_status != 0) return;
  int64_t size = bitmapSize();
  if (bitmap->capacity < size || (size > 0 && bitmap->buffer == nullptr)) {
    setError(m_status, kStatusScanBufferSmall);
    return;
  }
  const int32_t width = m_x1 - m_x0, height = m_y1 - m_y0;
  if (width <= 0 || height <= 0) return;
  const uint32_t count = m_edges.count();
  Edge* edges = m_edges.items<Edge>();
  std::sort(edges, edges + count, [](const Edge& a, const Edge& b) { return a.y0 < b.y0; });
  if (!withinWorkBudget(edges, count)) {
    setError(m_status, kStatusScanTooComplex);
    return;
  }
  m_scratch.resize(uint32_t(2 * (width + 1)));
  if (*m_status != 0) return;
  double* area = m_scratch.items<double>();
  std::vector<const Edge*>& active = m_active;
  active.clear();
  uint32_t next = 0;
  for (int32_t r = 0; r < height; ++r) {
    int32_t row = m_y0 + r;
    int64_t bottom = int64_t(row) * 65536, top = bottom + 0x10000;
    active.erase(std::remove_if(active.begin(), active.end(), [bottom](const Edge* e) { return e->y1 <= bottom; }),
                 active.end());
    while (next < count && edges[next].y0 < top) {
      if (edges[next].y1 > bottom) active.push_back(&edges[next]);
      ++next;
    }
    renderRow(row, active.data(), uint32_t(active.size()), area, bitmap->buffer + size_t(r) * width);
  }
}

namespace {

// Runs `tap` over every subpixel of every row in place; subpixels outside a
// row read as 0.
template <typename Tap>
void filterRows(GlyphBitmap* bitmap, Tap tap) {
  std::vector<int32_t> in;
  for (int32_t r = 0; r < bitmap->height; ++r) {
    uint8_t* row = bitmap->buffer + size_t(r) * size_t(bitmap->bytesPerRow);
    in.assign(row, row + bitmap->width);
    auto at = [&](int32_t i) { return i < 0 || i >= bitmap->width ? 0 : in[size_t(i)]; };
    for (int32_t i = 0; i < bitmap->width; ++i) row[i] = uint8_t(tap(at, i));
  }
}

}  // namespace

void GlyphRasterizer::filterLcd5(GlyphBitmap* bitmap) {
  filterRows(bitmap, [](auto at, int32_t i) {
    return (at(i - 2) + 11 * at(i - 1) + 12 * at(i) + 11 * at(i + 1) + at(i + 2) + 18) / 36;
  });
}

void GlyphRasterizer::filterLcd3(GlyphBitmap* bitmap) {
  filterRows(bitmap, [](auto at, int32_t i) { return (2 * at(i - 1) + 2 * at(i) + 2 * at(i + 1) + 3) / 6; });
}

void toMonochrome(int32_t threshold, GlyphBitmap* bitmap) {
  const int32_t packed = (bitmap->width + 7) / 8;
  for (int32_t r = 0; r < bitmap->height; ++r) {
    const uint8_t* in = bitmap->buffer + size_t(r) * bitmap->bytesPerRow;
    uint8_t* out = bitmap->buffer + size_t(r) * packed;
    // Packing in place is safe: byte k of the packed row is written after
    // the 8 coverage bytes it reads (8k..8k+7 >= k).
    for (int32_t k = 0; k < packed; ++k) {
      uint8_t bits = 0;
      for (int32_t b = 0; b < 8; ++b) {
        int32_t x = 8 * k + b;
        if (x < bitmap->width && in[x] >= threshold) bits = uint8_t(bits | (0x80 >> b));
      }
      out[k] = bits;
    }
  }
  bitmap->bytesPerRow = packed;
}

}  // namespace mtext::cts
