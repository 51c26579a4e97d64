/*
 * Works out bounding boxes for paths, strokes and painted marks, in floats except for the last
 * helper, which rounds outward to integers. The functions do not call each other; only
 * BoundsAccumulator keeps state between calls.
 */
#include "pdf/content/path_geometry.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace quorrin::pdf {

FloatRect pathPointBounds(const content::PathRange& path) {
  constexpr float kMax = 3.4028235e38f;
  FloatRect box{kMax, kMax, -kMax, -kMax};
  path.forEach([&](const content::PathPoint& point) {
    // Closes are recorded with coordinates (0, 0), so counting one would stretch the box to the
    // origin.
    if (point.kind == 3) return;
    box.x0 = std::min(box.x0, point.x);
    box.y0 = std::min(box.y0, point.y);
    box.x1 = std::max(box.x1, point.x);
    box.y1 = std::max(box.y1, point.y);
  });
  return box;
}

FloatRect strokeWidenedBox(const FloatRect& box, float lineWidth) {
  // Width 2 gives a margin of 1.414; width 0 still gets a small one, so a horizontal hairline has
  // some height.
  const float m = lineWidth == 0 ? 0.0001f : 0.707f * lineWidth;
  FloatRect wide{box.x0 - m, box.y0 - m, box.x1 + m, box.y1 + m};
  if (m > 0) {
    if (wide.x0 > box.x0) wide.x0 = -FLT_MAX;
    if (wide.y0 > box.y0) wide.y0 = -FLT_MAX;
    if (wide.x1 < box.x1) wide.x1 = FLT_MAX;
    if (wide.y1 < box.y1) wide.y1 = FLT_MAX;
  } else if (m < 0) {
    if (wide.x0 < box.x0) wide.x0 = FLT_MAX;
    if (wide.y0 < box.y0) wide.y0 = FLT_MAX;
    if (wide.x1 > box.x1) wide.x1 = -FLT_MAX;
    if (wide.y1 > box.y1) wide.y1 = -FLT_MAX;
  }
  return wide;
}

bool strokeBoxIntersects(const FloatRect& clip, const FloatRect& box, float lineWidth, float miterLimit) {
  // Width 2 with miter limit 10 widens by 10; with limit 1 the lower bound applies and it widens
  // by 1.4143.
  float half = std::max(miterLimit, 1.4143f) * (lineWidth != 0 ? lineWidth : 0.0001f) * 0.5f;
  const FloatRect widened{box.x0 - half, box.y0 - half, box.x1 + half, box.y1 + half};
  return FloatRect::intersects(clip, widened);
}

void BoundsAccumulator::addClipped(const FloatRect& rect) {
  if (!m_hasClip) return;
  const FloatRect part = FloatRect::common(rect, m_clip);
  if (part.empty()) return;
  // The first visible part replaces the empty starting box instead of being united with it.
  if (m_bounds.empty()) {
    m_bounds = part;
    return;
  }
  m_bounds = FloatRect::united(m_bounds, part);
}

void unionTransformedPoint(IntRect& bounds, const imaging::Matrix& matrix, float x, float y) {
  const imaging::FloatPoint p = imaging::transformPoint(matrix, imaging::FloatPoint{x, y});
  // A point mapped to (2.3, -1.5) needs x from 2 to 3 and y from -2 to -1.
  bounds.x0 = std::min(bounds.x0, static_cast<int32_t>(std::floor(p.x)));
  bounds.y0 = std::min(bounds.y0, static_cast<int32_t>(std::floor(p.y)));
  bounds.x1 = std::max(bounds.x1, static_cast<int32_t>(std::ceil(p.x)));
  bounds.y1 = std::max(bounds.y1, static_cast<int32_t>(std::ceil(p.y)));
}

}  // namespace quorrin::pdf
