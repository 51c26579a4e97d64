#pragma once

#include <cstdint>

#include "base/matrix.h"
#include "base/rect.h"
#include "foundation/value.h"
#include "runtime/counted.h"

namespace mtext {
class GlyphSetAccessor;
class GlyphSetListAccessor;
}

namespace quorrin::fonts {
class FontProgram;
}

namespace quorrin::imaging {
class Path;
}

namespace mrend {

// Walks the glyph runs (glyph sets) of a text element's `glyphs` value. For
// the current run it keeps the run matrix: the run's glyph matrix (em, y up)
// with its second row negated, times the linear part of the base matrix, so
// that it maps em units to the base's space without translation (glyph
// origins are placed apart); a run turned by a quarter has it turned too.
class GlyphRunIterator {
 public:
  // Positions on run 0 of `list` (none when the value answers no list).
  GlyphRunIterator(const uft::Value& list, const quorrin::imaging::Matrix& base);

  [[nodiscard]] bool valid() const { return !m_run.isNull(); }
  // Moves to the next run; false (and no run) after the last.
  bool next();

  [[nodiscard]] const uft::Value& run() const { return m_run; }
  [[nodiscard]] const mtext::GlyphSetAccessor& accessor() const { return *m_runAccessor; }
  [[nodiscard]] const quorrin::imaging::Matrix& runMatrix() const { return m_runMatrix; }
  // The current run's matrix for another base matrix.
  [[nodiscard]] quorrin::imaging::Matrix runMatrixFor(const quorrin::imaging::Matrix& base) const;
  [[nodiscard]] const quorrin::imaging::Matrix& base() const { return m_base; }
  [[nodiscard]] int32_t glyphCount() const;
  // The program that draws the run's glyphs, or null.
  [[nodiscard]] quorrin::RCPtr<quorrin::fonts::FontProgram> font() const;
  // The run's box in its user space, (x0, y0, x1, y1) mapped by the base.
  [[nodiscard]] quorrin::FloatRect deviceBox() const;

 private:
  void load();

  uft::Value m_list;
  const mtext::GlyphSetListAccessor* m_listAccessor = nullptr;
  uft::Value m_run;
  const mtext::GlyphSetAccessor* m_runAccessor = nullptr;
  quorrin::imaging::Matrix m_base;
  quorrin::imaging::Matrix m_runMatrix;
  int32_t m_runCount = 0;
  int32_t m_index = 0;
};

// Appends the outlines of glyphs [first, end) of the iterator's current run
// (end clamped to its glyph count) to `out` in the space of `placement` (the
// element's user space to that space), each at its origin snapped to the
// font's sub-pixel steps. Raises the font's and the heap's errors.
void appendGlyphOutlines(const GlyphRunIterator& runs, const quorrin::imaging::Matrix& placement, int32_t first,
                         int32_t end, quorrin::imaging::Path& out);

// Extends `rect` by the boxes of every run of `list` under `matrix`.
void addGlyphRunBounds(quorrin::FloatRect& rect, const uft::Value& list, const quorrin::imaging::Matrix& matrix);

}  // namespace mrend
