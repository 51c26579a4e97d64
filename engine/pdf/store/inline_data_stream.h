#pragma once

#include <cstddef>

#include "runtime/block.h"
#include "runtime/input_stream.h"

namespace quorrin::pdf {

// The raw bytes of an inline image, read from the content's InputStream as a
// block stream: each block ends just before the next "E" after its first
// byte, so that no block holds an "E" except as its first byte and the image
// consumer can recognise "EI" at the start of a block. The InputStream moves
// past a block's bytes only when the next block is asked for.
class InlineDataStream final : public BlockStream {
 public:
  // Reads `input`, which must outlive the stream.
  explicit InlineDataStream(InputStream& input);

  [[nodiscard]] BlockRef nextBlock() override;
  // The content cannot be read again: nothing happens.
  void rewind() override {}
  [[nodiscard]] bool atEnd() const override;
  [[nodiscard]] size_t footprint() const override { return sizeof(*this); }

 private:
  InputStream& m_input;
  size_t m_delivered = 0;
};

}  // namespace quorrin::pdf
