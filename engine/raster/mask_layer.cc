/*
 * Holds one byte per pixel and one outside value, and serves them either as rows or as a stage.
 * Both can point straight into m_values, so the mask must outlive whatever reads them.
 */
#include "raster/mask_layer.h"

#include <algorithm>

#include "raster/layer_compositing.h"
#include "raster/pixel_stages.h"
#include "raster/two_input_stage.h"
#include "runtime/transient_heap.h"

namespace quorrin::imaging {

// m_width is declared before m_values and so is already set when it sizes the buffer.
MaskLayer::MaskLayer(const IntRect& bounds, uint8_t initial)
    : m_bounds(bounds),
      m_width(bounds.x1 - bounds.x0),
      m_values(size_t(m_width) * size_t(bounds.y1 - bounds.y0), initial),
      m_outside(initial) {}

void MaskLayer::transfer(const uint8_t (&table)[256]) {
  for (uint8_t& v : m_values) v = table[v];
  m_outside = table[m_outside];
}

const uint8_t* MaskLayer::row(int32_t x, int32_t y, int32_t count, uint8_t* scratch) const {
  const IntRect& b = m_bounds;
  const bool rowInside = y >= b.y0 && y < b.y1;
  const uint8_t* values = m_values.data() + (rowInside ? size_t(y - b.y0) * size_t(m_width) : 0);
  if (rowInside && x >= b.x0 && x + count <= b.x1) return values + (x - b.x0);
  std::fill(scratch, scratch + count, m_outside);
  if (!rowInside) return scratch;
  // With bounds 10..20, x = 8 and count = 5, from is 10 and to is 13: three values land at scratch
  // + 2, and the first two bytes keep m_outside.
  const int32_t from = std::max(x, b.x0);
  const int32_t to = std::min(x + count, b.x1);
  if (from < to) std::copy(values + (from - b.x0), values + (to - b.x0), scratch + (from - x));
  return scratch;
}

PixelStage& MaskLayer::source(TransientHeap& heap, const IntRect& rect) const {
  const uint8_t black = 0;
  PixelStage& outside = *heap.make<SolidColorSource>(&black, 1, m_outside);
  const IntRect inside = IntRect::intersect(m_bounds, rect);
  if (inside.x0 >= inside.x1 || inside.y0 >= inside.y1) return outside;
  // The stages read the values through a view; none writes its inputs.
  auto* view = heap.make<RasterView>(bytePlaneView(const_cast<uint8_t*>(m_values.data()), m_bounds));
  // Only the middle plane, alpha, is given; shape and colour stay null.
  PixelStage& values = *heap.make<PlaneSource>(PlaneTriple{nullptr, view, nullptr});
  return *heap.make<RectSwitchStage>(heap, outside, values, inside);
}

}  // namespace quorrin::imaging
