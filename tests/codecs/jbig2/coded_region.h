#pragma once

// Pictures and MQ-coded regions for the tests that code a region by the
// standard's rules and decode it back.

#include <cstdint>
#include <utility>
#include <vector>

#include "codecs/jbig2/jbig2_arith.h"
#include "codecs/jbig2/jbig2_bitmap.h"
#include "codecs/jbig2/jbig2_generic.h"

namespace quorrin::jbig2::test {

using Image = std::vector<std::vector<int>>;  // [y][x]

// The pixel at (x, y); 0 outside the image.
inline int at(const Image& image, int x, int y) {
  if (y < 0 || y >= static_cast<int>(image.size()) || x < 0 || x >= static_cast<int>(image[0].size())) return 0;
  return image[y][x];
}

// Creates `bitmap` holding `image` (of `width` columns); the status of the
// creation.
inline int bitmapOf(JBIG2Bitmap& bitmap, const Image& image, int width) {
  const int height = static_cast<int>(image.size());
  const int status = statusOf([&] { bitmap.create(width, height, 0); });
  for (int y = 0; status == 0 && y < height; ++y) {
    for (int x = 0; x < width; ++x) bitmap.setPixel(x, y, image[y][x]);
  }
  return status;
}

// How many pixels of `bitmap` differ from `want`.
inline int differingPixels(const JBIG2Bitmap& bitmap, const Image& want) {
  int differing = 0;
  for (int y = 0; y < static_cast<int>(want.size()); ++y) {
    for (int x = 0; x < static_cast<int>(want[y].size()); ++x) differing += bitmap.pixel(x, y) != want[y][x];
  }
  return differing;
}

// Creates `region` of width x height pixels and runs `decode` (MQ decoder,
// context table) over `coded` ended as a segment's coded data ends (the
// 0xFFAC marker), with a fresh table of the generic region contexts; the
// status.
template <typename Decode>
int decodeCoded(std::vector<uint8_t> coded, JBIG2Bitmap& region, int width, int height, Decode decode) {
  coded.push_back(0xFF);
  coded.push_back(0xAC);
  JBIG2ByteReader reader(coded.data(), coded.size());
  JBIG2MQDecoder decoder;
  decoder.init(reader);
  JBIG2ContextTable contexts(kGenericContexts);
  return statusOf([&] {
    region.create(width, height, 0);
    decode(decoder, contexts);
  });
}

}  // namespace quorrin::jbig2::test
