/*
 * Plain arithmetic on the caller's numbers, with no state kept between lines.
 */
#include "layout/line_geometry.h"

#include <cmath>
#include <limits>

#include "foundation/predefined_atoms.h"
#include "layout/value_access.h"

namespace layout {

float lineIncrementSpacing(int32_t kind, float increment, float tallest, float maxAscent,
                           float previousDescent, bool firstInRegion) {
  if (firstInRegion || kind == kNoLineIncrement) return 0;
  const float step = kind == kLengthIncrement ? increment : 1.1f * tallest;
  // Increment 20, ascent 10 and previous descent 4 give 6; the result is negative when the line
  // needs more than the step.
  return step - maxAscent - previousDescent;
}

float snapLineTop(int32_t kind, float lineTop, float blockPosition, float increment,
                  float snapPosition) {
  // Written as a negation so that NaN is refused along with zero, before the division below.
  if (kind != kLengthIncrement || !(increment > 0) ||
      snapPosition <= -std::numeric_limits<float>::max()) {
    return lineTop;
  }
  const float d = lineTop + blockPosition - snapPosition;
  // With increment 10, d 13 moves the line down 7, while d 10.5 moves it up 0.5.
  return lineTop + increment * std::floor(d / increment + 0.9f) - d;
}

float alignmentShift(const uft::Value& textAlign, float available, float lineWidth,
                     bool lastLineOfChunk, bool rightToLeft) {
  switch (keyword(textAlign)) {
    case uft::atoms::k_right:
      return available - lineWidth;
    case uft::atoms::k_center:
      return (available - lineWidth) * 0.5f;
    case uft::atoms::k_justify:
      return lastLineOfChunk && rightToLeft ? available - lineWidth : 0;
    default:
      return 0;
  }
}

}  // namespace layout
