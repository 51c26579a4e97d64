/*
 * Wraps an origin and a size as a struct value and can narrow one rectangle to its overlap with
 * another.
 */
#include "style/svg_rect.h"

#include <algorithm>

#include "foundation/struct_type.h"

namespace svg {

const uft::StructDescriptor* RealRect::descriptor() {
  static const uft::StructDescriptor record = uft::StructTypeOps<RealRect>::make("svg::RealRect");
  return &record;
}

RealRect* RealRect::fromValue(const uft::Value& value) {
  return uft::structPayload<RealRect>(value, descriptor());
}

uft::Value RealRect::make(float x, float y, float width, float height) {
  return uft::makeStruct<RealRect>(descriptor(), x, y, width, height);
}

void RealRect::intersect(const RealRect& other) {
  if (width < 0 || height < 0 || other.width < 0 || other.height < 0) return;
  float left = std::max(x, other.x);
  float top = std::max(y, other.y);
  // {0, 0, 10, 10} with {5, 5, 10, 10} has edges 5, 5, 10, 10 and becomes {5, 5, 5, 5}.
  float right = std::min(x + width, other.x + other.width);
  float bottom = std::min(y + height, other.y + other.height);
  // The negative size set here makes later calls return at the first test.
  if (right < left || bottom < top) {
    *this = RealRect{0, 0, -1, -1};
    return;
  }
  *this = RealRect{left, top, right - left, bottom - top};
}

}  // namespace svg
