#include "render/glyph_mask_coverage.h"

#include <algorithm>
#include <cstring>

#include "raster/arena.h"
#include "runtime/error_record.h"
#include "runtime/transient_heap.h"

namespace mrend {

namespace imaging = quorrin::imaging;

GlyphMaskCoverage::GlyphMaskCoverage(quorrin::TransientHeap& heap, const Glyph* glyphs, size_t count)
    : m_glyphs(static_cast<Glyph*>(heap.alloc(imaging::elementBytes(std::max<size_t>(count, 1), sizeof(Glyph))))),
      m_count(0) {
  bool first = true;
  for (size_t i = 0; i < count; ++i) {
    const Glyph& g = glyphs[i];
    if (g.x1 <= g.x0 || g.y1 <= g.y0) continue;
    m_glyphs[m_count++] = g;
    m_x0 = first ? g.x0 : std::min(m_x0, g.x0);
    m_y0 = first ? g.y0 : std::min(m_y0, g.y0);
    m_x1 = first ? g.x1 : std::max(m_x1, g.x1);
    m_y1 = first ? g.y1 : std::max(m_y1, g.y1);
    first = false;
  }
  const uint32_t width = imaging::checkedProduct(static_cast<uint64_t>(int64_t{m_x1} - m_x0), 1, 0x7fffffffu,
                                                 quorrin::kLimitExceeded);
  m_rowBytes = static_cast<uint8_t*>(heap.alloc(std::max<uint32_t>(width, 1)));
  m_zero = imaging::RowCursor{imaging::zeroSample(), *imaging::zeroPlane()};
  const imaging::RasterView row{m_rowBytes, {m_x0, m_y0, m_x1, m_y1}, imaging::PixelLayout{-1, 0, 0, 1, 0, 1}};
  m_mask = imaging::RowCursor{m_rowBytes, row};
  m_triples[0] = imaging::CursorTriple{nullptr, nullptr, &m_zero};
  m_triples[1] = imaging::CursorTriple{nullptr, nullptr, &m_mask};
  outputCount = 2;
  outputs = m_triples;
  bounds = quorrin::IntRect{m_x0, m_y0, m_x1, m_y1};
}

void GlyphMaskCoverage::setRow(int32_t r) {
  m_row = r;
  m_active = r >= m_y0 && r < m_y1;
  if (!m_active) return;
  std::memset(m_rowBytes, 0, static_cast<size_t>(m_x1 - m_x0));
  for (size_t i = 0; i < m_count; ++i) {
    const Glyph& g = m_glyphs[i];
    if (r < g.y0 || r >= g.y1) continue;
    const size_t width = static_cast<size_t>(g.x1 - g.x0);
    const uint8_t* source = g.mask + static_cast<size_t>(r - g.y0) * width;
    uint8_t* target = m_rowBytes + (g.x0 - m_x0);
    for (size_t k = 0; k < width; ++k) target[k] |= source[k];
  }
}

GlyphMaskCoverage::Span GlyphMaskCoverage::span(int32_t a, int32_t b) const {
  if (!m_active || a >= m_x1) return {b, false};
  if (a < m_x0) return {std::min(b, m_x0), false};
  return {std::min(b, m_x1), true};
}

int32_t GlyphMaskCoverage::run(int32_t x, int32_t xLimit) {
  const Span s = span(x, xLimit);
  currentOutput = s.inside ? 1 : 0;
  return s.end;
}

}  // namespace mrend
