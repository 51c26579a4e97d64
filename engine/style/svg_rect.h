#pragma once

#include "foundation/value.h"

namespace uft {
struct StructDescriptor;
}

namespace svg {

// The struct type "svg::RealRect": x, y, width and height as floats (the
// value of a "viewBox" attribute). A negative width or height marks an
// empty rectangle. Not quorrin::FloatRect (base/rect.h): an origin and a
// size, whose negative sizes carry meaning.
struct RealRect {
  float x;
  float y;
  float width;
  float height;

  [[nodiscard]] static const uft::StructDescriptor* descriptor();
  // The payload when value is a rectangle, else null.
  [[nodiscard]] static RealRect* fromValue(const uft::Value& value);
  // A new rectangle value (count 1).
  [[nodiscard]] static uft::Value make(float x, float y, float width, float height);
  // Shrinks to the common part with other. Nothing changes when either has
  // a negative size; disjoint rectangles give {0, 0, -1, -1}; touching ones
  // give their common edge (a zero size).
  void intersect(const RealRect& other);
};

}  // namespace svg
