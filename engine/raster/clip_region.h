#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/rect.h"

namespace quorrin::imaging {

class PixelStage;

// The integer clip of the pixel pipeline: bounds that are either the whole
// region (rectangular) or refined by per-row lists of x boundaries in pairs
// [xStart, xEnd). It owns its lists, so that a clip mask can keep it as its
// compact form.
class ClipRegion {
 public:
  enum Operation : int32_t { kUnion = 0, kIntersection = 1 };

  // A rectangular region; an empty rectangle gives an empty region, stored
  // with y1 := y0 and no boundaries.
  explicit ClipRegion(const IntRect& rect);

  // a ∪ b (kUnion) or a ∩ b (kIntersection). Intersections of two
  // rectangular regions stay rectangular; everything else is kept row by row.
  // Raises runtime code 2 when the boundaries outnumber a 32-bit index.
  [[nodiscard]] static ClipRegion combine(Operation operation, const ClipRegion& a, const ClipRegion& b);

  [[nodiscard]] const IntRect& bounds() const { return m_bounds; }
  [[nodiscard]] bool isRectangular() const { return m_rectangular; }
  [[nodiscard]] bool isEmpty() const { return m_bounds.x0 >= m_bounds.x1 || m_bounds.y0 >= m_bounds.y1; }

  // The pixels of `bounds` that a coverage stage covers at all (any
  // coverage above zero, edge pixels included), asked row by row. The stage
  // tells a run's kind by its first plane, as the compositing program does:
  // the ZERO sample none, the FULL sample all, anything else bytes per pixel.
  // Raises what the stage raises, and code 2 as combine does.
  [[nodiscard]] static ClipRegion fromCoverage(const IntRect& bounds, PixelStage& coverage);

  // The x boundaries of row y (bounds.y0 <= y < bounds.y1) of a row-by-row
  // region, in pairs.
  [[nodiscard]] const int32_t* rowBegin(int32_t y) const {
    return m_boundaries.data() + m_rowStarts[static_cast<size_t>(y - m_bounds.y0)];
  }
  [[nodiscard]] const int32_t* rowEnd(int32_t y) const {
    return m_boundaries.data() + m_rowStarts[static_cast<size_t>(y - m_bounds.y0) + 1];
  }
  // Every boundary; the row starts index into it (rows + 1 entries).
  [[nodiscard]] const std::vector<int32_t>& boundaries() const { return m_boundaries; }
  [[nodiscard]] const std::vector<int32_t>& rowStarts() const { return m_rowStarts; }

 private:
  ClipRegion(const IntRect& bounds, bool rectangular);
  void appendBoundary(int32_t x);
  // Ends the row being written: the next row's boundaries start here.
  void startRow();

  IntRect m_bounds;
  bool m_rectangular;
  std::vector<int32_t> m_rowStarts;
  std::vector<int32_t> m_boundaries;
};

// Walks the rows of a region left to right: for a queried x, whether x is
// inside and the next boundary after it. Queries of one row go in increasing
// x; a smaller x restarts the row's walk.
class ClipRowWalker {
 public:
  // Reported when no boundary follows x in the row.
  static constexpr int32_t kNoBoundary = INT32_MAX;

  struct Probe {
    bool inside;
    int32_t next;
  };

  explicit ClipRowWalker(const ClipRegion& region) : m_region(&region) {}
  // A walker bound to no region yet; bind before use.
  ClipRowWalker() = default;
  void bind(const ClipRegion& region) { m_region = &region; }

  void setRow(int32_t y);
  void nextRow() { setRow(m_row + 1); }
  [[nodiscard]] bool rowInside() const { return m_rowIn; }
  [[nodiscard]] Probe query(int32_t x);

 private:
  const ClipRegion* m_region = nullptr;
  int32_t m_row = 0;
  bool m_rowIn = false;
  bool m_inside = false;
  int32_t m_lastX = INT32_MIN;
  const int32_t* m_cursor = nullptr;  // next boundary of the row, null to restart
  const int32_t* m_rowEnd = nullptr;
};

}  // namespace quorrin::imaging
