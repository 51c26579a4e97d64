/*
 * Decodes LZW data from an upstream block stream as a pull filter. Each decode call first delivers
 * what the last string left over, then reads codes, extends the table and spells each code's
 * string into a pending buffer that is copied out as room allows. Table, bit buffer and pending
 * bytes persist between calls, so output may be taken in pieces of whatever size. createLZWDecode
 * puts the decoder on top of a filter chain.
 */
#include <algorithm>
#include <cstring>

#include "pdf/store/decode_stream.h"
#include "runtime/error_record.h"

namespace quorrin::pdf::filters {

namespace {

constexpr int kClear = 256;
constexpr int kEnd = 257;
constexpr int kFirstEntry = 258;
constexpr int kTableSize = 4096;  // codes of at most 12 bits

// LZW codes of 9 to 12 bits, most significant bit first. Codes beyond the
// table or input ending inside a code end the data.
class LZWDecodeStream final : public DecodeStream {
 public:
  LZWDecodeStream(BlockStream& upstream, bool earlyChange)
      : DecodeStream(upstream), m_early(earlyChange ? 1 : 0) {
    // The 256 single-byte entries are written once; clearTable only moves m_next back to 258 and
    // leaves them in place.
    for (int i = 0; i < 256; ++i) m_table[i] = Entry{0, static_cast<uint8_t>(i), static_cast<uint8_t>(i), 1};
    resetState();
  }

 protected:
  size_t decode(uint8_t* out, size_t capacity) override {
    size_t written = flushPending(out, capacity);
    while (written < capacity && !m_end) {
      int code = readCode();
      if (code < 0) {
        setEnd();
        break;
      }
      if (code == kClear) {
        clearTable();
        continue;
      }
      // A code may name an existing entry, or the one about to be made if a previous code exists
      // to build it from.
      if (code == kEnd || code > m_next || (code == m_next && m_previous < 0) || code >= kTableSize) {
        if (code == kEnd) m_input = m_inputEnd;
        setEnd();
        break;
      }
      // The first code after a clear makes no entry. Codes 65, 258 show the special case: 258 is
      // not in the table yet, becomes "A" plus its own first byte, and spells "AA". A full table
      // gets no more entries but still decodes.
      if (m_previous >= 0 && m_next < kTableSize) {
        // A code naming the entry being made ends with its own first byte.
        uint8_t first = code == m_next ? m_table[m_previous].first : m_table[code].first;
        m_table[m_next] = Entry{static_cast<uint16_t>(m_previous), first, m_table[m_previous].first,
                                static_cast<uint16_t>(m_table[m_previous].length + 1)};
        // With early change, the width becomes 10 once entry 510 is made (511 + 1 reaches 512);
        // without it, after entry 511.
        ++m_next;
        while (m_width < 12 && m_next + m_early >= (1 << m_width)) ++m_width;
      }
      m_previous = code;
      spell(code);
      written += flushPending(out + written, capacity - written);
    }
    return written;
  }
  void resetState() override {
    clearTable();
    m_bits = 0;
    m_bitCount = 0;
    m_pendingLength = 0;
    m_pendingOffset = 0;
  }
  [[nodiscard]] size_t ownCost() const override { return 15472; }

 private:
  struct Entry {
    uint16_t prefix;
    uint8_t suffix;
    uint8_t first;
    uint16_t length;
  };

  void clearTable() {
    m_next = kFirstEntry;
    m_width = 9;
    m_previous = -1;
  }
  // Old bits stay above m_bitCount and are masked off. At width 9, bytes 0x80 0x0B give 0x800B >>
  // 7 = 256, with 7 bits kept for the next code.
  int readCode() {
    while (m_bitCount < m_width) {
      if (inputLeft() == 0 && !fetchInput()) return -1;
      m_bits = (m_bits << 8) | *m_input++;
      m_bitCount += 8;
    }
    m_bitCount -= m_width;
    return static_cast<int>((m_bits >> m_bitCount) & ((1u << m_width) - 1));
  }
  // Writes the code's string into the pending buffer.
  void spell(int code) {
    int length = m_table[code].length;
    m_pendingLength = static_cast<size_t>(length);
    m_pendingOffset = 0;
    // Filled from the back, because an entry holds its last byte and the code of what precedes it.
    for (int i = length - 1; i >= 0; --i) {
      m_pending[i] = m_table[code].suffix;
      code = m_table[code].prefix;
    }
  }
  size_t flushPending(uint8_t* out, size_t capacity) {
    size_t take = std::min(capacity, m_pendingLength - m_pendingOffset);
    std::memcpy(out, m_pending + m_pendingOffset, take);
    m_pendingOffset += take;
    if (m_pendingOffset == m_pendingLength) m_pendingLength = m_pendingOffset = 0;
    return take;
  }

  int m_early;
  Entry m_table[kTableSize];
  int m_next = kFirstEntry;
  int m_width = 9;
  int m_previous = -1;
  uint32_t m_bits = 0;
  int m_bitCount = 0;
  // Entries 258 to 4095 each add at most one byte to an earlier string, so none exceeds 3839
  // bytes.
  uint8_t m_pending[kTableSize];
  size_t m_pendingLength = 0;
  size_t m_pendingOffset = 0;
};

}  // namespace

void createLZWDecode(RCPtr<BlockStream>& chain, const store::Object& parameters, bool abbreviations) {
  bool earlyChange = true;
  if (!parameters.isNull()) {
    store::Dictionary dictionary(parameters);
    store::Object early = dictionary.get("EarlyChange");
    if (!early.isNull()) {
      if (!early.is(store::ObjectType::kInteger)) raiseMalformedData();
      // Integers other than 1 turn early change off; an absent entry leaves it on.
      earlyChange = early.integerValue() == 1;
    }
  }
  AppContext& context = chain->context();
  chain = RCPtr<BlockStream>::adopt(context, constructInBlock<LZWDecodeStream>(context, *chain, earlyChange));
  // The predictor works on the decompressed bytes, so it goes on top of the decoder.
  if (!parameters.isNull()) wrapWithPredictor(chain, parameters, abbreviations);
}

}  // namespace quorrin::pdf::filters
