#pragma once

#include <cstdint>

#include "base/rect.h"
#include "raster/raster_view.h"

namespace quorrin {
class AppContext;
class TransientHeap;
}

namespace quorrin::imaging {

// How the channels of a raster are to be laid out.
struct ChannelLayoutRequest {
  int32_t first = 0;          // index of the first channel within a pixel
  int32_t count = 1;          // number of channels
  int32_t bytesPerPixel = 1;  // bytes of one pixel
  bool reversed = false;      // channels stored last to first
  bool planar = false;        // each channel a plane of its own
  bool oneColumn = false;     // one column, repeated across the rectangle
  bool oneRow = false;        // one row, repeated down the rectangle
  bool singleChannel = false; // the pixel is one byte whatever bytesPerPixel says
};

// A raster buffer over a rectangle in a channel layout, its bytes taken from
// a transient heap (not zero-filled). Rows are 4-byte aligned; a one-row
// buffer has row stride 0, a one-column buffer pixel step 0.
struct PlaneBuffer {
  // Lays the buffer out and takes its bytes from the heap. Raises runtime
  // code 1 for a rectangle of negative width or height and for sizes that
  // overflow (row bytes of 0xfffffffc or more, or a total past 32 bits).
  PlaneBuffer(TransientHeap& heap, const IntRect& rect, const ChannelLayoutRequest& request);

  uintptr_t spare = 0;
  TransientHeap* heap;
  uint8_t* data = nullptr;
  uint32_t size = 0;          // bytes
  int32_t channelCount = 0;
  int32_t firstOffset = 0;    // of the first channel, from data
  int32_t channelStep = 0;    // bytes between channels (negative when reversed)
  int32_t pixelStep = 0;      // bytes between pixels
  int32_t rowStride = 0;      // bytes between rows
  uint8_t one = 1;
  IntRect rect;
};

// The working planes of a drawing target over a rectangle: which of the
// shape, alpha and colour planes it has and how they are laid out.
struct PlaneSetRequest {
  int32_t first = 0;          // index of the first channel within a pixel
  int32_t count = 1;          // colour channels
  int32_t bytesPerPixel = 1;  // bytes of one pixel (mode 0)
  bool reversed = false;      // channels stored last to first (mode 0)
  // 0: one interleaved working row for every scanline; 1: a row of its own
  // per plane, channels interleaved; 2: the same with each channel apart.
  int32_t mode = 0;
  bool oneColumn = false;     // one column, repeated across the rectangle
  // Shape: 0 none, 1 the unit constant, 2 a one-channel plane, other kinds a
  // plane of `count` channels.
  int32_t shapeKind = 0;
  // Alpha: 0 none, 1 the unit constant, 2 the shape plane itself, 3 a
  // one-channel plane, other kinds a plane of `count` channels.
  int32_t alphaKind = 0;
  bool colour = true;         // a colour plane of `count` channels
  IntRect rect{0, 0, 0, 0};
};

// The plane set of `request`: views of the shape, alpha and colour planes
// (null where absent, the unit constant where asked for), each with row
// stride 0, in the context's transient heap until its current mark is
// restored. In mode 0 the planes take the next free channel offsets of one
// row, in the order shape, alpha, colour (backwards when reversed). Raises
// runtime code 1 for a negative width, a row of 0xfffffffc bytes or more, or
// planes that need more channels than a pixel has; the heap's errors.
[[nodiscard]] PlaneTriple makePlaneSet(AppContext& context, const PlaneSetRequest& request);

}  // namespace quorrin::imaging
