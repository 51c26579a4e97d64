#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/rect.h"

namespace quorrin {

// The pixels of a rectangle that paints wrote to, row by row: each row's
// columns from the leftmost written to past the rightmost (an empty span
// where none was), rows and columns counted from the rectangle's top left.
// Paints note every pixel they write, so that whoever copies the
// rectangle on may take the pixels outside the spans as they were before.
class PaintedRows {
 public:
  // Columns x0 .. x1 - 1 of a row; none when x0 >= x1.
  struct Span {
    int32_t x0;
    int32_t x1;
  };

  PaintedRows(int32_t width, int32_t height)
      : m_width(std::max(width, 0)), m_rows(size_t(std::max(height, 0)), Span{m_width, 0}) {}

  // Row y's columns x0 .. x1 - 1 were written; the parts outside the
  // rectangle are left out.
  void note(int32_t y, int32_t x0, int32_t x1) {
    if (y < 0 || size_t(y) >= m_rows.size() || x0 >= x1) return;
    Span& span = m_rows[size_t(y)];
    span.x0 = std::min(span.x0, std::max(x0, 0));
    span.x1 = std::max(span.x1, std::min(x1, m_width));
  }
  // Every pixel of `rect` was written.
  void note(const IntRect& rect) {
    for (int32_t y = std::max(rect.y0, 0); y < rect.y1 && size_t(y) < m_rows.size(); ++y) note(y, rect.x0, rect.x1);
  }

  [[nodiscard]] int32_t width() const { return m_width; }
  // One span a row, from the rectangle's top.
  [[nodiscard]] const std::vector<Span>& rows() const { return m_rows; }

 private:
  int32_t m_width;
  std::vector<Span> m_rows;
};

}  // namespace quorrin
