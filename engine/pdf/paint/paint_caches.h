#pragma once

#include "pdf/fonts/font_cache.h"
#include "pdf/paint/program_cache.h"
#include "pdf/paint/type3_glyph_set.h"

namespace quorrin::pdf::render {

// What painting keeps from one paint of a document to the next: its fonts,
// the parsed programs of appearance streams and glyph procedures, and the
// masks of Type 3 glyphs. One
// per document, on its core thread; a paint without one makes its own for
// that paint.
class PaintCaches {
 public:
  explicit PaintCaches(AppContext& context) : m_fonts(context), m_programs(context), m_type3GlyphSets(context) {}

  [[nodiscard]] text::FontCache& fonts() { return m_fonts; }
  [[nodiscard]] ProgramCache& programs() { return m_programs; }
  [[nodiscard]] Type3GlyphSets& type3GlyphSets() { return m_type3GlyphSets; }

 private:
  text::FontCache m_fonts;
  ProgramCache m_programs;
  // Last: its sets hold fonts and use the programs.
  Type3GlyphSets m_type3GlyphSets;
};

}  // namespace quorrin::pdf::render
