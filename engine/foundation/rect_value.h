#pragma once

#include <cstdint>

#include "foundation/value.h"

namespace uft {

struct StructDescriptor;

// An integer rectangle, half-open: empty when xMax <= xMin or yMax <= yMin.
// The canonical empty rectangle is {1, 1, 0, 0}. Operations work in place.
// Not quorrin::IntRect (base/rect.h): this is a value payload whose empty
// results are the canonical rectangle, not collapsed onto their start.
struct IntRect {
  int32_t xMin;
  int32_t yMin;
  int32_t xMax;
  int32_t yMax;

  [[nodiscard]] bool isEmpty() const { return xMax <= xMin || yMax <= yMin; }
  void setEmpty() { *this = IntRect{1, 1, 0, 0}; }
  // True when `other` is empty or lies inside this non-empty rectangle.
  [[nodiscard]] bool contains(const IntRect& other) const;
  // Grows to the bounding box of both (an empty `other` changes nothing).
  void unite(const IntRect& other);
  // Shrinks to the common part: {1, 1, 0, 0} when there is none; an empty
  // `other` is copied as it is; an empty receiver stays as it is.
  void intersect(const IntRect& other);
  // "IntRect[xMin yMin xMax yMax]" ("%d"); a new string.
  [[nodiscard]] Value toString() const;
};

// A float rectangle, closed: empty when xMin > xMax or yMin > yMax, so a
// rectangle of zero width or height is not empty. The canonical empty
// rectangle is {1, 1, 0, 0}.
struct RealRect {
  float xMin;
  float yMin;
  float xMax;
  float yMax;

  [[nodiscard]] bool isEmpty() const { return xMin > xMax || yMin > yMax; }
  void setEmpty() { *this = RealRect{1.0f, 1.0f, 0.0f, 0.0f}; }
  void unite(const RealRect& other);
  void intersect(const RealRect& other);
  // "RealRect[xMin yMin xMax yMax]" ("%g"); a new string.
  [[nodiscard]] Value toString() const;
};

// The struct type "uft::IntRectStruct": an IntRect as a Value.
class IntRectStruct {
 public:
  [[nodiscard]] static const StructDescriptor* descriptor();
  [[nodiscard]] static bool isIntRect(const Value& value) { return value.isStructOf(descriptor()); }
  // A new value holding a copy of `rect`; one reference for the caller.
  [[nodiscard]] static Value create(const IntRect& rect);
  [[nodiscard]] static IntRect* payload(const Value& value) {
    return static_cast<IntRect*>(value.payload());
  }
};

}  // namespace uft
