/*
 * Combines rectangles by taking the larger or smaller of their edges; the integer intersection
 * straightens an inverted result, while the float one leaves it for empty() to recognise.
 */
#include "base/rect.h"

#include <algorithm>

namespace quorrin {

IntRect IntRect::intersect(const IntRect& a, const IntRect& b) {
  IntRect result{std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1),
                 std::min(a.y1, b.y1)};
  // Columns 0 to 5 and 8 to 10 give x0 = 8 and x1 = 5; this raises x1 to 8.
  result.x1 = std::max(result.x1, result.x0);
  result.y1 = std::max(result.y1, result.y0);
  return result;
}

bool FloatRect::intersects(const FloatRect& a, const FloatRect& b) {
  if (a.empty() || b.empty()) return false;
  return a.x1 > b.x0 && a.x0 < b.x1 && a.y1 > b.y0 && b.y1 > a.y0;
}

FloatRect FloatRect::united(const FloatRect& a, const FloatRect& b) {
  return FloatRect{std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}

FloatRect FloatRect::common(const FloatRect& a, const FloatRect& b) {
  return FloatRect{std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1)};
}

}  // namespace quorrin
