#pragma once

#include <cstddef>
#include <cstdint>

#include "raster/pixel_stage.h"

namespace quorrin {
class TransientHeap;
}

namespace mrend {

// The coverage of a run of glyphs as a pixel stage: the union (byte-wise OR)
// of their 8-bit masks, produced row by row over the union rectangle of the
// glyphs. Output 0 is the zero constant (outside the union's columns or
// rows), output 1 the row of united mask bytes, in the colour group. Lives in
// the transient heap it was built in.
class GlyphMaskCoverage final : public quorrin::imaging::PixelStage {
 public:
  // One glyph: its device rectangle and (x1 - x0) x (y1 - y0) mask bytes,
  // row after row. The bytes are borrowed.
  struct Glyph {
    int32_t x0, y0, x1, y1;
    const uint8_t* mask;
  };

  // Copies the `count` glyph records into `heap` and takes the row buffer
  // there. Glyphs without area take no part. Raises the heap's errors.
  GlyphMaskCoverage(quorrin::TransientHeap& heap, const Glyph* glyphs, size_t count);

  // Makes row r current: outside the union's rows it is inactive; otherwise
  // the row buffer is the OR of every glyph's mask row r.
  void setRow(int32_t r) override;
  void nextRow() override { setRow(m_row + 1); }
  // The uniform run from x (at most xLimit): inside the union's columns of an
  // active row it is the mask row (output 1), else the zero constant.
  int32_t run(int32_t x, int32_t xLimit) override;

  // The end of the uniform run that starts at column a (at most b) and
  // whether it lies inside the union's columns of an active row.
  struct Span {
    int32_t end;
    bool inside;
  };
  [[nodiscard]] Span span(int32_t a, int32_t b) const;

  // Coverage of column x of the current row (inside the union's columns).
  [[nodiscard]] uint8_t at(int32_t x) const { return m_rowBytes[x - m_x0]; }
  [[nodiscard]] int32_t x0() const { return m_x0; }
  [[nodiscard]] int32_t y0() const { return m_y0; }
  [[nodiscard]] int32_t x1() const { return m_x1; }
  [[nodiscard]] int32_t y1() const { return m_y1; }

 private:
  Glyph* m_glyphs;
  size_t m_count;
  int32_t m_x0 = 0, m_y0 = 0, m_x1 = 0, m_y1 = 0;
  uint8_t* m_rowBytes;
  int32_t m_row = 0;
  bool m_active = false;
  quorrin::imaging::RowCursor m_zero{};
  quorrin::imaging::RowCursor m_mask{};
  quorrin::imaging::CursorTriple m_triples[2]{};
};

}  // namespace mrend
