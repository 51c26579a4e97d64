/*
 * Splits rows of an alpha plane into runs of zero and non-zero bytes and selects a constant output
 * for each, so an alpha of 1 counts as painted just like 255. Row changes move the alpha cursor
 * and m_y together, because the box takes its rows from m_y.
 */
#include "raster/painted_pixels.h"

#include <algorithm>
#include <cstring>

namespace quorrin::imaging {

PaintedPixels::PaintedPixels(const RasterView& alpha)
    : m_none{zeroSample(), *zeroPlane()}, m_all{fullSample(), *fullPlane()}, m_alpha{alpha.data, alpha} {
  m_outputs[0] = CursorTriple{&m_none, nullptr, nullptr};
  m_outputs[1] = CursorTriple{&m_all, nullptr, nullptr};
  outputs = m_outputs;
  outputCount = 2;
  bounds = alpha.rect;
}

void PaintedPixels::setRow(int32_t y) {
  m_alpha.setRow(y);
  m_y = y;
}

void PaintedPixels::nextRow() {
  m_alpha.nextRow();
  ++m_y;
}

int32_t PaintedPixels::run(int32_t x, int32_t xLimit) {
  const int32_t step = m_alpha.layout().pixelStep;
  const uint8_t* p = m_alpha.pixel(x);
  const bool transparent = *p == 0;
  int32_t end = x + 1;
  p += step;
  // Most of a layer is transparent: packed alpha is passed over eight
  // pixels a step.
  if (transparent && step == 1) {
    for (uint64_t word = 0; end + 8 <= xLimit; p += 8, end += 8) {
      std::memcpy(&word, p, sizeof word);
      if (word != 0) break;
    }
  }
  // Finds the exact end, also inside the word that stopped the loop above; the limit is tested
  // before the pixel is read.
  for (; end < xLimit && (*p == 0) == transparent; p += step) ++end;
  currentOutput = transparent ? 0 : 1;
  if (!transparent) include(x, end);
  return end;
}

void PaintedPixels::include(int32_t x0, int32_t x1) {
  // An empty box is replaced, not united: its zero corner would stretch the result to the origin.
  if (m_box.x0 >= m_box.x1) {
    m_box = IntRect{x0, m_y, x1, m_y + 1};
    return;
  }
  m_box = IntRect{std::min(m_box.x0, x0), std::min(m_box.y0, m_y), std::max(m_box.x1, x1), std::max(m_box.y1, m_y + 1)};
}

}  // namespace quorrin::imaging
