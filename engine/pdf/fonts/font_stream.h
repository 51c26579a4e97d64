#pragma once

#include <cstddef>
#include <cstdint>

#include "pdf/store/block.h"
#include "pdf/store/input_stream.h"

namespace quorrin {
class TransientHeap;
}

namespace quorrin::fonts {

// The reader every font-program operation opens over its font data: an input
// stream from the first byte of the data, with the big-endian reads the font
// formats need. Every read past the end of the data raises runtime code 2.
// A scope object; it reads the source the caller keeps alive.
class FontStream {
 public:
  explicit FontStream(pdf::BlockSource& source) : m_source(source), m_in(source, 0) {}
  FontStream(const FontStream&) = delete;
  FontStream& operator=(const FontStream&) = delete;

  [[nodiscard]] pdf::InputStream& input() { return m_in; }
  [[nodiscard]] int64_t position() const { return m_in.position(); }
  // The length of the font data in bytes.
  [[nodiscard]] int64_t length() const { return m_source.length(); }
  // Moves to an absolute position; a negative one raises runtime code 2.
  // Seeking past the end is not an error until a read.
  void seek(int64_t position);
  void skip(int64_t count) { seek(position() + count); }

  uint32_t readU8() { return m_in.readBigEndian(1); }
  uint32_t readU16() { return m_in.readBigEndian(2); }
  int32_t readS16() { return static_cast<int16_t>(m_in.readBigEndian(2)); }
  uint32_t readU32() { return m_in.readBigEndian(4); }
  // `n` (1 to 4) bytes as an unsigned big-endian number.
  uint32_t readBigEndian(int n) { return m_in.readBigEndian(n); }
  // The `size`-byte (1 to 4) big-endian number at `position`; leaves the
  // stream after it.
  uint32_t readBigEndian(int64_t position, uint32_t size) {
    seek(position);
    return m_in.readBigEndian(static_cast<int>(size));
  }
  // The `length` (> 0) bytes at `offset` in one piece, valid until the
  // stream's next seek or read; raises runtime code 2 when the data ends
  // first.
  [[nodiscard]] const uint8_t* view(int64_t offset, size_t length);
  // Copies the next `n` bytes to `destination`.
  void read(uint8_t* destination, size_t n);
  // A copy of the `length` bytes at `offset`, in `heap` (live until the
  // caller's heap mark is restored). A length of 0 reads nothing.
  [[nodiscard]] uint8_t* copyRange(TransientHeap& heap, int64_t offset, size_t length);

 private:
  pdf::BlockSource& m_source;
  pdf::InputStream m_in;
};

}  // namespace quorrin::fonts
