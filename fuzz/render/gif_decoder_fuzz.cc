// The GIF decoder over arbitrary bytes, fed whole and in random pieces: the
// same result both ways, no sanitizer report, no hang.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "decoder_fuzz_support.h"

namespace {

// Each input is decoded twice into a cleared bitmap of the canvas, which two
// header bytes can make as large as the decoders allow (a step per pixel to
// clear and to compare, whatever the input's length): larger canvases add
// time, not paths, so inputs whose canvas exceeds this are left alone.
constexpr int64_t kMaxCanvasPixels = int64_t{1} << 18;

uint32_t le16(const uint8_t* p) { return uint32_t{p[0]} | uint32_t{p[1]} << 8; }

// The canvas the decoder draws into: the logical screen grown to hold the
// first image, as the decoder sizes it; 0 when there is no image to reach.
int64_t canvasPixels(const uint8_t* data, size_t size) {
  if (size < 13) return 0;
  int64_t width = le16(data + 6), height = le16(data + 8);
  size_t at = 13;
  if (data[10] & 0x80) at += size_t{3} << ((data[10] & 7) + 1);
  while (at < size) {
    if (data[at] == 0x2C) {
      if (size - at < 10) return 0;
      const uint8_t* d = data + at + 1;
      width = std::max<int64_t>(width, le16(d) + le16(d + 4));
      height = std::max<int64_t>(height, le16(d + 2) + le16(d + 6));
      return width * height;
    }
    if (data[at] != 0x21) return 0;
    at += 2;  // the introducer and the label, then sub-blocks to an empty one
    while (at < size && data[at] != 0) at += size_t{data[at]} + 1;
    ++at;
  }
  return 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The file starts after the piece sizes (see fuzzDecoder).
  if (size < 1) return 0;
  const size_t skip = 1 + std::min<size_t>(data[0] % 16, size - 1);
  if (canvasPixels(data + skip, size - skip) > kMaxCanvasPixels) return 0;
  return imagefuzz::fuzzDecoder("image/gif", data, size);
}
