/*
 * Copies contiguous input into counted blocks, so a block stays valid after the input moves on.
 */
#include "pdf/store/inline_data_stream.h"

#include <cstring>

namespace quorrin::pdf {

InlineDataStream::InlineDataStream(InputStream& input) : BlockStream(input.context()), m_input(input) {}

BlockRef InlineDataStream::nextBlock() {
  if (m_delivered != 0) {
    // The bytes of the last block were contiguous at the cursor.
    m_input.advance(m_delivered);
    // Cleared so that a later call finding no input does not advance again.
    m_delivered = 0;
  }
  const uint8_t* bytes = nullptr;
  size_t count = m_input.getContiguous(bytes, 2);
  if (count == 0) return BlockRef();
  if (count >= 2) {
    // Skipping the first byte keeps blocks non-empty: "abEI Q" gives "ab", then "EI Q".
    const void* e = std::memchr(bytes + 1, 'E', count - 1);
    if (e != nullptr) count = static_cast<size_t>(static_cast<const uint8_t*>(e) - bytes);
  }
  BlockRef block = newCounted<BufferBlock>(context(), context(), count);
  auto* buffer = static_cast<BufferBlock*>(block.get());
  std::memcpy(buffer->buffer(), bytes, count);
  buffer->setLength(count);
  m_delivered = count;
  return block;
}

// Bytes of the block last returned are not yet passed, so they still count as available.
bool InlineDataStream::atEnd() const { return m_input.available() == 0 && !m_input.refill(false); }

}  // namespace quorrin::pdf
