/*
 * Rounds a box's edges to whole pixels outwards or inwards, clamping each in double before the
 * cast.
 */
#include "raster/device_pixels.h"

#include <cmath>

namespace quorrin::imaging {

namespace {

constexpr double kPixelLimit = 1073741824.0;

int32_t toPixel(double v) {
  // The negated test also catches NaN; casting a value outside int32 would be undefined.
  if (!(v > -kPixelLimit)) return -1073741824;
  if (v > kPixelLimit) return 1073741824;
  return static_cast<int32_t>(v);
}

}  // namespace

IntRect outwardPixels(double x0, double y0, double x1, double y1) {
  return IntRect{toPixel(std::floor(x0)), toPixel(std::floor(y0)), toPixel(std::ceil(x1)), toPixel(std::ceil(y1))};
}

IntRect inwardPixels(double x0, double y0, double x1, double y1) {
  return IntRect{toPixel(std::ceil(x0)), toPixel(std::ceil(y0)), toPixel(std::floor(x1)), toPixel(std::floor(y1))};
}

}  // namespace quorrin::imaging
