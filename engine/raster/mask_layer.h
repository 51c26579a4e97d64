#pragma once

#include <cstdint>
#include <vector>

#include "base/rect.h"
#include "runtime/counted.h"

namespace quorrin {
class TransientHeap;
}

namespace quorrin::imaging {

class PixelStage;

// A mask as a layer: the values a mask's content leaves in a one-sample
// raster (its luminosity or its alpha, mapped as the mask says), one byte
// per pixel over the mask's bounds, rows as wide as the bounds, and one
// value for every pixel outside them. The values weigh what composites
// under the mask, read row by row or as the alpha of a mask source.
class MaskLayer final : public CountedObject {
 public:
  // Every value, inside the bounds and out, starts at `initial`.
  MaskLayer(const IntRect& bounds, uint8_t initial);

  [[nodiscard]] const IntRect& bounds() const { return m_bounds; }
  // The values over the bounds, to paint the mask's content into.
  [[nodiscard]] uint8_t* values() { return m_values.data(); }
  // Maps every value, inside the bounds and out, through `table`.
  void transfer(const uint8_t (&table)[256]);

  // The values of `count` pixels of row `y` from column `x`: a pointer into
  // the mask when they all lie inside its bounds, else `scratch` (room for
  // `count`) filled with them.
  [[nodiscard]] const uint8_t* row(int32_t x, int32_t y, int32_t count, uint8_t* scratch) const;

  // A source whose alpha is the mask's values over `rect` (the outside
  // value beyond the bounds), built in `heap`; stages only read it.
  [[nodiscard]] PixelStage& source(TransientHeap& heap, const IntRect& rect) const;

 private:
  IntRect m_bounds;
  int32_t m_width;
  std::vector<uint8_t> m_values;
  uint8_t m_outside;
};

}  // namespace quorrin::imaging
