#pragma once

#include <cstddef>
#include <cstdint>

namespace quorrin::pdf::render {

// The pixels a page is painted into: `width` x `height` pixels of
// `pixelBytes` bytes, rows `stride` bytes apart. A gray target has one
// channel (offset channels[0]); an RGB target three (red, green, blue).
struct PageTarget {
  uint8_t* base;
  ptrdiff_t stride;
  int32_t width;
  int32_t height;
  int32_t pixelBytes;
  int32_t channels[3];
  bool gray;
};

}  // namespace quorrin::pdf::render
