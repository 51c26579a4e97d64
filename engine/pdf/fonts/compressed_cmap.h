#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "runtime/block.h"
#include "runtime/input_stream.h"

namespace quorrin::pdf::text {

// Expands a compressed predefined CMap table into CMap program text, one
// step at a time. The table is a bit stream (most significant bit first) of
// commands opened by a 2-bit code: 0 ends the data; 1 copies an 8-bit count of
// bytes; 2 prints a keyword by a 6-bit index (a space, the word, and line feeds
// after the begin/end mapping keywords); 3 opens a block of mapping entries
// whose codes and destinations are coded as deltas from the previous entry.
// Every step reads whole commands or entries: the end of the table before an
// end command raises runtime code 2 (from the bit reader).
class CompressedCMapDecoder {
 public:
  // Longest output of one step: a literal of 255 bytes, or one entry of two
  // 8-digit codes and a 31-byte destination in hex.
  static constexpr size_t kBufferSize = 263;

  explicit CompressedCMapDecoder(InputStream& in) : m_bits(in) {}

  // Runs one step into `out` (kBufferSize bytes) and answers the number of
  // bytes produced, which may be 0; done() tells the end of the data.
  size_t step(char* out);
  [[nodiscard]] bool done() const { return m_done; }

 private:
  // The state of the open mapping block, reset by each block header.
  struct Block {
    uint32_t remaining = 0;
    bool hexDestinations = false;
    bool ranges = false;
    uint32_t code = 0;
    uint32_t codeLength = 0;
    uint32_t codeDeltaBits = 0;
    uint32_t rangeBits = 0;
    uint32_t destination = 0;  // a signed value kept in wrapping arithmetic
    uint32_t destinationSize = 0;
    uint32_t destinationDeltaBits = 0;
  };

  size_t literal(char* out);
  size_t keyword(char* out);
  size_t entry(char* out);
  void changeParameters();

  BitReader m_bits;
  Block m_block;
  bool m_done = false;
};

// A block stream yielding the CMap program text of a compressed table. The
// table is static data and is not copied. Counted; raises runtime code 0 when
// memory runs out and code 2 on a damaged table.
class CompressedCMapStream final : public BlockStream {
 public:
  CompressedCMapStream(AppContext& context, const uint8_t* table, size_t size);

  // A new block holding the text of the next steps, or null once the
  // table's end command was read.
  [[nodiscard]] BlockRef nextBlock() override;
  void rewind() override;
  [[nodiscard]] bool atEnd() const override { return m_atEnd; }
  [[nodiscard]] size_t footprint() const override { return sizeof(*this); }

 private:
  InputStream m_input;  // holds the source over the table
  std::optional<CompressedCMapDecoder> m_decoder;
  bool m_atEnd = false;
};

}  // namespace quorrin::pdf::text
