#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "base/rect.h"

namespace quorrin {
class AppContext;
}

namespace quorrin::imaging {
class Path;
struct Matrix;
}  // namespace quorrin::imaging

namespace quorrin::pdf::render {

// A clip's coverage, a byte a pixel over its bounds (the clip rectangle it
// was made for), the same whenever it is read. Graphics states that share a
// clip share its mask, so saving and restoring a clip copies a pointer; a
// new clip makes a new mask over its own, smaller, bounds. A clip path's
// mask makes each row when it is first read: a clip as large as the page
// around a few words costs the rows painted, not the page.
class ClipMask {
 public:
  // Writes the coverage of row y for the bounds' columns.
  using RowCoverage = std::function<void(int32_t y, uint8_t* out)>;

  // The mask over `bounds` (not empty) whose row y is the coverage that
  // `rowCoverage` writes, weighed by `parent`'s (when given, its bounds
  // holding `bounds`). Every row is made before it returns.
  [[nodiscard]] static std::shared_ptr<const ClipMask> intersect(const std::shared_ptr<const ClipMask>& parent,
                                                                 const IntRect& bounds, const RowCoverage& rowCoverage);
  // The mask of the fill of `path` under `matrix` within the clip
  // rectangle `clip` and `parent`'s coverage (when given, its bounds holding
  // `clip`), over the part of `clip` the fill reaches; null when it reaches
  // none. The path may go once this returns.
  [[nodiscard]] static std::shared_ptr<const ClipMask> ofPath(AppContext& context,
                                                              const std::shared_ptr<const ClipMask>& parent,
                                                              const IntRect& clip, const imaging::Path& path,
                                                              const imaging::Matrix& matrix, bool evenOdd);

  [[nodiscard]] const IntRect& bounds() const { return m_bounds; }
  // The coverage of row `y` from column `x` on (a pixel inside the bounds).
  [[nodiscard]] const uint8_t* at(int32_t x, int32_t y) const {
    if (m_made[size_t(y - m_bounds.y0)] == 0) makeRow(y);
    return place(x, y);
  }

  // Where the coverage of row `y` from column `x` on (a pixel inside the
  // bounds) is kept, whether that row is made yet or not: for asking memory
  // for it ahead of at().
  [[nodiscard]] const uint8_t* place(int32_t x, int32_t y) const {
    return m_values.get() + size_t(y - m_bounds.y0) * m_width + size_t(x - m_bounds.x0);
  }

  ClipMask(std::shared_ptr<const ClipMask> parent, const IntRect& bounds, RowCoverage rowCoverage);

 private:
  void makeRow(int32_t y) const;

  IntRect m_bounds;
  size_t m_width;
  // What the rows not yet made are made of; kept while one is missing.
  mutable std::shared_ptr<const ClipMask> m_parent;
  mutable RowCoverage m_rowCoverage;
  mutable size_t m_missing;
  std::unique_ptr<uint8_t[]> m_values;
  mutable std::vector<uint8_t> m_made;
};

}  // namespace quorrin::pdf::render
