#pragma once

#include "arearender/render_request.h"
#include "base/matrix.h"

namespace pxf {

// One paint of a shown page: how the page is placed, whether it starts on
// white, and the area-tree renderer's request (the pixels, the rectangle and
// what goes over the page). The renderer builds it for a paint call; the
// document and its pages read it during that call only. It borrows what the
// area-tree request borrows.
struct PaintRequest {
  // Page space to the view.
  quorrin::imaging::Matrix matrix;
  // A white backdrop first; without it the page composes over the pixels.
  bool background = true;
  mrend::RenderRequest render;
};

}  // namespace pxf
