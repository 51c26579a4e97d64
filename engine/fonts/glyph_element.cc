/*
 * Lays out all the arrays of a glyph zone in one heap block and hands out views into them. A view
 * made by from() has shifted pointers but shares the block and the readyPoints counter, so points
 * made ready through one view are ready for the others. Code that uses new points calls reach()
 * first, which ends in zeroUpTo() when the counter lies lower.
 */
#include "fonts/glyph_element.h"

#include <cstring>
#include <initializer_list>

#include "runtime/transient_heap.h"

namespace quorrin::truetype {

GlyphElement GlyphElement::allocate(TransientHeap& heap, uint32_t points, uint32_t contours) {
  // One block for every array, widest first so that each stays aligned: a
  // large zone's arrays would each take a heap chunk of their own.
  const size_t p = points == 0 ? 1 : points, c = contours == 0 ? 1 : contours;
  // Six 4-byte coordinate arrays, the 4-byte counter, five bytes per contour and two flag bytes
  // per point: 10 points and 2 contours take 240 + 4 + 10 + 20 = 274 bytes. The take() calls below
  // must add up to this sum.
  auto* block = static_cast<uint8_t*>(heap.alloc(6 * 4 * p + 4 + 5 * c + 2 * p));
  auto take = [&block](size_t bytes) {
    uint8_t* slice = block;
    block += bytes;
    return slice;
  };
  GlyphElement e{};
  for (int32_t** a : {&e.x, &e.y, &e.originalX, &e.originalY, &e.unscaledX, &e.unscaledY}) {
    *a = reinterpret_cast<int32_t*>(take(4 * p));
  }
  e.readyPoints = reinterpret_cast<uint32_t*>(take(4));
  e.contourStart = reinterpret_cast<uint16_t*>(take(2 * c));
  e.contourEnd = reinterpret_cast<uint16_t*>(take(2 * c));
  e.contourFlags = take(c);
  e.onCurve = take(p);
  e.touched = take(p);
  // The contour arrays lie together and start zeroed.
  std::memset(e.contourStart, 0, 5 * c);
  *e.readyPoints = 0;
  e.contourCount = 0;
  e.contourCapacity = static_cast<uint16_t>(contours > 0xffff ? 0xffff : contours);
  e.pointCapacity = points;
  return e;
}

GlyphElement GlyphElement::from(uint32_t first, uint32_t firstContour) const {
  GlyphElement e = *this;
  e.x += first;
  e.y += first;
  e.originalX += first;
  e.originalY += first;
  e.unscaledX += first;
  e.unscaledY += first;
  e.onCurve += first;
  e.touched += first;
  e.contourStart += firstContour;
  e.contourEnd += firstContour;
  e.contourFlags += firstContour;
  e.firstPoint += first;
  e.contourCount = 0;
  // Capacities shrink by the offset, so `first` and `firstContour` must not exceed this view's
  // own, or the unsigned subtraction wraps.
  e.pointCapacity = pointCapacity - first;
  e.contourCapacity = static_cast<uint16_t>(contourCapacity - firstContour);
  return e;
}

void GlyphElement::zeroUpTo(uint32_t zoneEnd) const {
  // The zone's arrays start firstPoint places before this view's.
  const uint32_t from = *readyPoints;
  const size_t n = zoneEnd - from;
  // Negative when the gap begins before this view: with 10 points ready, a view at point 30
  // reaching 5 zeroes 25 points from index -20.
  const int64_t at = int64_t{from} - firstPoint;
  for (int32_t* a : {x, y, originalX, originalY, unscaledX, unscaledY}) std::memset(a + at, 0, n * 4);
  std::memset(onCurve + at, 0, n);
  std::memset(touched + at, 0, n);
  *readyPoints = zoneEnd;
}

void GlyphElement::clear(uint32_t points) {
  // Leaves readyPoints alone, so points beyond it still count as unreached and a later reach()
  // zeroes them again.
  const size_t n = points < pointCapacity ? points : pointCapacity;
  for (int32_t* a : {x, y, originalX, originalY, unscaledX, unscaledY}) std::memset(a, 0, n * 4);
  std::memset(onCurve, 0, n);
  std::memset(touched, 0, n);
  std::memset(contourStart, 0, size_t{contourCapacity} * 2);
  std::memset(contourEnd, 0, size_t{contourCapacity} * 2);
  contourCount = 0;
}

}  // namespace quorrin::truetype
