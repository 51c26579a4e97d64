#pragma once

#include <cstdint>

namespace quorrin {
class TransientHeap;
}

namespace quorrin::truetype {

// The points of one TrueType zone (a glyph with its components, or the
// twilight zone): every point array has eight places after the outline for
// the phantom points. Lives in a transient heap.
//
// A glyph zone is sized for the largest glyph of its font but most glyphs
// use a few of its points: its points are zeroed only when first reached
// (see reach), so every point reads as 0 until a load or an instruction
// writes it, as if the whole zone had been zeroed when allocated.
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
  uint32_t firstPoint;    // this view's first point in the zone
  uint32_t* readyPoints;  // the zone's points reached so far; null: all are

  // An element for `points` points (phantoms included by the caller) and
  // `contours` contours, with zeroed contours and no point reached yet.
  // Raises the heap's errors.
  [[nodiscard]] static GlyphElement allocate(TransientHeap& heap, uint32_t points,
                                             uint32_t contours);
  // The same arrays from point `first` on (a component appended after the
  // points of its parent), with no contours.
  [[nodiscard]] GlyphElement from(uint32_t first, uint32_t firstContour) const;
  // Makes this view's first `count` points (at most its capacity) usable:
  // the ones the zone had not reached yet are zeroed. The arrays are shared
  // by every view of the zone, so this changes no view's own fields.
  void reach(uint32_t count) const {
    if (readyPoints != nullptr && firstPoint + count > *readyPoints) zeroUpTo(firstPoint + count);
  }
  // Zeroes the coordinates and flags of the first `points` points and the
  // contour starts and ends; leaves no contour.
  void clear(uint32_t points);

 private:
  void zeroUpTo(uint32_t zoneEnd) const;
};

}  // namespace quorrin::truetype
