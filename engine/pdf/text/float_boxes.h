#pragma once

// Union and intersection of the float boxes the text layer works with.

#include <algorithm>

#include "base/rect.h"

namespace quorrin::pdf::text {

// The smallest box holding both.
[[nodiscard]] inline FloatRect unitedBoxes(const FloatRect& a, const FloatRect& b) {
  return FloatRect{std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}

// The part both share; empty (FloatRect::empty) when they share none.
[[nodiscard]] inline FloatRect commonBox(const FloatRect& a, const FloatRect& b) {
  return FloatRect{std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1)};
}

}  // namespace quorrin::pdf::text
