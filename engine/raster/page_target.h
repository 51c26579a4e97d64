#pragma once

#include <cstddef>
#include <cstdint>

#include "base/rect.h"
#include "raster/raster_view.h"

namespace quorrin {
class PaintedRows;
}

namespace quorrin::imaging {

// The pixels a page is painted into: `width` x `height` pixels of
// `pixelBytes` bytes, rows `stride` bytes apart, the first at device pixel
// (x0, y0) (a raster over part of the page starts at its bounds). A gray
// target has one channel (offset channels[0]); an RGB target three (red,
// green, blue). A target with an `alpha` plane (one byte per pixel, rows
// `width` bytes apart) is a transparency group's raster: its colours are
// premultiplied by that alpha. Without one the target is opaque. A
// non-isolated group's raster also keeps `groupAlpha`: the alpha of what
// the group painted itself, without the backdrop it started from (same
// layout as `alpha`). Where `painted` is set, every paint that writes
// pixels of the target notes them there (rows and columns counted from the
// bounds' top left); the target's surface then copies only those on. The
// accessors take device pixels inside the bounds.
struct PageTarget {
  uint8_t* base;
  ptrdiff_t stride;
  int32_t width;
  int32_t height;
  int32_t pixelBytes;
  int32_t channels[3];
  bool gray;
  uint8_t* alpha = nullptr;
  uint8_t* groupAlpha = nullptr;
  int32_t x0 = 0;
  int32_t y0 = 0;
  PaintedRows* painted = nullptr;

  [[nodiscard]] IntRect bounds() const { return IntRect{x0, y0, x0 + width, y0 + height}; }
  [[nodiscard]] uint8_t* pixelAt(int32_t x, int32_t y) const {
    return base + stride * (y - y0) + ptrdiff_t{x - x0} * pixelBytes;
  }
  [[nodiscard]] uint8_t* alphaAt(int32_t x, int32_t y) const { return alpha + planeOffset(x, y); }

 private:
  [[nodiscard]] size_t planeOffset(int32_t x, int32_t y) const {
    return size_t(y - y0) * size_t(width) + size_t(x - x0);
  }
};

// A target's colour samples, alpha and own alpha as the raster's views (an
// absent plane null), over the target's bounds. Every pixel layout of a
// target has its channels at evenly spaced offsets.
class TargetViews {
 public:
  explicit TargetViews(const PageTarget& target);

  [[nodiscard]] RasterView* colour() { return &m_colour; }
  [[nodiscard]] RasterView* alpha() { return m_alpha.data != nullptr ? &m_alpha : nullptr; }
  [[nodiscard]] RasterView* ownAlpha() { return m_ownAlpha.data != nullptr ? &m_ownAlpha : nullptr; }
  // The target as the destination of a composite: what lands on a
  // non-isolated group's raster counts as painted by the group itself, so
  // its own alpha takes the shape.
  [[nodiscard]] PlaneTriple planes() { return PlaneTriple{ownAlpha(), alpha(), colour()}; }

 private:
  RasterView m_colour{};
  RasterView m_alpha{};
  RasterView m_ownAlpha{};
};

}  // namespace quorrin::imaging
