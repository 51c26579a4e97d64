/*
 * Computes strides, offsets and sizes for pixel buffers and takes their bytes from a transient
 * heap. PlaneBuffer lays out one buffer; makePlaneSet combines shape, alpha and colour views,
 * either as channels of one shared row or as separate one-row buffers built through PlaneBuffer.
 * Sizes are worked out in 64 bits and checked before they are narrowed. The views handed back
 * point into a heap record, so they last no longer than the heap's memory.
 */
#include "raster/plane_buffer.h"

#include <algorithm>
#include <optional>

#include "runtime/app_context.h"
#include "runtime/error_record.h"
#include "runtime/transient_heap.h"

namespace quorrin::imaging {

namespace {

// The largest row: rounding it up to 4 bytes must stay within 32 bits.
constexpr uint64_t kMaxRowBytes = 0xfffffffcu;

uint32_t checked(uint64_t value, uint64_t limit) {
  if (value > limit) raiseRuntimeError(kLimitExceeded);
  return static_cast<uint32_t>(value);
}

}  // namespace

PlaneBuffer::PlaneBuffer(TransientHeap& heapIn, const IntRect& rectIn, const ChannelLayoutRequest& request)
    : heap(&heapIn), rect(rectIn) {
  const int64_t width = request.oneColumn ? 1 : int64_t{rect.x1} - rect.x0;
  const int64_t height = request.oneRow ? 1 : int64_t{rect.y1} - rect.y0;
  // Zero width or height is accepted and ends as size 0 with data left null.
  if (width < 0 || height < 0) raiseRuntimeError(kLimitExceeded);
  const int64_t depth = request.singleChannel ? 1 : request.bytesPerPixel;
  // Interleaved rows hold every channel; planar rows one channel each.
  const uint64_t rowBytes = static_cast<uint64_t>(width) * static_cast<uint64_t>(request.planar ? 1 : depth);
  if (rowBytes >= kMaxRowBytes) raiseRuntimeError(kLimitExceeded);
  // Rounds up to a multiple of 4: a row of 5 pixels at 3 bytes takes 15 bytes and gets a stride of
  // 16.
  const uint32_t stride = static_cast<uint32_t>((rowBytes + 3) & ~uint64_t{3});
  uint64_t total = checked(uint64_t{stride} * static_cast<uint64_t>(height), 0xffffffffu);
  rowStride = request.oneRow ? 0 : static_cast<int32_t>(stride);
  int64_t step;
  if (request.planar) {
    // The step must be read before total is multiplied, while total is still the size of one
    // plane. At 5 by 2 pixels and depth 3, the stride is 8, the step 16 and the whole buffer 48
    // bytes.
    step = request.singleChannel ? 0 : static_cast<int64_t>(total);
    total = checked(total * static_cast<uint64_t>(depth), 0xffffffffu);
  } else {
    step = request.singleChannel ? 0 : 1;
  }
  if (request.reversed) {
    // Counts from the far end and walks back. Interleaved with depth 4 and first 1, the offset is
    // 2 and the step -1, so three channels lie at 2, 1 and 0.
    firstOffset = static_cast<int32_t>(step * (depth - 1 - request.first));
    step = -step;
  } else {
    firstOffset = request.first;
  }
  channelStep = static_cast<int32_t>(step);
  pixelStep = request.oneColumn ? 0 : request.planar ? 1 : static_cast<int32_t>(depth);
  channelCount = request.count;
  size = static_cast<uint32_t>(total);
  if (size != 0) data = static_cast<uint8_t*>(heap->alloc(size));
}

namespace {

// The record behind a plane set: its rectangle, heap, working row and views.
struct PlaneSetRecord {
  IntRect rect;
  TransientHeap* heap;
  uint8_t* row;
  // Indexed by group: shape 0, alpha 1, colour 2. The returned triple points at these, which is
  // why the record lives in the heap and not on the stack.
  RasterView views[3];
};

// Views at consecutive channel offsets of one interleaved working row.
class RowChannels {
 public:
  RowChannels(PlaneSetRecord& record, const PlaneSetRequest& request, int32_t pixelStep)
      : m_record(&record), m_request(&request), m_pixelStep(pixelStep),
        m_next(request.reversed ? request.bytesPerPixel - 1 - request.first : request.first),
        m_direction(request.reversed ? -1 : 1) {}

  // A view of the next `count` channels (one-channel planes count as 1).
  RasterView* take(int group, int32_t count) {
    const int32_t samples = count < 0 ? 1 : count;
    const int32_t first = m_next;
    const int32_t last = first + m_direction * (samples - 1);
    // Both ends are tested because a reversed walk goes down. With 4 bytes per pixel, shape takes
    // 0 and alpha 1, so a colour of 3 channels would need 2 to 4 and raises.
    if (std::min(first, last) < 0 || std::max(first, last) >= m_request->bytesPerPixel) {
      raiseRuntimeError(kLimitExceeded);
    }
    m_next += m_direction * samples;
    RasterView& view = m_record->views[group];
    view = RasterView{m_record->row, m_request->rect, PixelLayout{count, first, m_direction, m_pixelStep, 0, 0}};
    return &view;
  }

 private:
  PlaneSetRecord* m_record;
  const PlaneSetRequest* m_request;
  int32_t m_pixelStep;
  int32_t m_next;
  int32_t m_direction;
};

// A plane of `count` channels with a one-row buffer of its own (mode 1:
// channels interleaved; mode 2: one after another).
RasterView* ownPlane(PlaneSetRecord& record, const PlaneSetRequest& request, int group, int32_t count) {
  const int32_t samples = count < 0 ? 1 : count;
  ChannelLayoutRequest layout;
  layout.count = samples;
  // The pixel is exactly as wide as the plane's channels; the request's first, bytesPerPixel and
  // reversed play no part here. For 3 channels over 10 columns, mode 1 takes one 32-byte row, and
  // mode 2 takes three 12-byte planes.
  layout.bytesPerPixel = samples;
  layout.planar = request.mode == 2;
  layout.oneColumn = request.oneColumn;
  layout.oneRow = true;
  // Only the layout object is local. Its bytes belong to the heap, so the view stays usable after
  // it goes out of scope.
  const PlaneBuffer buffer(*record.heap, request.rect, layout);
  RasterView& view = record.views[group];
  view = RasterView{buffer.data, request.rect,
                    PixelLayout{count, buffer.firstOffset, buffer.channelStep, buffer.pixelStep, 0, 0}};
  return &view;
}

}  // namespace

PlaneTriple makePlaneSet(AppContext& context, const PlaneSetRequest& request) {
  TransientHeap& heap = context.transientHeap();
  auto* record = static_cast<PlaneSetRecord*>(heap.alloc(sizeof(PlaneSetRecord)));
  *record = PlaneSetRecord{request.rect, &heap, nullptr, {}};
  const int32_t own = request.count == 1 ? -1 : request.count;
  // Mode 0 lays one row out for every scanline: the rectangle's height is
  // not used and the row stride is 0.
  std::optional<RowChannels> channels;
  if (request.mode == 0) {
    const int64_t width = request.oneColumn ? 1 : int64_t{request.rect.x1} - request.rect.x0;
    if (width < 0) raiseRuntimeError(kLimitExceeded);
    // A negative pixel size is raised to 0 first, since the unsigned cast would turn it into a
    // huge number.
    const uint64_t rowBytes = static_cast<uint64_t>(width) * static_cast<uint64_t>(std::max(request.bytesPerPixel, 0));
    if (rowBytes >= kMaxRowBytes) raiseRuntimeError(kLimitExceeded);
    const uint32_t stride = static_cast<uint32_t>((rowBytes + 3) & ~uint64_t{3});
    if (stride != 0) record->row = static_cast<uint8_t*>(heap.alloc(stride));
    // The row pointer must be in the record by now, because take copies it into every view.
    channels.emplace(*record, request, request.oneColumn ? 0 : request.bytesPerPixel);
  }
  auto plane = [&](int group, int32_t count) {
    return channels ? channels->take(group, count) : ownPlane(*record, request, group, count);
  };
  PlaneTriple set{nullptr, nullptr, nullptr};
  // The order of these steps fixes the channel offsets in mode 0. With 5 bytes per pixel, a
  // one-channel shape and alpha and 3 colour channels, shape gets 0, alpha 1 and colour 2 to 4.
  switch (request.shapeKind) {
    case 0: break;
    case 1: set.shape = fullPlane(); break;
    case 2: set.shape = plane(0, -1); break;
    default: set.shape = plane(0, own); break;
  }
  switch (request.alphaKind) {
    case 0: break;
    case 1: set.alpha = fullPlane(); break;
    // Shares the shape's view and takes up no channel; with shape kind 0 the alpha is absent too.
    case 2: set.alpha = set.shape; break;
    case 3: set.alpha = plane(1, -1); break;
    default: set.alpha = plane(1, own); break;
  }
  if (request.colour) set.colour = plane(2, own);
  return set;
}

}  // namespace quorrin::imaging
