/*
 * Builds zero-filled shape, alpha and colour planes over a rectangle, as the kinds in the request
 * ask, with each buffer and its view on the transient heap. Groups without storage stay null in
 * the returned triple.
 */
#include "raster/raster_planes.h"

#include <cstring>

#include "raster/plane_buffer.h"
#include "runtime/app_context.h"
#include "runtime/transient_heap.h"

namespace quorrin::imaging {

namespace {

RasterView* ownPlane(TransientHeap& heap, const IntRect& rect, int32_t count) {
  ChannelLayoutRequest request;
  request.count = count;
  request.bytesPerPixel = count;
  const PlaneBuffer buffer(heap, rect, request);
  if (buffer.size != 0) std::memset(buffer.data, 0, buffer.size);
  // The view lives on the heap because the triple holds pointers that must outlive this call;
  // PlaneBuffer itself is only a local.
  auto* view = static_cast<RasterView*>(heap.alloc(sizeof(RasterView)));
  *view = RasterView{buffer.data, rect,
                     PixelLayout{count == 1 ? -1 : count, buffer.firstOffset, buffer.channelStep, buffer.pixelStep,
                                 buffer.rowStride, 1}};
  return view;
}

}  // namespace

PlaneTriple rasterPlanes(AppContext& context, const PlaneSetRequest& layout, const IntRect& rect) {
  TransientHeap& heap = context.transientHeap();
  PlaneTriple planes{nullptr, nullptr, nullptr};
  // Kind 0 is no plane, kind 1 the unit constant: neither has a buffer.
  if (layout.shapeKind > 1) planes.shape = ownPlane(heap, rect, 1);
  // Shares the shape's view, so shape must be settled first; alpha is null when shape is.
  if (layout.alphaKind == 2) {
    planes.alpha = planes.shape;
  } else if (layout.alphaKind > 2) {
    planes.alpha = ownPlane(heap, rect, 1);
  }
  if (layout.colour) planes.colour = ownPlane(heap, rect, layout.count);
  return planes;
}

}  // namespace quorrin::imaging
