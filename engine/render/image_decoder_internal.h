#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/value.h"
#include "render/image_decoder.h"

namespace image {

// The decoders of the four formats, each started by createDecoder.
std::unique_ptr<ImageDecoder> newJpegDecoder();
std::unique_ptr<ImageDecoder> newPngDecoder();
std::unique_ptr<ImageDecoder> newBmpDecoder();
std::unique_ptr<ImageDecoder> newGifDecoder();

// A new bitmap of width x height in the format (a predefined atom index),
// its pixels all zero, so that rows a truncated file never reaches show
// black instead of old heap bytes. The default, empty bitmap when the size
// is refused (negative, or more than 10 MiB of pixels).
[[nodiscard]] uft::Value createClearedBitmap(int32_t width, int32_t height, uint32_t formatAtom);

// True when the bitmap value has pixels (a non-empty rectangle).
[[nodiscard]] bool bitmapHasPixels(const uft::Value& bitmap);

// Sets the target of the caller's output reference.
void publish(const uft::Value& output, const uft::Value& value);

// The writable pixel bytes of a bitmap for the lifetime of the window (the
// buffer stays pinned), null for a bitmap without pixels.
class PixelWindow {
 public:
  explicit PixelWindow(const uft::Value& bitmap);
  ~PixelWindow();
  PixelWindow(const PixelWindow&) = delete;
  PixelWindow& operator=(const PixelWindow&) = delete;

  [[nodiscard]] uint8_t* data() const { return m_data; }

 private:
  uft::Value m_pixels;
  uint8_t* m_data = nullptr;
};

// The input of the decoders written as state machines: every byte fed, read
// from a position given as a file offset. Consumed bytes are dropped from
// the front now and then; offsets stay file offsets.
class PushInput {
 public:
  void append(const uint8_t* bytes, size_t length);
  // The file offset of the next byte to read.
  [[nodiscard]] uint64_t position() const { return m_base + m_read; }
  // True when the bytes up to the file offset `end` have arrived.
  [[nodiscard]] bool hasUntil(uint64_t end) const { return end <= m_base + m_bytes.size(); }
  [[nodiscard]] size_t available() const { return m_bytes.size() - m_read; }
  // The next `count` bytes, which must have arrived; the position moves past them.
  const uint8_t* take(size_t count);
  // Moves the position to a file offset (never back before the position,
  // never past what has arrived).
  void skipTo(uint64_t offset);

 private:
  std::vector<uint8_t> m_bytes;
  size_t m_read = 0;
  uint64_t m_base = 0;
};

// Little-endian fields.
inline uint16_t readLE16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline uint32_t readLE32(const uint8_t* p) {
  return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}

}  // namespace image
