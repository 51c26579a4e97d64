#include "fontscaler/glyph_rasterizer.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fontdata/area_coverage.h"
#include "fontscaler/curve_flattening_internal.h"

namespace mtext::cts {

namespace {

constexpr double kUnit = 65536.0;
// The cells of the rows rendered at once: a glyph's rows up to 2^16 cells
// (256 KB) are one band, and the edges need no sorting then.
constexpr int32_t kBandCells = 1 << 16;
// Bounds on the work of one glyph: outlines come from font data.
constexpr uint32_t kMaxEdges = 1u << 17;
constexpr uint32_t kMaxRowEdges = 2048;
// A glyph's bitmap holds at most 2^24 pixels (a 4096-pixel square: two em
// each way at the largest size a renderer accepts); outlines from font data
// can claim far more, and every pixel costs time and memory.
constexpr int64_t kMaxBitmapPixels = int64_t{1} << 24;

int32_t floorPixel(int32_t v) { return v >> 16; }
int32_t ceilPixel(int32_t v) { return int32_t((int64_t(v) + 0xFFFF) >> 16); }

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
  m_scratch.init(memory, status, sizeof(uint32_t));
  m_touched.init(memory, status, sizeof(uint64_t));
  m_tracker.reset(false);
}

void GlyphRasterizer::destroy() {
  m_edges.release();
  m_scratch.release();
  m_touched.release();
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
  m_edges.pushItem(y0 < y1 ? Edge{x0, y0, x1, y1, 1} : Edge{x1, y1, x0, y0, -1});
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
// row is written by counting the edges that start and end in each row. With
// the limits on the bitmap and the edges this bounds the work of a glyph: a
// row costs its width and its edges, an edge the columns it crosses.
bool GlyphRasterizer::rowsWithinEdgeLimit(const Edge* edges, uint32_t count) {
  std::vector<int32_t>& changes = m_rowChanges;
  changes.assign(size_t(m_y1 - m_y0) + 1, 0);
  for (uint32_t i = 0; i < count; ++i) {
    const int32_t first = std::max(floorPixel(edges[i].y0), m_y0), end = std::min(ceilPixel(edges[i].y1), m_y1);
    if (first >= end) continue;
    ++changes[size_t(first - m_y0)];
    --changes[size_t(end - m_y0)];
  }
  int64_t active = 0;
  for (int32_t change : changes) {
    active += change;
    if (active > kMaxRowEdges) return false;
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

// Every edge leaves, in the cells of each row it crosses, the signed area on
// its right (fontdata::coverage); the running sum of a row's cells is the
// covered area of each pixel under the nonzero rule wherever contours do not
// overlap inside a pixel (overlaps of the same direction count once, as the
// magnitude is capped at a full pixel). Exact for every single contour. The
// rows are rendered in bands of at most kBandCells cells; a glyph taller
// than one band has its edges sorted by top and walks them band by band.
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
  // Fewer edges than the limit cannot fill a row beyond it.
  if (count > kMaxRowEdges && !rowsWithinEdgeLimit(edges, count)) {
    setError(m_status, kStatusScanTooComplex);
    return;
  }
  const int32_t stride = fontdata::coverage::cellsPerRow(width);
  const int32_t words = fontdata::coverage::wordsPerRow(stride);
  const int32_t bandRows = std::clamp(kBandCells / stride, 1, height);
  m_scratch.resize(uint32_t(stride) * uint32_t(bandRows));
  m_touched.resize(uint32_t(words) * uint32_t(bandRows));
  if (*m_status != 0) return;
  const fontdata::coverage::CellRows cells{m_scratch.items<uint32_t>(),
                                           words == 0 ? nullptr : m_touched.items<uint64_t>(), stride, words};
  const bool banded = bandRows < height;
  if (banded) std::sort(edges, edges + count, [](const Edge& a, const Edge& b) { return a.y0 < b.y0; });
  std::vector<const Edge*>& active = m_active;
  active.clear();
  uint32_t next = 0;
  const double left = m_x0, right = width;
  for (int32_t top = m_y0; top < m_y1; top += bandRows) {
    const int32_t end = std::min(top + bandRows, m_y1);
    const int64_t bandTop = int64_t(top) * 65536, bandBottom = int64_t(end) * 65536;
    if (banded) {
      active.erase(std::remove_if(active.begin(), active.end(), [bandTop](const Edge* e) { return e->y1 <= bandTop; }),
                   active.end());
      while (next < count && edges[next].y0 < bandBottom) {
        if (edges[next].y1 > bandTop) active.push_back(&edges[next]);
        ++next;
      }
    }
    cells.clear(0, end - top);
    const uint32_t n = banded ? uint32_t(active.size()) : count;
    for (uint32_t i = 0; i < n; ++i) {
      const Edge& e = banded ? *active[i] : edges[i];
      fontdata::coverage::addSegment(cells, top, top, end, right, e.x0 / kUnit - left, e.y0 / kUnit,
                                     e.x1 / kUnit - left, e.y1 / kUnit,
                                     double(e.winding * fontdata::coverage::kFullArea));
    }
    for (int32_t row = top; row < end; ++row) {
      fontdata::coverage::sumRow(cells, row - top, 0, width, bitmap->buffer + size_t(row - m_y0) * size_t(width),
                                 [](int32_t area) { return coverageByte(area); });
    }
  }
}

namespace {

// Runs `tap` over every subpixel of every row in place: tap reads the
// subpixels from k before to k after the one it is given. Each row is
// copied once into a buffer with k zeros at each end (subpixels outside a
// row read as 0), so that the loop over the row checks no bounds.
template <int32_t K, typename Tap>
void filterRows(GlyphBitmap* bitmap, Tap tap) {
  const size_t width = size_t(std::max(bitmap->width, 0));
  // An empty glyph may come without a buffer: nothing to filter.
  if (width == 0 || bitmap->buffer == nullptr) return;
  std::vector<uint8_t> padded(width + 2 * K, 0);
  const uint8_t* in = padded.data() + K;
  for (int32_t r = 0; r < bitmap->height; ++r) {
    uint8_t* row = bitmap->buffer + size_t(r) * size_t(bitmap->bytesPerRow);
    std::memcpy(padded.data() + K, row, width);
    for (size_t i = 0; i < width; ++i) row[i] = uint8_t(tap(in + i));
  }
}

}  // namespace

void GlyphRasterizer::filterLcd5(GlyphBitmap* bitmap) {
  filterRows<2>(bitmap, [](const uint8_t* p) {
    return (p[-2] + 11 * p[-1] + 12 * p[0] + 11 * p[1] + p[2] + 18) / 36;
  });
}

void GlyphRasterizer::filterLcd3(GlyphBitmap* bitmap) {
  filterRows<1>(bitmap, [](const uint8_t* p) { return (2 * p[-1] + 2 * p[0] + 2 * p[1] + 3) / 6; });
}

void toMonochrome(int32_t threshold, GlyphBitmap* bitmap) {
  const int32_t packed = (bitmap->width + 7) / 8;
  const int32_t whole = bitmap->width / 8;
  for (int32_t r = 0; r < bitmap->height; ++r) {
    const uint8_t* in = bitmap->buffer + size_t(r) * bitmap->bytesPerRow;
    uint8_t* out = bitmap->buffer + size_t(r) * packed;
    // Packing in place is safe: byte k of the packed row is written after
    // the 8 coverage bytes it reads (8k..8k+7 >= k).
    for (int32_t k = 0; k < whole; ++k) {
      const uint8_t* eight = in + 8 * k;
      // Most of a large glyph's bytes come in runs of one value (0 and 255
      // above all): eight equal bytes give eight equal bits at once.
      uint64_t word;
      std::memcpy(&word, eight, sizeof word);
      if (word == eight[0] * 0x0101010101010101ull) {
        out[k] = eight[0] >= threshold ? 0xFF : 0;
        continue;
      }
      uint32_t bits = 0;
      for (int32_t b = 0; b < 8; ++b) bits |= uint32_t(eight[b] >= threshold) << (7 - b);
      out[k] = uint8_t(bits);
    }
    if (whole < packed) {
      uint32_t bits = 0;
      for (int32_t x = 8 * whole; x < bitmap->width; ++x) bits |= uint32_t(in[x] >= threshold) << (7 - (x & 7));
      out[whole] = uint8_t(bits);
    }
  }
  bitmap->bytesPerRow = packed;
}

}  // namespace mtext::cts
