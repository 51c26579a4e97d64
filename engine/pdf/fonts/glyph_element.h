#pragma once

#include <cstdint>

namespace quorrin {
class TransientHeap;
}

namespace quorrin::truetype {

// The points of one TrueType zone (a glyph with its components, or the
// twilight zone): every point array has eight places after the outline for
// the phantom points. Lives in a transient heap.
struct GlyphElement {
  static constexpr uint32_t kPhantomPoints = 8;

  int32_t* x;          // current, 26.6
  int32_t* y;
  int32_t* originalX;  // scaled, before the instructions
  int32_t* originalY;
  int32_t* unscaledX;  // font units
  int32_t* unscaledY;
  uint8_t* onCurve;
  uint16_t* contourStart;
  uint16_t* contourEnd;
  uint8_t* touched;
  int16_t contourCount;
  uint16_t contourCapacity;
  uint32_t pointCapacity;
  uint8_t* contourFlags;  // bit 0: direction reversed by the transform

  // An element for `points` points (phantoms included by the caller) and
  // `contours` contours, zeroed. Raises the heap's errors.
  [[nodiscard]] static GlyphElement allocate(TransientHeap& heap, uint32_t points,
                                             uint32_t contours);
  // The same arrays from point `first` on (a component appended after the
  // points of its parent), with no contours.
  [[nodiscard]] GlyphElement from(uint32_t first, uint32_t firstContour) const;
  // Zeroes the coordinates and flags of the first `points` points and the
  // contour starts and ends; leaves no contour.
  void clear(uint32_t points);
};

}  // namespace quorrin::truetype
