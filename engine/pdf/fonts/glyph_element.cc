/*
 * Lays out the parallel arrays of a TrueType zone in a transient heap and makes views into them.
 * from() copies the pointers, not the points, so a component writes into its parent's storage.
 * Point arrays start out unset and zeroUpTo() clears them as the zone grows; it must cover a point
 * before that point is read.
 */
#include "pdf/fonts/glyph_element.h"

#include <cstring>
#include <initializer_list>

#include "runtime/transient_heap.h"

namespace quorrin::truetype {
namespace {

template <typename T>
T* unset(TransientHeap& heap, uint32_t count) {
  // A count of 0 still takes room for one item, so the heap is never asked for zero bytes.
  return static_cast<T*>(heap.alloc(size_t{count == 0 ? 1 : count} * sizeof(T)));
}

template <typename T>
T* zeroed(TransientHeap& heap, uint32_t count) {
  T* items = unset<T>(heap, count);
  std::memset(items, 0, size_t{count == 0 ? 1 : count} * sizeof(T));
  return items;
}

}  // namespace

GlyphElement GlyphElement::allocate(TransientHeap& heap, uint32_t points, uint32_t contours) {
  GlyphElement e{};
  e.x = unset<int32_t>(heap, points);
  e.y = unset<int32_t>(heap, points);
  e.originalX = unset<int32_t>(heap, points);
  e.originalY = unset<int32_t>(heap, points);
  e.unscaledX = unset<int32_t>(heap, points);
  e.unscaledY = unset<int32_t>(heap, points);
  e.onCurve = unset<uint8_t>(heap, points);
  // Contour arrays are zeroed here because zeroUpTo() handles point arrays alone.
  e.contourStart = zeroed<uint16_t>(heap, contours);
  e.contourEnd = zeroed<uint16_t>(heap, contours);
  e.touched = unset<uint8_t>(heap, points);
  e.contourFlags = zeroed<uint8_t>(heap, contours);
  // The counter lives in the heap, not in the struct, so that the views copied by from() share one
  // value.
  e.readyPoints = unset<uint32_t>(heap, 1);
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
  // Offsets add up over nested views: from(5, 0) followed by from(10, 0) starts at point 15 of the
  // zone.
  e.firstPoint += first;
  e.contourCount = 0;
  // `first` must not exceed the view's capacity, since the subtraction is unsigned.
  e.pointCapacity = pointCapacity - first;
  e.contourCapacity = static_cast<uint16_t>(contourCapacity - firstContour);
  return e;
}

void GlyphElement::zeroUpTo(uint32_t zoneEnd) const {
  // The zone's arrays start firstPoint places before this view's.
  const uint32_t from = *readyPoints;
  const size_t n = zoneEnd - from;
  // The offset can be negative: with 12 points ready and a view starting at point 20, clearing
  // begins 8 places before the view. zoneEnd counts from the zone's start and must not be below
  // the ready count.
  const int64_t at = int64_t{from} - firstPoint;
  for (int32_t* a : {x, y, originalX, originalY, unscaledX, unscaledY}) std::memset(a + at, 0, n * 4);
  std::memset(onCurve + at, 0, n);
  std::memset(touched + at, 0, n);
  *readyPoints = zoneEnd;
}

void GlyphElement::clear(uint32_t points) {
  const size_t n = points < pointCapacity ? points : pointCapacity;
  for (int32_t* a : {x, y, originalX, originalY, unscaledX, unscaledY}) std::memset(a, 0, n * 4);
  std::memset(onCurve, 0, n);
  std::memset(touched, 0, n);
  std::memset(contourStart, 0, size_t{contourCapacity} * 2);
  std::memset(contourEnd, 0, size_t{contourCapacity} * 2);
  contourCount = 0;
}

}  // namespace quorrin::truetype
