/*
 * Turns a rectangle and a layout request into strides, steps and offsets, computing sizes in 64
 * bits so that limits are checked before narrowing and before the heap is asked for bytes.
 */
#include "render/plane_buffer.h"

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
  // Widened first because x1 - x0 can pass 32 bits; a repeated dimension counts as 1 and ignores
  // the rectangle.
  const int64_t width = request.oneColumn ? 1 : int64_t{rect.x1} - rect.x0;
  const int64_t height = request.oneRow ? 1 : int64_t{rect.y1} - rect.y0;
  if (width < 0 || height < 0) raiseRuntimeError(kLimitExceeded);
  const int64_t depth = request.singleChannel ? 1 : request.bytesPerPixel;
  // Interleaved rows hold every channel; planar rows one channel each.
  const uint64_t rowBytes = static_cast<uint64_t>(width) * static_cast<uint64_t>(request.planar ? 1 : depth);
  if (rowBytes >= kMaxRowBytes) raiseRuntimeError(kLimitExceeded);
  const uint32_t stride = static_cast<uint32_t>((rowBytes + 3) & ~uint64_t{3});
  uint64_t total = checked(uint64_t{stride} * static_cast<uint64_t>(height), 0xffffffffu);
  rowStride = request.oneRow ? 0 : static_cast<int32_t>(stride);
  int64_t step;
  if (request.planar) {
    // The step is one whole plane, so it must be taken before total grows to cover all the planes.
    step = request.singleChannel ? 0 : static_cast<int64_t>(total);
    total = checked(total * static_cast<uint64_t>(depth), 0xffffffffu);
  } else {
    step = request.singleChannel ? 0 : 1;
  }
  if (request.reversed) {
    // Starts at the last channel and steps back: three planes of 16 bytes with first 0 give offset
    // 32 and step -16.
    firstOffset = static_cast<int32_t>(step * (depth - 1 - request.first));
    step = -step;
  } else {
    firstOffset = request.first;
  }
  channelStep = static_cast<int32_t>(step);
  pixelStep = request.oneColumn ? 0 : request.planar ? 1 : static_cast<int32_t>(depth);
  channelCount = request.count;
  size = static_cast<uint32_t>(total);
  // An empty buffer keeps data null and takes nothing from the heap.
  if (size != 0) data = static_cast<uint8_t*>(heap->alloc(size));
}

}  // namespace quorrin::imaging
