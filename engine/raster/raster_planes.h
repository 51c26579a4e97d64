#pragma once

#include "base/rect.h"
#include "raster/raster_view.h"

namespace quorrin {
class AppContext;
}

namespace quorrin::imaging {

struct PlaneSetRequest;

// Whole-raster planes over `rect` for the plane kinds of `layout` (the
// layout of the canvas they stand in for): a colour plane of its channel
// count, an alpha plane and a shape plane where the layout has planes of
// their own, none where it has none or the unit constant. Rows are apart by
// their stride (not the working rows of a plane set), zero-filled: a canvas
// over them starts as what they hold, which the pipeline then has nothing
// to copy for. Buffers and views live in the context's transient heap.
// Raises runtime code 1 for sizes that overflow and the heap's errors.
[[nodiscard]] PlaneTriple rasterPlanes(AppContext& context, const PlaneSetRequest& layout, const IntRect& rect);

}  // namespace quorrin::imaging
