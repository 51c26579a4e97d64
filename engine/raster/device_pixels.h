#pragma once

#include <cstdint>

#include "base/rect.h"

namespace quorrin::imaging {

// The whole device pixels the box {x0, y0, x1, y1} touches: its edges
// widened outwards to integers and held within +-2^30 (an edge past them,
// or not a number, lands on the nearer limit).
[[nodiscard]] IntRect outwardPixels(double x0, double y0, double x1, double y1);
// The whole device pixels inside the box: its edges narrowed inwards to
// integers, held within the same limits (empty when no pixel is inside).
[[nodiscard]] IntRect inwardPixels(double x0, double y0, double x1, double y1);

}  // namespace quorrin::imaging
