#pragma once

#include <cstddef>
#include <cstdint>

#include "codecs/jbig2/jbig2_memory.h"
#include "runtime/decoder_limits.h"

namespace quorrin::jbig2 {

// Combination operators of region, symbol and pattern composition.
enum JBIG2CombinationOperator : int {
  kComposeOr = 0,
  kComposeAnd = 1,
  kComposeXor = 2,
  kComposeXnor = 3,
  kComposeReplace = 4,
};

// A 1-bit image, most significant bit first, 1 = black. Its buffer (from the
// current allocation scope) has two zero rows above the first row and at least
// four zero bytes right of every row, so that context gathering may read two
// rows up and a few pixels past the right edge without tests. Bits of a row's
// last byte beyond the width are kept 0.
class JBIG2Bitmap {
 public:
  JBIG2Bitmap() = default;
  JBIG2Bitmap(const JBIG2Bitmap&) = delete;
  JBIG2Bitmap& operator=(const JBIG2Bitmap&) = delete;
  JBIG2Bitmap(JBIG2Bitmap&& other) noexcept { take(other); }
  JBIG2Bitmap& operator=(JBIG2Bitmap&& other) noexcept {
    if (this != &other) {
      release();
      take(other);
    }
    return *this;
  }
  ~JBIG2Bitmap() { release(); }

  // Allocates the buffer for width x height pixels, every pixel set to
  // `defaultPixel`. Fails with 13 for a negative size, 3 for more pixels
  // than kMaxDecodedPixels (a scanned A3 page; checked before anything is
  // allocated), 15 for default pixel 1 with no row bytes; raises when memory
  // runs out. Any previous buffer is released first.
  void create(int64_t width, int64_t height, int defaultPixel);
  // Frees the pixels; the bitmap becomes an empty record.
  void release();

  [[nodiscard]] bool hasPixels() const { return m_buffer != nullptr; }
  [[nodiscard]] int32_t width() const { return m_width; }
  [[nodiscard]] int32_t height() const { return m_height; }
  [[nodiscard]] size_t stride() const { return m_stride; }
  [[nodiscard]] size_t rowBytes() const { return m_rowBytes; }
  [[nodiscard]] int defaultPixel() const { return m_defaultPixel; }
  // Row y (0 <= y < height; -1 and -2 are the zero border rows).
  [[nodiscard]] uint8_t* row(int64_t y) { return m_data + y * static_cast<int64_t>(m_stride); }
  [[nodiscard]] const uint8_t* row(int64_t y) const {
    return m_data + y * static_cast<int64_t>(m_stride);
  }
  // The whole buffer including the border rows.
  [[nodiscard]] uint8_t* buffer() { return m_buffer; }
  [[nodiscard]] size_t bufferSize() const { return m_bufferSize; }

  // The pixel at (x, y); 0 outside the bitmap.
  [[nodiscard]] int pixel(int64_t x, int64_t y) const {
    if (x < 0 || y < 0 || x >= m_width || y >= m_height) return 0;
    return (row(y)[x >> 3] >> (7 - (x & 7))) & 1;
  }
  void setPixel(int64_t x, int64_t y, int value) {
    uint8_t& byte = row(y)[x >> 3];
    uint8_t bit = static_cast<uint8_t>(0x80 >> (x & 7));
    byte = value ? (byte | bit) : (byte & ~bit);
  }
  // Sets every pixel to `value`, keeping bits beyond the width 0.
  void fill(int value);

  // Combines `source` into this bitmap with its top-left pixel at (x, y),
  // dropping what passes the right or bottom edge. Raises runtime code 2 for a
  // source without pixels or when x + width or y + height overflows 32 bits.
  // Operators outside 0-4 change nothing.
  void compose(const JBIG2Bitmap& source, uint32_t x, uint32_t y, int op);
  // The same, with x and y taken modulo 2^32 so that a source placed at a
  // negative position shows exactly its part inside this bitmap.
  void composeClipped(const JBIG2Bitmap& source, uint32_t x, uint32_t y, int op);
  // composeClipped of the source's columns [sourceX, sourceX + width) alone,
  // as if they were a bitmap of their own; raises runtime code 2 when they
  // are not wholly inside the source.
  void composeColumnsClipped(const JBIG2Bitmap& source, uint32_t sourceX, uint32_t width, uint32_t x, uint32_t y,
                             int op);
  // A copy of the rectangle (default pixel 0). Raises runtime code 2 when the
  // rectangle is not wholly inside; an empty bitmap for a negative size.
  [[nodiscard]] JBIG2Bitmap extract(uint32_t x, uint32_t y, int64_t width, int64_t height) const;

 private:
  void take(JBIG2Bitmap& other);
  void composeAt(const JBIG2Bitmap& source, int64_t sourceX, int64_t width, int64_t x, int64_t y, int op);

  uint8_t* m_buffer = nullptr;
  uint8_t* m_data = nullptr;
  size_t m_bufferSize = 0;
  size_t m_stride = 0;
  size_t m_rowBytes = 0;
  int32_t m_width = 0;
  int32_t m_height = 0;
  int m_defaultPixel = 0;
};

}  // namespace quorrin::jbig2
