#include "pdf/paint/clip_mask.h"

namespace quorrin::pdf::render {

ClipMask::ClipMask(const IntRect& bounds)
    : m_bounds(bounds),
      m_width(size_t(bounds.x1 - bounds.x0)),
      m_values(m_width * size_t(bounds.y1 - bounds.y0)) {}

std::shared_ptr<const ClipMask> ClipMask::intersect(const ClipMask* parent, const IntRect& bounds,
                                                    const std::function<void(int32_t y, uint8_t* out)>& rowCoverage) {
  auto mask = std::make_shared<ClipMask>(bounds);
  for (int32_t y = bounds.y0; y < bounds.y1; ++y) {
    uint8_t* row = mask->m_values.data() + size_t(y - bounds.y0) * mask->m_width;
    rowCoverage(y, row);
    if (parent == nullptr) continue;
    const uint8_t* outer = parent->at(bounds.x0, y);
    for (size_t i = 0; i < mask->m_width; ++i) row[i] = static_cast<uint8_t>((outer[i] * row[i] + 127) / 255);
  }
  return mask;
}

}  // namespace quorrin::pdf::render
