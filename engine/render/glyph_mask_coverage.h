#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace mrend {

// The coverage of a run of glyphs: the union (byte-wise OR) of their 8-bit
// masks, produced row by row over the union rectangle of the glyphs.
class GlyphMaskCoverage {
 public:
  // One glyph: its device rectangle and (x1 - x0) x (y1 - y0) mask bytes,
  // row after row. The bytes are borrowed.
  struct Glyph {
    int32_t x0, y0, x1, y1;
    const uint8_t* mask;
  };

  explicit GlyphMaskCoverage(std::vector<Glyph> glyphs);

  // Makes row r current: outside the union's rows it is inactive; otherwise
  // the row buffer is the OR of every glyph's mask row r.
  void setRow(int32_t r);
  void nextRow() { setRow(m_row + 1); }

  // The end of the uniform run that starts at column a (at most b) and
  // whether it lies inside the union's columns of an active row.
  struct Span {
    int32_t end;
    bool inside;
  };
  [[nodiscard]] Span span(int32_t a, int32_t b) const;

  // Coverage of column x of the current row (inside the union's columns).
  [[nodiscard]] uint8_t at(int32_t x) const { return m_rowBytes[static_cast<size_t>(x - m_x0)]; }
  [[nodiscard]] int32_t x0() const { return m_x0; }
  [[nodiscard]] int32_t y0() const { return m_y0; }
  [[nodiscard]] int32_t x1() const { return m_x1; }
  [[nodiscard]] int32_t y1() const { return m_y1; }

 private:
  std::vector<Glyph> m_glyphs;
  int32_t m_x0 = 0, m_y0 = 0, m_x1 = 0, m_y1 = 0;
  std::vector<uint8_t> m_rowBytes;
  int32_t m_row = 0;
  bool m_active = false;
};

}  // namespace mrend
