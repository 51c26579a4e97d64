#pragma once

#include <cstdint>

#include "runtime/rect.h"

namespace quorrin {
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

}  // namespace quorrin::imaging
