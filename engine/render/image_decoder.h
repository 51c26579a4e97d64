#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "foundation/value.h"

namespace image {

// A push decoder of one raster image. The bytes of a file arrive in pieces of
// any size through feed(); the decoder publishes a uft::BitmapImageStruct
// (rect {0, 0, width, height}, rows top to bottom, stride width x bytes per
// pixel, format "RGB", "RGBA" or "ARGB") by setting the target of the output
// reference, a "MutableRef" value the caller owns. Whatever the sizes of the
// pieces, the final image is the same. Decoders are used on one thread and
// never throw out of feed() except std::bad_alloc.
class ImageDecoder {
 public:
  virtual ~ImageDecoder() = default;

  // Prepares the decoder. Consumes nothing: the caller feeds the same first
  // bytes again.
  virtual void start(const uft::Value& mimeType, const uint8_t* bytes, size_t length) = 0;

  // Feeds bytes; a call with length 0 is the end of the stream. True asks the
  // caller to look at the output now: a bitmap (whole or partly decoded), an
  // empty bitmap (headers not complete yet) or the integer 0 (the image cannot
  // be decoded, or is too large). False means there is nothing new to look at:
  // more bytes are needed, or the decoder has stopped in its error state. The
  // end-of-stream call answers whether the image is complete (the JPEG
  // decoder: true unless it failed).
  virtual bool feed(const uft::Value& output, const uint8_t* bytes, size_t length) = 0;

  // The size of the bitmap that feeding the whole file `bytes` would
  // publish, read from its header without decoding; false when the format
  // cannot tell it so, or the header or the file's end shows that the decode
  // would fail. Called on a started decoder instead of feed.
  virtual bool sizeFromHeader(const uint8_t*, size_t, int32_t*, int32_t*) { return false; }

  // Why the image cannot be decoded, once feed has published the error value
  // or a decoder has stopped in its error state ("JPEG data: Bogus marker
  // length", "BMP compression not supported"); empty until then.
  [[nodiscard]] const std::string& failureCause() const { return m_failureCause; }

 protected:
  void setFailureCause(std::string cause) { m_failureCause = std::move(cause); }

 private:
  std::string m_failureCause;
};

// A new decoder for the MIME type (exact: "image/gif", "image/jpeg",
// "image/png", "image/bmp"; any other present type gives null) or, when the
// type is null or empty, for the signature of the first bytes. The decoder
// has already been started with the same arguments. Null when nothing fits.
[[nodiscard]] std::unique_ptr<ImageDecoder> createDecoder(const uft::Value& mimeType,
                                                          const uint8_t* bytes, size_t length);

// The signature tests of createDecoder, in the order it tries them.
[[nodiscard]] bool hasGifSignature(const uint8_t* bytes, size_t length);
[[nodiscard]] bool hasJpegSignature(const uint8_t* bytes, size_t length);
[[nodiscard]] bool hasPngSignature(const uint8_t* bytes, size_t length);
[[nodiscard]] bool hasBmpSignature(const uint8_t* bytes, size_t length);

}  // namespace image
