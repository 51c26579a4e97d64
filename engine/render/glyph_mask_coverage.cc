#include "render/glyph_mask_coverage.h"

#include <algorithm>
#include <cstring>

namespace mrend {

GlyphMaskCoverage::GlyphMaskCoverage(std::vector<Glyph> glyphs) : m_glyphs(std::move(glyphs)) {
  bool first = true;
  for (const Glyph& g : m_glyphs) {
    if (g.x1 <= g.x0 || g.y1 <= g.y0) continue;
    m_x0 = first ? g.x0 : std::min(m_x0, g.x0);
    m_y0 = first ? g.y0 : std::min(m_y0, g.y0);
    m_x1 = first ? g.x1 : std::max(m_x1, g.x1);
    m_y1 = first ? g.y1 : std::max(m_y1, g.y1);
    first = false;
  }
  m_rowBytes.assign(static_cast<size_t>(m_x1 - m_x0), 0);
}

void GlyphMaskCoverage::setRow(int32_t r) {
  m_row = r;
  m_active = r >= m_y0 && r < m_y1;
  if (!m_active) return;
  std::fill(m_rowBytes.begin(), m_rowBytes.end(), 0);
  for (const Glyph& g : m_glyphs) {
    if (r < g.y0 || r >= g.y1 || g.x1 <= g.x0) continue;
    const size_t width = static_cast<size_t>(g.x1 - g.x0);
    const uint8_t* source = g.mask + static_cast<size_t>(r - g.y0) * width;
    uint8_t* target = m_rowBytes.data() + (g.x0 - m_x0);
    for (size_t i = 0; i < width; ++i) target[i] |= source[i];
  }
}

GlyphMaskCoverage::Span GlyphMaskCoverage::span(int32_t a, int32_t b) const {
  if (!m_active || a >= m_x1) return {b, false};
  if (a < m_x0) return {std::min(b, m_x0), false};
  return {std::min(b, m_x1), true};
}

}  // namespace mrend
