#pragma once

#include <cstddef>
#include <cstdint>

#include "base/rect.h"
#include "runtime/block.h"

namespace quorrin {
class TransientHeap;
}

namespace quorrin::imaging {
class ColorSpace;
}


namespace quorrin::pdf::render {

struct ImageInfo;

// A stage of an image's sample pipeline: it hands out its rows once each,
// top to bottom, pulling them from the stage before it. `rect` is the image
// pixels its rows cover, `rowBytes` the bytes of a row and `channels` the
// 8-bit samples of a pixel once samples are unpacked (packed stages keep
// the image's count). Stages live in a transient heap and are never
// destroyed one by one.
class SampleStage {
 public:
  // The next row: rowBytes bytes, valid until the next call.
  virtual const uint8_t* nextRow() = 0;

  IntRect rect{0, 0, 0, 0};
  size_t rowBytes = 0;
  int32_t channels = 0;

 protected:
  SampleStage() = default;
  ~SampleStage() = default;
};

// An image's decoded data and the block its reader stands in, held outside
// the transient heap so that both are released on every exit.
struct ImageData {
  RCPtr<BlockStream> stream;
  BlockRef block;
};

// The first stage over an image's decoded data. A last row the data ends in
// is padded with zero bytes; a second row short of data raises runtime code
// 2. `data` must outlive the stage.
[[nodiscard]] SampleStage& streamRowReader(TransientHeap& heap, const ImageInfo& info, ImageData& data);
// The first stage over samples in memory (`length` bytes), with the same
// rule for short data as streamRowReader.
[[nodiscard]] SampleStage& memoryRowReader(TransientHeap& heap, const ImageInfo& info, const uint8_t* samples,
                                           size_t length);

// What the pipeline delivers: the rows of `rect` (image pixels), averaged
// in 2^shift x 2^shift blocks.
struct SampleRequest {
  IntRect rect;
  int32_t shift;
};

// The stages after `first` for `info`: crop to the request, colour-key mask
// (one sample per pixel: 255 shows the pixel, 0 masks it out), unpack to 8
// bits, Decode mapping, colour conversion from `space` to `device` (when
// both are given and the image is no mask), averaging. Conversion comes
// before the averaging for spaces whose samples do not average (Indexed,
// Separation, DeviceN). The last stage's rect is the request's reduced by
// the shift: x0 >> shift, and ceil((x1 - x0) / 2^shift) pixels; likewise in
// y. Raises runtime code 6 for row sizes past 32 bits, code 5 when `space`
// cannot be converted to `device`.
[[nodiscard]] SampleStage& buildSamplePipeline(TransientHeap& heap, const ImageInfo& info,
                                               const imaging::ColorSpace* space, const imaging::ColorSpace* device,
                                               SampleStage& first, const SampleRequest& request);

}  // namespace quorrin::pdf::render
