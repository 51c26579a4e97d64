#include "pdf/fonts/glyph_element.h"

#include <cstring>
#include <initializer_list>

#include "runtime/transient_heap.h"

namespace quorrin::truetype {
namespace {

template <typename T>
T* zeroed(TransientHeap& heap, uint32_t count) {
  auto* items = static_cast<T*>(heap.alloc(size_t{count == 0 ? 1 : count} * sizeof(T)));
  std::memset(items, 0, size_t{count == 0 ? 1 : count} * sizeof(T));
  return items;
}

}  // namespace

GlyphElement GlyphElement::allocate(TransientHeap& heap, uint32_t points, uint32_t contours) {
  GlyphElement e{};
  e.x = zeroed<int32_t>(heap, points);
  e.y = zeroed<int32_t>(heap, points);
  e.originalX = zeroed<int32_t>(heap, points);
  e.originalY = zeroed<int32_t>(heap, points);
  e.unscaledX = zeroed<int32_t>(heap, points);
  e.unscaledY = zeroed<int32_t>(heap, points);
  e.onCurve = zeroed<uint8_t>(heap, points);
  e.contourStart = zeroed<uint16_t>(heap, contours);
  e.contourEnd = zeroed<uint16_t>(heap, contours);
  e.touched = zeroed<uint8_t>(heap, points);
  e.contourFlags = zeroed<uint8_t>(heap, contours);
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
  e.contourCount = 0;
  e.pointCapacity = pointCapacity - first;
  e.contourCapacity = static_cast<uint16_t>(contourCapacity - firstContour);
  return e;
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
