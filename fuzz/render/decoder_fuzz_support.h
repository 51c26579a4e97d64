#pragma once

// Feeds the input to a decoder twice: whole, and in pieces whose sizes come
// from the input's first bytes. Both must leave the same result, and a size
// the file's header tells must be the picture's; any difference, like any
// sanitizer report, is a failure.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "foundation/bitmap.h"
#include "foundation/buffer.h"
#include "foundation/reference.h"
#include "foundation/string.h"
#include "render/image_decoder.h"

namespace imagefuzz {

struct Result {
  bool complete = false;
  uintptr_t kind = 0;  // 0 nothing, 1 a bitmap, 2 something else
  int32_t width = 0, height = 0, stride = 0;
  uint64_t hash = 1469598103934665603u;
};

inline Result decodeInPieces(const char* type, const uint8_t* data, size_t size, const uint8_t* pieces,
                             size_t pieceCount) {
  Result result;
  const uft::Value mimeType = uft::String::fromCString(type);
  auto decoder = image::createDecoder(mimeType, data, size);
  if (!decoder) return result;
  const uft::Value output = uft::Ref::create(uft::Value(), uft::Ref::kMutableRef);
  size_t at = 0, next = 0;
  while (at < size) {
    size_t piece = size - at;
    if (pieceCount > 0) piece = std::min<size_t>(piece, 1 + pieces[next++ % pieceCount] % 97);
    decoder->feed(output, data + at, piece);
    at += piece;
  }
  result.complete = decoder->feed(output, nullptr, 0);
  const uft::Value value = output.resolve();
  if (value.isNull()) return result;
  if (!uft::BitmapImageStruct::isBitmap(value)) {
    result.kind = 2;
    return result;
  }
  result.kind = 1;
  const uft::BitmapImageStruct* bitmap = uft::BitmapImageStruct::payload(value);
  result.width = bitmap->width();
  result.height = bitmap->height();
  result.stride = bitmap->stride;
  if (!bitmap->pixels.isNull() && result.width > 0 && result.height > 0) {
    uft::Buffer::pin(bitmap->pixels);
    const uint8_t* pixels = uft::Buffer::data(bitmap->pixels);
    const size_t bytes = size_t(bitmap->stride) * size_t(result.height);
    for (size_t i = 0; i < bytes; ++i) result.hash = (result.hash ^ pixels[i]) * 1099511628211u;
    uft::Buffer::unpin(bitmap->pixels);
  }
  return result;
}

inline int fuzzDecoder(const char* type, const uint8_t* data, size_t size) {
  // The first byte says how many of the next bytes give piece sizes.
  if (size < 1) return 0;
  const size_t pieceCount = std::min<size_t>(data[0] % 16, size - 1);
  const uint8_t* pieces = data + 1;
  const uint8_t* file = data + 1 + pieceCount;
  const size_t fileSize = size - 1 - pieceCount;
  const Result whole = decodeInPieces(type, file, fileSize, nullptr, 0);
  const Result split = decodeInPieces(type, file, fileSize, pieces, pieceCount);
  if (whole.complete != split.complete || whole.kind != split.kind || whole.width != split.width ||
      whole.height != split.height || whole.stride != split.stride || whole.hash != split.hash) {
    std::abort();
  }
  // A size the header tells is the size of a decode that gives a picture.
  int32_t width = -1, height = -1;
  auto sizer = image::createDecoder(uft::String::fromCString(type), file, fileSize);
  if (sizer && sizer->sizeFromHeader(file, fileSize, &width, &height) && whole.kind == 1 && whole.width > 0 &&
      (width != whole.width || height != whole.height)) {
    std::abort();
  }
  return 0;
}

}  // namespace imagefuzz
