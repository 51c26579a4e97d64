#pragma once

#include <cstddef>
#include <cstdint>

namespace quorrin::pdf::render {

// The pixels a page is painted into: `width` x `height` pixels of
// `pixelBytes` bytes, rows `stride` bytes apart. A gray target has one
// channel (offset channels[0]); an RGB target three (red, green, blue).
// A target with an `alpha` plane (one byte per pixel, rows `width` bytes
// apart) is a transparency group's raster: its colours are premultiplied by
// that alpha. Without one the target is opaque. A non-isolated group's
// raster also keeps `groupAlpha`: the alpha of what the group painted
// itself, without the backdrop it started from (same layout as `alpha`).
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
};

}  // namespace quorrin::pdf::render
