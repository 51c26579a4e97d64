#pragma once

// Geometry and pixel helpers shared by the files of the PDF renderer and
// its parts.

#include "pdf/document/page_geometry.h"
#include "pdf/paint/page_painter.h"
#include "platform/locked_surface.h"
#include "platform/renderer.h"

namespace empdf {

struct DeviceRect {
  double x0, y0, x1, y1;
};

// The bounding box of a page box mapped through `m`.
[[nodiscard]] DeviceRect mapBox(const PageBox& box, const dpdoc::Matrix& m);

// Whole pixels of `value`, kept within [low, high].
[[nodiscard]] int pixel(double value, int low, int high);

// The page target over locked pixels: the offsets of the red, green and
// blue channels of the surface's layout, or of its one gray channel; false
// for a layout without them.
bool pageTarget(int layout, const dpdoc::LockedSurface& pixels, int width, int height,
                quorrin::imaging::PageTarget& target);

}  // namespace empdf
