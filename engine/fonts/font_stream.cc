#include "fonts/font_stream.h"

#include <algorithm>
#include <cstring>

#include "runtime/error_record.h"
#include "runtime/transient_heap.h"

namespace quorrin::fonts {

void FontStream::seek(int64_t position) {
  forgetSpan();
  if (position < 0) raiseMalformedData();
  m_in.seek(position);
}

const uint8_t* FontStream::viewFromStream(int64_t offset, size_t length) {
  if (offset < 0) raiseMalformedData();
  // Bytes inside one block of the source are viewed in the block itself,
  // without the stream's steps (seek, refill, look-ahead); the stream joins
  // the blocks of a view across them.
  if (BlockRef block = m_source.getBlockAt(offset); block && block->length() >= length) {
    m_block = block;
    m_span = block->data();
    m_spanStart = offset;
    m_spanEnd = offset + static_cast<int64_t>(block->length());
    return m_span;
  }
  seek(offset);
  const uint8_t* bytes = nullptr;
  const size_t contiguous = m_in.getContiguous(bytes, length);
  if (contiguous < length) raiseMalformedData();
  m_span = bytes;
  m_spanStart = offset;
  m_spanEnd = offset + static_cast<int64_t>(contiguous);
  return bytes;
}

void FontStream::read(uint8_t* destination, size_t n) {
  forgetSpan();
  while (n > 0) {
    m_in.refill(true);
    size_t take = std::min(n, m_in.available());
    std::memcpy(destination, m_in.cursor(), take);
    m_in.advance(take);
    destination += take;
    n -= take;
  }
}

uint8_t* FontStream::copyRange(TransientHeap& heap, int64_t offset, size_t length) {
  auto* buffer = static_cast<uint8_t*>(heap.alloc(std::max<size_t>(length, 1)));
  if (length == 0) return buffer;
  seek(offset);
  read(buffer, length);
  return buffer;
}

}  // namespace quorrin::fonts
