#pragma once

#include <cstdint>

#include "fonts/glyph_element.h"

// Geometric steps of the TrueType interpreter that work on plain values and
// glyph elements.
namespace quorrin::truetype {

struct Vector2Dot14 {
  int16_t x;
  int16_t y;
};

// The unit vector of a 26.6 difference in 2.14, rounded to nearest; a zero
// difference gives (0x4000, 0).
[[nodiscard]] Vector2Dot14 normaliseVector(int32_t dx, int32_t dy);

struct Point26Dot6 {
  int32_t x;
  int32_t y;
};

// The crossing of line A (a0, a1) and line B (b0, b1); parallel lines give
// the mean of the two lines' midpoints.
[[nodiscard]] Point26Dot6 intersectLines(Point26Dot6 a0, Point26Dot6 a1, Point26Dot6 b0,
                                         Point26Dot6 b1);

// Moves the points of every contour that are untouched on the axis (touch
// bit 0 for x, bit 1 for y) between the touched ones, as their reference
// coordinates (unscaled, or the scaled originals with `useOriginal`) lie
// between those points'. Touches nothing.
void interpolateUntouched(GlyphElement& element, bool xAxis, bool useOriginal);

}  // namespace quorrin::truetype
