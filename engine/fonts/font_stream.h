#pragma once

#include <cstddef>
#include <cstdint>

#include "runtime/block.h"
#include "runtime/input_stream.h"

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
  explicit FontStream(BlockSource& source) : m_source(source), m_in(source, 0) {}
  FontStream(const FontStream&) = delete;
  FontStream& operator=(const FontStream&) = delete;

  // The stream itself, for reads of their own (views made before are
  // served from the stream again).
  [[nodiscard]] InputStream& input() {
    forgetSpan();
    return m_in;
  }
  [[nodiscard]] int64_t position() const { return m_in.position(); }
  // The length of the font data in bytes.
  [[nodiscard]] int64_t length() const { return m_source.length(); }
  // Moves to an absolute position; a negative one raises runtime code 2.
  // Seeking past the end is not an error until a read.
  void seek(int64_t position);
  void skip(int64_t count) { seek(position() + count); }

  uint32_t readU8() { return readBigEndian(1); }
  uint32_t readU16() { return readBigEndian(2); }
  int32_t readS16() { return static_cast<int16_t>(readBigEndian(2)); }
  uint32_t readU32() { return readBigEndian(4); }
  // `n` (1 to 4) bytes as an unsigned big-endian number.
  uint32_t readBigEndian(int n) {
    forgetSpan();
    return m_in.readBigEndian(n);
  }
  // The `size`-byte (1 to 4) big-endian number at `position`; leaves the
  // stream after it.
  uint32_t readBigEndian(int64_t position, uint32_t size) {
    seek(position);
    return m_in.readBigEndian(static_cast<int>(size));
  }
  // The `length` (> 0) bytes at `offset` in one piece, valid until the
  // stream's next seek or read; raises runtime code 2 when the data ends
  // first. Where the stream stands after it is unspecified. Views that fall
  // inside the bytes the last one found contiguous are served from them
  // without a seek.
  [[nodiscard]] const uint8_t* view(int64_t offset, size_t length) {
    if (offset >= m_spanStart && offset <= m_spanEnd && length <= static_cast<size_t>(m_spanEnd - offset)) {
      return m_span + (offset - m_spanStart);
    }
    return viewFromStream(offset, length);
  }
  // Copies the next `n` bytes to `destination`.
  void read(uint8_t* destination, size_t n);
  // A copy of the `length` bytes at `offset`, in `heap` (live until the
  // caller's heap mark is restored). A length of 0 reads nothing.
  [[nodiscard]] uint8_t* copyRange(TransientHeap& heap, int64_t offset, size_t length);

 private:
  const uint8_t* viewFromStream(int64_t offset, size_t length);
  // Every read and seek may move the stream's window off the span.
  void forgetSpan() { m_spanStart = INT64_MAX; }

  BlockSource& m_source;
  InputStream m_in;
  // The block the last view lay in, when one block held it.
  BlockRef m_block;
  // The bytes [m_spanStart, m_spanEnd) of the data, contiguous at m_span in
  // that block or in the stream's window (none while m_spanStart is
  // INT64_MAX).
  int64_t m_spanStart = INT64_MAX;
  int64_t m_spanEnd = 0;
  const uint8_t* m_span = nullptr;
};

}  // namespace quorrin::fonts
