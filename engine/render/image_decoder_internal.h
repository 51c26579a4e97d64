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

// Images larger than the bitmap limit are decoded at a reduced size: every
// step-th row and column is kept, starting with the first. The step is the
// smallest one whose bitmap fits the limit. Sides up to kMaxImageSide are
// reduced so; larger images are refused.
constexpr int64_t kMaxImageSide = 65535;
struct Reduction {
  int32_t step = 0;  // 0: refused (empty or too large a side)
  int32_t width = 0;
  int32_t height = 0;

  // True when the file's row or column is kept.
  [[nodiscard]] bool keeps(int64_t index) const { return index % step == 0; }
};
[[nodiscard]] Reduction reduceToFit(int64_t width, int64_t height, int bytesPerPixel);

// The failure cause of a picture reduceToFit refuses: "a picture of 70000 x 20
// pixels, past the largest side of 65535" or "a picture without pixels".
[[nodiscard]] std::string tooLargeCause(int64_t width, int64_t height);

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

// The decoders written as state machines over their input (BMP, GIF): each
// state needs the bytes up to a file offset and runs once they have arrived.
class PushDecoder : public ImageDecoder {
 public:
  void start(const uft::Value&, const uint8_t*, size_t) override {}
  // The end of the stream (length 0) answers true with the bitmap when the
  // image is complete, else false. Other calls run the states over the new
  // bytes and publish the error value (image too large) or the bitmap (empty
  // until the headers are read; what was decoded so far when the decoder
  // fails, so that the result never depends on the pieces); they answer
  // false once the decoder has failed.
  bool feed(const uft::Value& output, const uint8_t* bytes, size_t length) final;

 protected:
  // The empty bitmap of the given format is published until the image's own.
  explicit PushDecoder(uint32_t formatAtom) : m_bitmap(createClearedBitmap(0, 0, formatAtom)) {}

  // Runs the current state; called while the bytes it needs have arrived.
  virtual void step() = 0;
  // The next state needs the bytes up to this file offset.
  void needUntil(uint64_t end) { m_needUntil = end; }
  // Stops in the error state; `cause` names what is wrong in the file.
  void fail(const char* cause) {
    setFailureCause(cause);
    m_progress = Progress::kFailed;
  }
  // The image of width x height pixels is too large for a bitmap: the error
  // value, then failed.
  void failTooLarge(int64_t width, int64_t height) {
    setFailureCause(tooLargeCause(width, height));
    m_tooLarge = true;
    m_progress = Progress::kFailed;
  }
  void finish() { m_progress = Progress::kDone; }
  // Takes the image's bitmap; its pixels stay open for the rest of the feed.
  void setBitmap(uft::Value bitmap);
  [[nodiscard]] const uft::Value& bitmap() const { return m_bitmap; }
  // The bitmap's pixels, during feed.
  [[nodiscard]] uint8_t* pixels() const { return m_window ? m_window->data() : nullptr; }

  PushInput m_input;

 private:
  enum class Progress { kRunning, kFailed, kDone };

  Progress m_progress = Progress::kRunning;
  uint64_t m_needUntil = 0;
  bool m_tooLarge = false;
  uft::Value m_bitmap;
  std::unique_ptr<PixelWindow> m_window;
};

// Little-endian fields.
inline uint16_t readLE16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline uint32_t readLE32(const uint8_t* p) {
  return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}

}  // namespace image
