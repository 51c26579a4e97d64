#pragma once

#include <cstdint>
#include <vector>

#include "base/matrix.h"

namespace mrend {
struct PageName;
struct PaintHighlight;
}  // namespace mrend

namespace pxf {

// One paint of a shown page: where its pixels go and what goes over it.
// The renderer builds it for a paint call; the document and its pages read
// it during that call only. It borrows the pixels, highlights and labels.
struct PaintRequest {
  // Page space to the view.
  quorrin::imaging::Matrix matrix;
  // A white backdrop first; without it the page composes over the pixels.
  bool background = true;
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
  // Painted over the page in order, or null for none: the page labels, then
  // the highlights.
  const std::vector<mrend::PageName>* labels = nullptr;
  const std::vector<mrend::PaintHighlight>* highlights = nullptr;
};

}  // namespace pxf
