/*
 * Keeps a copy of a target's pixels under a growing rectangle, so that paints can composite over
 * the values found when each pixel was first covered. Each growth fills new buffers from the live
 * target, lays the earlier copy on top and then takes the buffers over. A pixel must therefore be
 * covered before it is painted.
 */
#include "raster/backdrop_copy.h"

#include <algorithm>
#include <cstring>

namespace quorrin::imaging {

namespace {

bool isEmpty(const IntRect& r) { return r.x0 >= r.x1 || r.y0 >= r.y1; }

bool holds(const IntRect& outer, const IntRect& inner) {
  return outer.x0 <= inner.x0 && outer.y0 <= inner.y0 && outer.x1 >= inner.x1 && outer.y1 >= inner.y1;
}

// Copies the colour bytes and alpha of `from` over `rect` (inside both
// targets, laid out alike) into `to`.
void copyPixels(const PageTarget& from, const IntRect& rect, const PageTarget& to) {
  const size_t rowBytes = size_t(rect.x1 - rect.x0) * size_t(from.pixelBytes);
  for (int32_t y = rect.y0; y < rect.y1; ++y) {
    std::memcpy(to.pixelAt(rect.x0, y), from.pixelAt(rect.x0, y), rowBytes);
    if (from.alpha != nullptr) std::memcpy(to.alphaAt(rect.x0, y), from.alphaAt(rect.x0, y), size_t(rect.x1 - rect.x0));
  }
}

}  // namespace

void BackdropCopy::cover(const PageTarget& from, const IntRect& rect) {
  if (isEmpty(rect)) return;
  const bool held = m_target.base != nullptr;
  if (held && holds(m_target.bounds(), rect)) return;
  const IntRect old = m_target.bounds();
  // The union can take in pixels of neither rectangle: columns 0..10 and 20..30 over rows 0..10
  // give 30 by 10, 300 pixels.
  const IntRect b = held ? IntRect{std::min(old.x0, rect.x0), std::min(old.y0, rect.y0), std::max(old.x1, rect.x1),
                                   std::max(old.y1, rect.y1)}
                         : rect;
  const int32_t width = b.x1 - b.x0;
  const size_t pixels = size_t(width) * size_t(b.y1 - b.y0);
  std::vector<uint8_t> colour(pixels * size_t(from.pixelBytes));
  std::vector<uint8_t> alpha(from.alpha != nullptr ? pixels : 0);
  PageTarget grown = from;
  grown.base = colour.data();
  grown.stride = ptrdiff_t{width} * from.pixelBytes;
  grown.width = width;
  grown.height = b.y1 - b.y0;
  grown.alpha = from.alpha != nullptr ? alpha.data() : nullptr;
  grown.groupAlpha = nullptr;
  grown.painted = nullptr;  // a copy of the pixels, not the page's own
  grown.x0 = b.x0;
  grown.y0 = b.y0;
  copyPixels(from, b, grown);
  // Must run second, so that values already held replace live ones that may have been painted
  // since; m_target still points into the old buffers here.
  if (held) copyPixels(m_target, old, grown);
  // Moving a vector hands over its storage, so the pointers in grown stay valid.
  m_colour = std::move(colour);
  m_alpha = std::move(alpha);
  m_target = grown;
}

}  // namespace quorrin::imaging
