#pragma once

#include <cstdint>
#include <unordered_map>

#include "base/rect.h"
#include "pdf/fonts/font_cache.h"
#include "pdf/paint/content_bounds.h"
#include "pdf/paint/program_cache.h"
#include "pdf/paint/type3_glyph_set.h"

namespace quorrin::pdf::render {

// What painting keeps from one paint of a document to the next: its fonts,
// the parsed programs of appearance streams and glyph procedures, the
// masks of Type 3 glyphs, and the content bounds of each page. One
// per document, on its core thread; a paint without one makes its own for
// that paint.
class PaintCaches {
 public:
  explicit PaintCaches(AppContext& context) : m_fonts(context), m_programs(context), m_type3GlyphSets(context) {}

  [[nodiscard]] text::FontCache& fonts() { return m_fonts; }
  [[nodiscard]] ProgramCache& programs() { return m_programs; }
  [[nodiscard]] Type3GlyphSets& type3GlyphSets() { return m_type3GlyphSets; }
  // The content-bounds entry of page `pageIndex` (pageContentBounds),
  // kBoundsNotComputed until they are computed.
  [[nodiscard]] FloatRect& pageBounds(int32_t pageIndex) {
    return m_pageBounds.try_emplace(pageIndex, kBoundsNotComputed).first->second;
  }

 private:
  text::FontCache m_fonts;
  ProgramCache m_programs;
  std::unordered_map<int32_t, FloatRect> m_pageBounds;
  // Last: its sets hold fonts and use the programs.
  Type3GlyphSets m_type3GlyphSets;
};

}  // namespace quorrin::pdf::render
