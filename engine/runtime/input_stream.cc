/*
 * Turns the blocks of a source or stream into a window of bytes with a cursor, on which the
 * scanning, seeking and number reading are built. refill() points the window straight into the
 * current block; getContiguous() gathers bytes into m_buffer when a run crosses blocks, and
 * m_consumed then tells how much of the block was copied. position() is derived from
 * m_windowEndPosition, so a step that adds bytes to the window must add them there too. Pointers
 * handed out may go stale at the next refill, gather or seek.
 */
#include "runtime/input_stream.h"

#include <algorithm>
#include <cstring>

#include "runtime/char_class.h"
#include "runtime/error_record.h"

namespace quorrin {

InputStream::InputStream(BlockSource& source, int64_t start)
    : m_context(source.context()), m_source(&source), m_fetchPosition(start),
      m_windowEndPosition(start) {
  m_source->addRef();
}

InputStream::InputStream(BlockStream& stream) : m_context(stream.context()), m_stream(&stream) {
  m_stream->addRef();
}

InputStream::~InputStream() {
  m_current.reset();
  m_lookahead.reset();
  freeBlock(m_context, m_buffer);
  if (m_source != nullptr) m_source->release(m_context);
  if (m_stream != nullptr) m_stream->release(m_context);
}

BlockRef InputStream::fetchNext() {
  try {
    if (m_source != nullptr) {
      BlockRef block = m_source->getBlockAt(m_fetchPosition);
      if (block) m_fetchPosition += static_cast<int64_t>(block->length());
      return block;
    }
    if (m_rewindRequested) {
      // Cleared first: if rewind() or nextBlock() throws, the handler below sets it again.
      m_rewindRequested = false;
      m_stream->rewind();
    }
    return m_stream->nextBlock();
  } catch (...) {
    // Leave a consistent empty stream; the next fetch restarts the source.
    m_rewindRequested = m_stream != nullptr;
    m_current.reset();
    m_lookahead.reset();
    m_private = false;
    emptyWindow();
    throw;
  }
}

BlockRef InputStream::takeNextBlock() {
  if (!m_lookahead) return fetchNext();
  BlockRef block = m_lookahead;
  m_lookahead.reset();
  return block;
}

void InputStream::emptyWindow() {
  m_windowStart = m_cursor = m_windowEnd = nullptr;
}

void InputStream::takeCurrent(BlockRef block, size_t from) {
  m_current = block;
  m_windowStart = m_cursor = block->data() + from;
  m_windowEnd = block->data() + block->length();
  // Only newly shown bytes count: with from = 30 in a 100-byte block the end moves by 70, as
  // getContiguous() counted the first 30 when it copied them.
  m_windowEndPosition += static_cast<int64_t>(block->length() - from);
  m_private = false;
}

bool InputStream::refill(bool required) {
  if (m_cursor < m_windowEnd) return true;
  // After a gather the block may still hold bytes that were not copied; they come before any new
  // block.
  if (m_private && m_current && m_consumed < m_current->length()) {
    takeCurrent(m_current, m_consumed);
    return true;
  }
  m_private = false;
  BlockRef block = takeNextBlock();
  // An empty block counts as the end. The old window stays in place, so position() still holds and
  // a short seek back still works.
  if (!block || block->length() == 0) {
    if (required) raiseMalformedData();
    return false;
  }
  takeCurrent(block, 0);
  return true;
}

void InputStream::seek(int64_t target) {
  int64_t windowStartPosition =
      m_windowEndPosition - static_cast<int64_t>(m_windowEnd - m_windowStart);
  // A window of 50 bytes ending at 300 starts at 250, so target 270 puts the cursor 20 bytes in.
  // The end itself is allowed too; the next refill() goes on from there.
  if (target >= windowStartPosition && target <= m_windowEndPosition && m_windowStart != nullptr) {
    m_cursor = m_windowStart + (target - windowStartPosition);
    return;
  }
  if (m_source != nullptr) {
    m_current.reset();
    m_lookahead.reset();
    m_private = false;
    emptyWindow();
    // Nothing is read yet; the next refill() fetches from here.
    m_fetchPosition = target < 0 ? 0 : target;
    m_windowEndPosition = m_fetchPosition;
    return;
  }
  if (target < position()) {
    m_current.reset();
    m_lookahead.reset();
    m_private = false;
    emptyWindow();
    // A stream can only start over, so positions count from 0 again and the loop below reads up to
    // the target.
    m_rewindRequested = true;
    m_windowEndPosition = 0;
  }
  // Forward over a stream: read and discard.
  while (position() < target) {
    // Data that ends before the target stops the seek there without an error.
    if (!refill(false)) return;
    size_t step = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(available()),
                                                        target - position()));
    advance(step);
  }
}

void InputStream::ensureBuffer(size_t n) {
  // Allocated first, so that a failure leaves the window as it was. The old buffer is freed only
  // after the copy, because the cursor may point into it.
  auto* fresh = static_cast<uint8_t*>(allocOrRaise(m_context, n));
  size_t have = available();
  if (have != 0) std::memcpy(fresh, m_cursor, have);
  freeBlock(m_context, m_buffer);
  m_buffer = fresh;
  m_bufferCapacity = n;
  m_windowStart = m_cursor = m_buffer;
  m_windowEnd = m_buffer + have;
}

size_t InputStream::getContiguous(const uint8_t*& out, size_t n) {
  if (!refill(false)) {
    out = m_cursor;
    return 0;
  }
  if (available() >= n) {
    out = m_cursor;
    return available();
  }
  // Gather the window's bytes and those of the following blocks.
  if (!m_private) m_consumed = m_current ? m_current->length() : 0;
  size_t have = available();
  if (m_bufferCapacity >= n) {
    // The cursor may already lie inside m_buffer, so the ranges can overlap.
    if (have != 0) std::memmove(m_buffer, m_cursor, have);
    m_windowStart = m_cursor = m_buffer;
    m_windowEnd = m_buffer + have;
  } else {
    ensureBuffer(n);
  }
  m_private = true;
  uint8_t* fill = m_buffer + have;
  while (have < n) {
    if (!m_current || m_consumed >= m_current->length()) {
      BlockRef block = takeNextBlock();
      if (!block || block->length() == 0) break;
      m_current = block;
      m_consumed = 0;
    }
    // With n = 10, 4 bytes in hand and a next block of 100, this takes 6 and leaves m_consumed at
    // 6; refill() later shows the other 94 from the block itself.
    size_t take = std::min(n - have, m_current->length() - m_consumed);
    std::memcpy(fill, m_current->data() + m_consumed, take);
    fill += take;
    have += take;
    m_consumed += take;
    m_windowEndPosition += static_cast<int64_t>(take);
  }
  m_windowEnd = m_buffer + have;
  out = m_cursor;
  return have;
}

size_t InputStream::scanUntil(const uint8_t*& out, size_t n, uint8_t classMask) {
  if (!refill(false)) {
    out = m_cursor;
    return 0;
  }
  // The first n bytes are taken without a class test, so a delimiter among them does not end the
  // run.
  size_t from = n;
  size_t want = available();
  for (;;) {
    const uint8_t* bytes;
    size_t have = getContiguous(bytes, want);
    for (size_t i = from; i < have; ++i) {
      if ((charClass[bytes[i]] & classMask) != 0) {
        out = bytes;
        return i;
      }
    }
    if (have < want) {
      out = bytes;
      return have;
    }
    from = std::max(from, have);
    // Doubling keeps the repeated gathering in proportion to the run: 40 bytes without a hit ask
    // for 96 next.
    want = have * 2 + 16;
  }
}

uint32_t InputStream::readBigEndian(int n) {
  const uint8_t* bytes;
  // The cursor has not moved yet when this raises.
  if (getContiguous(bytes, static_cast<size_t>(n)) < static_cast<size_t>(n)) raiseMalformedData();
  uint32_t value = 0;
  for (int i = 0; i < n; ++i) value = (value << 8) | bytes[i];
  advance(static_cast<size_t>(n));
  return value;
}

bool InputStream::findForward(std::string_view text, int64_t maxDistance) {
  const size_t length = text.size();
  if (length == 0) return true;
  const int64_t start = position();
  for (;;) {
    int64_t remaining = maxDistance - (position() - start);
    if (remaining < static_cast<int64_t>(length)) return false;
    const uint8_t* bytes;
    size_t have = getContiguous(bytes, std::max<size_t>(length, 4096));
    if (have < length) {
      advance(have);
      return false;
    }
    size_t lastStart = have - length;
    // The match must end within the distance: with 10 bytes remaining and a 5-byte text, starts 0
    // to 5 are tried.
    if (static_cast<int64_t>(lastStart) > remaining - static_cast<int64_t>(length)) {
      lastStart = static_cast<size_t>(remaining - static_cast<int64_t>(length));
    }
    for (size_t i = 0; i <= lastStart; ++i) {
      if (bytes[i] == static_cast<uint8_t>(text[0]) && std::memcmp(bytes + i, text.data(), length) == 0) {
        advance(i + length);
        return true;
      }
    }
    // Leaves length - 1 bytes of a full gather unread, so that a match running into the next one
    // is still found.
    advance(lastStart + 1);
  }
}

bool InputStream::findLastBackward(std::string_view text) {
  constexpr int64_t kWindow = 1024;
  const auto length = static_cast<int64_t>(text.size());
  if (length == 0 || length > kWindow) return false;
  int64_t here = position();
  int64_t start = here < kWindow + 1 ? 0 : here - kWindow;
  for (;;) {
    // This moves the cursor, so a search that fails from here on does not put it back where the
    // caller had it.
    seek(start);
    const uint8_t* bytes;
    // The bytes may run on to the end of a block far past the window:
    // only the window's own are looked at, so that the search is linear.
    const int64_t have = std::min(static_cast<int64_t>(getContiguous(bytes, static_cast<size_t>(kWindow))),
                                  std::min(kWindow, here - start));
    int64_t found = -1;
    for (int64_t i = 0; i + length <= have; ++i) {
      // Later hits overwrite earlier ones, which leaves the last match of the window.
      if (std::memcmp(bytes + i, text.data(), static_cast<size_t>(length)) == 0) found = i;
    }
    if (found >= 0) {
      seek(start + found + length);
      return true;
    }
    if (start < kWindow - length || start - (kWindow - length) < 1) return false;
    // Neighbouring windows overlap by the text's length (a 5-byte text steps back 1019), so a
    // match across their border is not cut.
    start -= kWindow - length;
  }
}

void InputStream::skipLine() {
  while (refill(false)) {
    uint8_t byte = *m_cursor;
    advance(1);
    if (byte == '\n') return;
    if (byte == '\r') {
      // The LF of a CR LF pair may open the next block, hence the refill before looking.
      if (refill(false) && *m_cursor == '\n') advance(1);
      return;
    }
  }
}

void InputStream::expect(std::string_view text) {
  for (char wanted : text) {
    // Bytes matched before a mismatch stay consumed.
    if (!refill(false) || *m_cursor != static_cast<uint8_t>(wanted)) raiseMalformedData();
    advance(1);
  }
}

void InputStream::skipWhiteSpaceBytes() {
  while (refill(false) && isWhiteSpace(*m_cursor)) advance(1);
}

void InputStream::skipWhitespaceAndComments() {
  while (refill(false)) {
    uint8_t byte = *m_cursor;
    if (isWhiteSpace(byte)) {
      advance(1);
    } else if (byte == '%') {
      while (refill(false) && (charClass[*m_cursor] & kEndOfLine) == 0) advance(1);
      // A comment may run to the end of the data, with no line end to consume.
      if (!refill(false)) return;
      byte = *m_cursor;
      advance(1);
      if (byte == '\r' && refill(false) && *m_cursor == '\n') advance(1);
    } else {
      return;
    }
  }
}

bool InputStream::readFixedRecord(int64_t offset, uint32_t (&values)[4]) {
  if (offset == 0) return false;
  if (offset < position()) raiseMalformedData();
  // A real seek: the offset may lie beyond the buffered window.
  seek(offset);
  for (uint32_t& value : values) value = readBigEndian(4);
  return true;
}

uint32_t BitReader::readBits(uint32_t count) {
  if (count > 32) raiseMalformedData();
  uint32_t value = 0;
  while (count > 0) {
    if (m_bitsLeft == 0) {
      m_in.refill(true);
      m_bitsLeft = 8;
    }
    uint32_t take = std::min(m_bitsLeft, count);
    // With 5 bits left of 0xB6 (10110110) and take = 3, the mask leaves 10110 and the shift by 2
    // gives 101.
    uint32_t bits = (*m_in.cursor() & ((1u << m_bitsLeft) - 1)) >> (m_bitsLeft - take);
    // Two shifts: a shift by 32 is undefined for a 32-bit value.
    value = ((value << (take - 1)) << 1) | bits;
    m_bitsLeft -= take;
    count -= take;
    // The cursor stays on a partly read byte until its last bit is used, so call alignToByte()
    // before reading bytes from the stream directly.
    if (m_bitsLeft == 0) m_in.advance(1);
  }
  return value;
}

void BitReader::alignToByte() {
  // With no bits left the cursor is already on an unread byte, which advancing would lose.
  if (m_bitsLeft == 0) return;
  m_in.advance(1);
  m_bitsLeft = 0;
}

}  // namespace quorrin
