#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "runtime/block.h"

namespace quorrin {

// A buffered reader over a block source (random access) or a block stream
// (sequential). It shows a window of contiguous bytes at the cursor; bytes are
// copied into a private buffer only when a caller asks for more contiguous
// bytes than the current block holds. Positions are absolute: counted from the
// first byte the source produces.
//
// Belongs to the core thread that made it; not copyable.
class InputStream {
 public:
  // Reads `source` from `start`.
  InputStream(BlockSource& source, int64_t start);
  // Reads `stream` from its current start.
  explicit InputStream(BlockStream& stream);
  InputStream(const InputStream&) = delete;
  InputStream& operator=(const InputStream&) = delete;
  ~InputStream();

  [[nodiscard]] AppContext& context() const { return m_context; }
  [[nodiscard]] int64_t position() const {
    return m_windowEndPosition - static_cast<int64_t>(m_windowEnd - m_cursor);
  }
  // Bytes readable at the cursor without a refill.
  [[nodiscard]] size_t available() const { return static_cast<size_t>(m_windowEnd - m_cursor); }
  [[nodiscard]] const uint8_t* cursor() const { return m_cursor; }
  // Moves the cursor by `n` <= available() bytes.
  void advance(size_t n) { m_cursor += n; }

  // Makes at least one byte readable; false at the end of the data, where
  // `required` raises runtime code 2 instead.
  bool refill(bool required);
  // The byte at the cursor, or -1 at the end of the data.
  [[nodiscard]] int peek() { return refill(false) ? *m_cursor : -1; }
  // Moves the cursor to an absolute position. Over a block stream a backward
  // seek rewinds the stream and reads forward.
  void seek(int64_t position);

  // Points `out` at the cursor and answers how many bytes are contiguous
  // there: at least `n` unless the data ends first, 0 at the end. Never moves
  // the cursor. Raises runtime code 0 when the private buffer cannot be had.
  size_t getContiguous(const uint8_t*& out, size_t n);
  // The run of the first `n` bytes followed by every byte up to (not
  // including) the first whose class has a bit of `classMask`; the run also
  // ends with the data. Never moves the cursor; 0 at the end of the data.
  size_t scanUntil(const uint8_t*& out, size_t n, uint8_t classMask);
  // Reads `n` (1 to 4) bytes as a big-endian unsigned number; raises runtime
  // code 2 when fewer remain.
  uint32_t readBigEndian(int n);

  // Searches forward for `text`, whose match must end within `maxDistance`
  // bytes; leaves the cursor after the match (true) or where the scan stopped.
  bool findForward(std::string_view text, int64_t maxDistance);
  // Finds the last occurrence of a non-empty `text` before the cursor,
  // searching backwards in windows of 1024 bytes; leaves the cursor after it.
  bool findLastBackward(std::string_view text);

  // Consumes up to and including the first CR or LF (CR LF counts as one).
  void skipLine();
  // Consumes the bytes of `text`; any other byte raises runtime code 2.
  void expect(std::string_view text);
  // Skips white space and comments.
  void skipWhitespaceAndComments();
  // Skips white-space bytes only (comments are data here).
  void skipWhiteSpaceBytes();

  // Reads four big-endian 32-bit values at `offset` into `values` when the
  // offset is not 0 (0 marks the record absent: answers false). The offset
  // must not lie behind the cursor (runtime code 2); fewer than 16 bytes
  // there raise code 2.
  bool readFixedRecord(int64_t offset, uint32_t (&values)[4]);

 private:
  // The next block of the source or stream; on an error the stream is left
  // empty and the source restarts before the next fetch.
  BlockRef fetchNext();
  // The lookahead block when one is held, else the next fetched block.
  BlockRef takeNextBlock();
  void emptyWindow();
  void takeCurrent(BlockRef block, size_t from);
  void ensureBuffer(size_t n);

  AppContext& m_context;
  BlockSource* m_source = nullptr;
  BlockStream* m_stream = nullptr;
  int64_t m_fetchPosition = 0;
  bool m_rewindRequested = false;

  BlockRef m_current;
  BlockRef m_lookahead;
  size_t m_consumed = 0;  // bytes of m_current already in the window (private mode)
  bool m_private = false;
  uint8_t* m_buffer = nullptr;
  size_t m_bufferCapacity = 0;

  const uint8_t* m_windowStart = nullptr;
  const uint8_t* m_cursor = nullptr;
  const uint8_t* m_windowEnd = nullptr;
  int64_t m_windowEndPosition = 0;
};

// Reads bit fields from an InputStream, most significant bit first.
class BitReader {
 public:
  explicit BitReader(InputStream& in) : m_in(in) {}
  // The next `count` bits as an unsigned value (0 bits read nothing and give
  // 0). Runtime code 2 at the end of the data, and for more than 32 bits.
  uint32_t readBits(uint32_t count);
  // Drops what is left of the current byte.
  void alignToByte();

 private:
  InputStream& m_in;
  uint32_t m_bitsLeft = 0;  // of the byte at the cursor
};

}  // namespace quorrin
