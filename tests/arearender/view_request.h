#pragma once

// The area-tree renderer's request for a whole view, as the renderer's
// tests, fuzz target and benchmark paint it.

#include <cstdint>

#include "arearender/render_request.h"

namespace mrend::test {

// A request to paint the whole w × h view into `pixels`, in the layout
// `layout` of `bytes` bytes a pixel, rows packed.
inline RenderRequest viewRequest(int32_t layout, int32_t bytes, int32_t w, int32_t h, uint8_t* pixels) {
  RenderRequest request;
  request.pixelLayout = layout;
  request.x1 = w;
  request.y1 = h;
  request.pixels = pixels;
  request.stride = w * bytes;
  return request;
}

}  // namespace mrend::test
