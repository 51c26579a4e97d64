#include "fontscaler/glyph_rasterizer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace mtext::cts {

namespace {

constexpr double kUnit = 65536.0;
// Bounds on the work of one glyph: outlines come from font data.
constexpr uint32_t kMaxEdges = 1u << 17;
constexpr uint32_t kMaxRowEdges = 2048;
// A glyph's bitmap holds at most 2^24 pixels (a 4096-pixel square: two em
// each way at the largest size a renderer accepts); outlines from font data
// can claim far more, and every pixel costs time and memory.
constexpr int64_t kMaxBitmapPixels = int64_t{1} << 24;

int32_t floorPixel(int32_t v) { return v >> 16; }
int32_t ceilPixel(int32_t v) { return int32_t((int64_t(v) + 0xFFFF) >> 16); }

// Adds a piece of edge that stays inside one column `c` of the row (x from
// xa to xb, height h with the edge's winding sign) to the difference array
// `cover`: the column takes the part of h right of the piece, the next column
// the rest, so that the running sum of `cover` is the winding-weighted area
// of every column.
inline void addPiece(double* cover, int32_t c, double xa, double xb, double h) {
  const double right = h * ((c + 1) - (xa + xb) * 0.5);
  cover[c] += right;
  cover[c + 1] += h - right;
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
  Edge e = y0 < y1 ? Edge{x0, y0, x1, y1, 1, 0} : Edge{x1, y1, x0, y0, -1, 0};
  e.slope = (double(e.x1) - e.x0) / (double(e.y1) - e.y0);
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

// Whether every row has at most kMaxRowEdges active edges, found before any
// row is written from the edges sorted by their lower end and their upper
// ends in order. With the limits on the bitmap and the edges this bounds the
// work of a glyph: a row costs its width and its edges, an edge the columns
// it crosses.
bool GlyphRasterizer::rowsWithinEdgeLimit(const Edge* edges, uint32_t count) {
  std::vector<int32_t>& ends = m_ends;
  ends.resize(count);
  for (uint32_t i = 0; i < count; ++i) ends[i] = edges[i].y1;
  std::sort(ends.begin(), ends.end());
  uint32_t started = 0, ended = 0;
  for (int32_t row = m_y0; row < m_y1 && started < count; ++row) {
    const int64_t bottom = int64_t{row} * 65536, top = bottom + 0x10000;
    while (started < count && edges[started].y0 < top) ++started;
    while (ended < count && ends[ended] <= bottom) ++ended;
    if (started - ended > kMaxRowEdges) return false;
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

// Each active edge leaves, in every column it crosses inside the row, the
// signed area on its right; the running sum of these along the row is the
// covered area of each pixel under the nonzero rule wherever contours do not
// overlap inside a pixel (overlaps of the same direction count once, as the
// magnitude is clamped to a full pixel). Exact for every single contour.
void GlyphRasterizer::renderRow(int32_t row, const Edge* const* active, uint32_t activeCount, double* cover,
                                uint8_t* out) {
  const int32_t width = m_x1 - m_x0;
  std::fill(cover, cover + width + 2, 0.0);
  const double rowBottom = row, rowTop = row + 1.0, left = m_x0;
  auto column = [width](double x) { return std::min(width - 1, std::max(0, int32_t(std::floor(x)))); };
  for (uint32_t i = 0; i < activeCount; ++i) {
    const Edge* e = active[i];
    const double y0 = e->y0 / kUnit, y1 = e->y1 / kUnit;
    const double x0 = e->x0 / kUnit - left, slope = e->slope;
    const double ya = std::max(y0, rowBottom), yb = std::min(y1, rowTop);
    if (yb <= ya) continue;
    const double xa = x0 + slope * (ya - y0), xb = x0 + slope * (yb - y0);
    const double w = e->winding;
    int32_t c = column(std::min(xa, xb));
    const int32_t last = column(std::max(xa, xb));
    if (c == last) {
      addPiece(cover, c, xa, xb, (yb - ya) * w);
      continue;
    }
    // Cut at every column boundary the edge crosses, left to right.
    const bool rising = xb > xa;
    double px = rising ? xa : xb, py = rising ? ya : yb;
    const double ex = rising ? xb : xa, ey = rising ? yb : ya;
    const double dydx = (ey - py) / (ex - px);
    for (; c < last; ++c) {
      const double nx = c + 1, ny = py + (nx - px) * dydx;
      addPiece(cover, c, px, nx, (rising ? ny - py : py - ny) * w);
      px = nx;
      py = ny;
    }
    addPiece(cover, last, px, ex, (rising ? ey - py : py - ey) * w);
  }
  double sum = 0;
  for (int32_t col = 0; col < width; ++col) {
    sum += cover[col];
    const double scaled = std::fabs(sum) * kUnit;
    out[col] = coverageByte(int64_t(scaled + 0.5));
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
  // Fewer edges than the limit cannot fill a row beyond it.
  if (count > kMaxRowEdges && !rowsWithinEdgeLimit(edges, count)) {
    setError(m_status, kStatusScanTooComplex);
    return;
  }
  m_scratch.resize(uint32_t(width + 2));
  if (*m_status != 0) return;
  double* cover = m_scratch.items<double>();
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
    renderRow(row, active.data(), uint32_t(active.size()), cover, bitmap->buffer + size_t(r) * width);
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
