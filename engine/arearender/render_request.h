#pragma once

#include <cstdint>
#include <vector>

namespace mrend {

struct PageName;
struct PaintHighlight;

// One paint of the view into client pixels: where the pixels go and what
// goes over the tree. The caller builds it for one renderTo call, which
// borrows the pixels, the level table, the labels and the highlights.
struct RenderRequest {
  // The channel layout, a dpdoc::Surface code.
  int32_t pixelLayout = 0;
  // The view rectangle painted (x1, y1 exclusive); `pixels` is the address
  // of its pixel (x0, y0), `stride` the bytes from one row to the next.
  int32_t x0 = 0;
  int32_t y0 = 0;
  int32_t x1 = 0;
  int32_t y1 = 0;
  uint8_t* pixels = nullptr;
  int32_t stride = 0;
  // A grey surface's level table (256 bytes) for partly covered colour, or
  // null.
  const uint8_t* levelTable = nullptr;
  // Painted over the tree in order, or null for none: the page labels, then
  // the highlights.
  const std::vector<PageName>* labels = nullptr;
  const std::vector<PaintHighlight>* highlights = nullptr;
};

}  // namespace mrend
