#pragma once

#include "pdf/fonts/font_cache.h"
#include "pdf/paint/program_cache.h"

namespace quorrin::pdf::render {

// What painting keeps from one paint of a document to the next: its fonts
// and the parsed programs of appearance streams and glyph procedures. One
// per document, on its core thread; a paint without one makes its own for
// that paint.
class PaintCaches {
 public:
  explicit PaintCaches(AppContext& context) : m_fonts(context), m_programs(context) {}

  [[nodiscard]] text::FontCache& fonts() { return m_fonts; }
  [[nodiscard]] ProgramCache& programs() { return m_programs; }

 private:
  text::FontCache m_fonts;
  ProgramCache m_programs;
};

}  // namespace quorrin::pdf::render
