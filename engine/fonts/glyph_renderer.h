#pragma once

#include <cstddef>
#include <cstdint>

#include "fonts/font_program.h"
#include "raster/glyph_run_source.h"
#include "runtime/transient_heap.h"

namespace quorrin::fonts {

// An 8-bit coverage bitmap of one glyph: the header, then (x1 - x0) x
// (y1 - y0) bytes, rows from y0 down, each from x0 right. 0 is empty, 255
// fully covered, anything between the covered area in 255ths.
struct GlyphBitmap {
  uint32_t selector;  // glyph index or CID
  uint32_t variant;   // sub-pixel position: x steps in the low byte, y above
  int32_t x0, y0, x1, y1;  // device pixels, x1 and y1 exclusive
  uint32_t size;           // bytes of the record, header included

  [[nodiscard]] int32_t width() const { return x1 - x0; }
  [[nodiscard]] int32_t height() const { return y1 - y0; }
  [[nodiscard]] const uint8_t* pixels() const { return reinterpret_cast<const uint8_t*>(this + 1); }
  [[nodiscard]] uint8_t* pixels() { return reinterpret_cast<uint8_t*>(this + 1); }
};

// Renders the glyphs of one font program at one matrix (text space to device
// pixels) into coverage bitmaps. The program that made it is handed to each
// render call (the program's renderer cache holds renderers, so a renderer
// holds no reference back). The bitmaps live in the renderer's own transient
// heap, as long as the renderer. Counted.
//
// As a glyph strike it serves glyph runs: small glyphs (the font box below
// 200 pixels) are cached by glyph and sub-pixel phase in the renderer's heap,
// larger ones are rendered for each run inside its clip into the run's heap.
// It renders through the program that made it, so a run uses it only while
// it holds that program.
class GlyphRenderer : public CountedObject, public imaging::GlyphStrike {
 public:
  GlyphRenderer(FontProgram& program, const imaging::Matrix& matrix);

  // The bitmap of `selector` at sub-pixel position `variant` inside `clip`
  // (null: the renderer's glyph cell for CFF and Type 1 programs, else
  // {-200, -200, 200, 200}). Raises the errors of outline building, and
  // runtime code 2 when the bitmap size overflows.
  [[nodiscard]] GlyphBitmap* renderGlyph(FontProgram& program, uint32_t selector, uint32_t variant,
                                         const IntRect* clip);
  // The strike's image of `glyphId` at a phase: in the renderer's heap when
  // glyphs are cached, else in `heap` (limited to `clip`, relative to the
  // glyph origin).
  imaging::GlyphImage* renderGlyph(TransientHeap& heap, int32_t glyphId, int32_t phaseX, int32_t phaseY,
                                   const IntRect* clip) override;

  [[nodiscard]] SubpixelSteps steps() const { return m_steps; }
  [[nodiscard]] bool smallGlyphs() const { return m_smallGlyphs; }
  [[nodiscard]] const IntRect& glyphCell() const { return m_cell; }
  // Bytes held, for cache accounting.
  [[nodiscard]] size_t memoryFootprint() const;

 protected:
  // The bitmap record of one glyph in `heap`; the base draws the program's
  // outline.
  virtual GlyphBitmap* render(TransientHeap& heap, FontProgram& program, uint32_t selector,
                              uint32_t variant, const IntRect* clip);
  [[nodiscard]] const imaging::Matrix& matrix() const { return m_matrix; }

 private:

  FontProgram* m_program;
  imaging::Matrix m_matrix;
  TransientHeap m_heap;
  SubpixelSteps m_steps;
  bool m_smallGlyphs = false;
  bool m_cff;
  IntRect m_cell{-200, -200, 200, 200};
};

// A new renderer of `program` at `matrix` (FontProgram::renderer shares the
// cached one).
[[nodiscard]] RCPtr<GlyphRenderer> createRenderer(FontProgram& program,
                                                  const imaging::Matrix& matrix);

}  // namespace quorrin::fonts
