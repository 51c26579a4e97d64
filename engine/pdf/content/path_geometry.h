#pragma once

#include <cstdint>

#include "base/matrix.h"
#include "base/rect.h"
#include "pdf/content/content_parser.h"

namespace quorrin::pdf {

// The box of a path's points, closes left out. An empty path gives the
// inverted box {FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX}, which is empty and
// widens to any point.
[[nodiscard]] FloatRect pathPointBounds(const content::PathRange& path);

// Whether the stroke of a path with box `box`, drawn with `lineWidth` and
// `miterLimit`, can touch `clip`: the box is widened on every side by
// max(miterLimit, 1.4143) x lineWidth (0.0001 for a zero width) x 0.5, so
// that a hairline and a miter tip count; empty boxes and touching edges
// touch nothing.
[[nodiscard]] bool strokeBoxIntersects(const FloatRect& clip, const FloatRect& box, float lineWidth, float miterLimit);

// The box of a stroke along a path of box `box`: widened on every side by
// 0.707 x `lineWidth` (0.0001 for a hairline; a negative width narrows
// it). An edge whose widening overflows goes to the far end; a narrowing
// that passes beyond the box leaves that edge unbounded the other way.
[[nodiscard]] FloatRect strokeWidenedBox(const FloatRect& box, float lineWidth);

// The union of the painted marks of a job, each cut to the clip in force.
class BoundsAccumulator {
 public:
  // Adds the part of `rect` inside the clip; nothing while no clip is set.
  void addClipped(const FloatRect& rect);
  void setClip(const FloatRect& clip) {
    m_clip = clip;
    m_hasClip = true;
  }
  [[nodiscard]] const FloatRect& bounds() const { return m_bounds; }

 private:
  FloatRect m_clip{};
  bool m_hasClip = false;
  FloatRect m_bounds{};
};

// Widens the integer bounds {minX, minY, maxX, maxY} by (x, y) mapped through
// `matrix`: the floor of the mapped point for the minima, its ceiling for the
// maxima. Callers start from {INT32_MAX, INT32_MAX, -INT32_MAX, -INT32_MAX}.
void unionTransformedPoint(IntRect& bounds, const imaging::Matrix& matrix, float x, float y);

}  // namespace quorrin::pdf
