#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "base/rect.h"

namespace quorrin::pdf::render {

// A clip's coverage, a byte a pixel over its bounds (the clip rectangle it
// was made for), never changed once made. Graphics states that share a clip
// share its mask, so saving and restoring a clip copies a pointer; a new
// clip makes a new mask over its own, smaller, bounds.
class ClipMask {
 public:
  // The mask over `bounds` (not empty) whose row y is the coverage that
  // `rowCoverage` writes for the bounds' columns, weighed by `parent`'s
  // (when given, its bounds holding `bounds`).
  [[nodiscard]] static std::shared_ptr<const ClipMask> intersect(
      const ClipMask* parent, const IntRect& bounds, const std::function<void(int32_t y, uint8_t* out)>& rowCoverage);

  [[nodiscard]] const IntRect& bounds() const { return m_bounds; }
  // The coverage of row `y` from column `x` on (a pixel inside the bounds).
  [[nodiscard]] const uint8_t* at(int32_t x, int32_t y) const {
    return m_values.data() + size_t(y - m_bounds.y0) * m_width + size_t(x - m_bounds.x0);
  }

  explicit ClipMask(const IntRect& bounds);

 private:
  IntRect m_bounds;
  size_t m_width;
  std::vector<uint8_t> m_values;
};

}  // namespace quorrin::pdf::render
