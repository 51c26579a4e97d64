/*
 * Allocates the shape, alpha and colour planes that a plane set request asks for, all over the
 * same rectangle and in the context's transient heap. A plane that is not needed stays null, so
 * callers must test for it.
 */
#include "arearender/raster_planes.h"

#include <cstring>

#include "raster/plane_buffer.h"
#include "runtime/app_context.h"
#include "runtime/transient_heap.h"

namespace mrend {

namespace {

namespace imaging = quorrin::imaging;

// The view is allocated in the heap too, so it is not to be deleted by the caller.
imaging::RasterView* ownPlane(quorrin::TransientHeap& heap, const quorrin::IntRect& rect, int32_t count) {
  imaging::ChannelLayoutRequest request;
  request.count = count;
  request.bytesPerPixel = count;
  const imaging::PlaneBuffer buffer(heap, rect, request);
  // Clears the pixels, so that a new plane starts at zero in each channel.
  if (buffer.size != 0) std::memset(buffer.data, 0, buffer.size);
  auto* view = static_cast<imaging::RasterView*>(heap.alloc(sizeof(imaging::RasterView)));
  *view = imaging::RasterView{buffer.data, rect,
                              imaging::PixelLayout{count == 1 ? -1 : count, buffer.firstOffset, buffer.channelStep,
                                                   buffer.pixelStep, buffer.rowStride, 1}};
  return view;
}

}  // namespace

imaging::PlaneTriple rasterPlanes(quorrin::AppContext& context, const imaging::PlaneSetRequest& layout,
                                  const quorrin::IntRect& rect) {
  quorrin::TransientHeap& heap = context.transientHeap();
  imaging::PlaneTriple planes{nullptr, nullptr, nullptr};
  // Kind 0 is no plane, kind 1 the unit constant: neither has a buffer.
  if (layout.shapeKind > 1) planes.shape = ownPlane(heap, rect, 1);
  // Alpha of kind 2 is the shape plane itself, not a copy: writing one changes the other. The
  // shape must therefore be made first.
  if (layout.alphaKind == 2) {
    planes.alpha = planes.shape;
  } else if (layout.alphaKind > 2) {
    planes.alpha = ownPlane(heap, rect, 1);
  }
  if (layout.colour) planes.colour = ownPlane(heap, rect, layout.count);
  return planes;
}

}  // namespace mrend
