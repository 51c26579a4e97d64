/*
 * Hands out bytes as counted blocks, either views of memory held elsewhere or buffers of their
 * own. A source answers a position with a view of the bytes from there on, and a stream walks a
 * source by adding up block lengths. A view holds a reference on its keeper, which may be a source
 * or another block, so references can chain down to the owner of the bytes.
 */
#include "runtime/block.h"

#include <algorithm>
#include <cstring>

#include "runtime/error_record.h"

namespace quorrin {

ViewBlock::ViewBlock(AppContext& context, const uint8_t* data, size_t length,
                     CountedObject* keeper)
    : Block(data, length), m_context(context), m_keeper(keeper) {
  if (m_keeper != nullptr) m_keeper->addRef();
}

ViewBlock::~ViewBlock() {
  if (m_keeper != nullptr) m_keeper->release(m_context);
}

BufferBlock::BufferBlock(AppContext& context, size_t capacity)
    : Block(nullptr, 0), m_context(context), m_capacity(capacity) {
  // A capacity of 0 still allocates one byte, while m_capacity stays 0. The block reads as empty
  // until the producer calls setLength.
  m_buffer = static_cast<uint8_t*>(allocOrRaise(context, capacity == 0 ? 1 : capacity));
  m_data = m_buffer;
}

BufferBlock::~BufferBlock() { freeBlock(m_context, m_buffer); }

BlockRef makeViewBlock(AppContext& context, const uint8_t* data, size_t length,
                       CountedObject* keeper) {
  return BlockRef::adopt(context, constructInBlock<ViewBlock>(context, context, data, length, keeper));
}

MemoryBlockSource::~MemoryBlockSource() {
  if (m_keeper != nullptr) m_keeper->release(context());
}

BlockRef MemoryBlockSource::getBlockAt(int64_t position) {
  if (position < 0 || position >= length()) return BlockRef();
  auto offset = static_cast<size_t>(position);
  // Without a keeper the block does not hold the source either: it may outlive the source, but not
  // the caller's bytes.
  return makeViewBlock(context(), m_data + offset, m_length - offset,
                       m_keeper != nullptr ? this : nullptr);
}

OwnedMemoryBlockSource::OwnedMemoryBlockSource(AppContext& context, const uint8_t* data,
                                               size_t length)
    : BlockSource(context), m_length(length) {
  m_data = static_cast<uint8_t*>(allocOrRaise(context, length == 0 ? 1 : length));
  // Skipped for length 0, so data may then be null.
  if (length != 0) std::memcpy(m_data, data, length);
}

OwnedMemoryBlockSource::~OwnedMemoryBlockSource() { freeBlock(context(), m_data); }

BlockRef OwnedMemoryBlockSource::getBlockAt(int64_t position) {
  if (position < 0 || position >= length()) return BlockRef();
  auto offset = static_cast<size_t>(position);
  return makeViewBlock(context(), m_data + offset, m_length - offset, this);
}

// The end is cut to the source's length but never falls below start, so length() is not negative.
// For a source of 100 bytes, 20..500 becomes 20..100, and 120..500 becomes the empty 120..120.
RangeBlockSource::RangeBlockSource(BlockSource& source, int64_t start, int64_t end)
    : BlockSource(source.context()), m_source(source), m_start(start),
      m_end(std::max(start, std::min(end, source.length()))) {
  m_source.addRef();
}

RangeBlockSource::~RangeBlockSource() { m_source.release(context()); }

BlockRef RangeBlockSource::getBlockAt(int64_t position) {
  if (position < 0) return BlockRef();
  int64_t at = m_start + position;
  if (at >= m_end) return BlockRef();
  BlockRef inner = m_source.getBlockAt(at);
  if (!inner || inner->length() == 0) return BlockRef();
  // The inner block may run past this range. With the range 20..50 and position 10, a block of 70
  // bytes from 30 is cut to 20. The inner block is the keeper, as it holds whatever keeps the
  // bytes alive.
  auto length = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(inner->length()), m_end - at));
  return makeViewBlock(context(), inner->data(), length, inner.get());
}

BlockSourceStream::BlockSourceStream(BlockSource& source)
    : BlockStream(source.context()), m_source(source) {
  m_source.addRef();
}

BlockSourceStream::~BlockSourceStream() { m_source.release(context()); }

BlockRef BlockSourceStream::nextBlock() {
  BlockRef block = m_source.getBlockAt(m_position);
  // The whole block counts as read, so the next call starts right behind it; at the end the
  // position stays put.
  if (block) m_position += static_cast<int64_t>(block->length());
  return block;
}

}  // namespace quorrin
