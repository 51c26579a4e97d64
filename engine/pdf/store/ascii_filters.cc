/*
 * Decodes hexadecimal, base-85 and run-length data as streams that sit on top of another block
 * stream. decode writes at most capacity bytes and returns how many; it may have to stop in the
 * middle of a group or run, so unfinished digits and counts stay in members for the next call, and
 * resetState drops them. The create functions wrap the given chain in one filter and ignore their
 * other arguments.
 */
#include <algorithm>
#include <cstring>

#include "runtime/char_class.h"
#include "pdf/store/decode_stream.h"
#include "runtime/error_record.h"

namespace quorrin::pdf::filters {

namespace {

// Hexadecimal pairs up to ">" or any byte that is neither a digit nor white
// space; a lone last digit is its byte's high nibble.
class ASCIIHexDecodeStream final : public DecodeStream {
 public:
  using DecodeStream::DecodeStream;

 protected:
  size_t decode(uint8_t* out, size_t capacity) override {
    size_t written = 0;
    while (written < capacity) {
      if (inputLeft() == 0 && !fetchInput()) {
        finish(out, written);
        break;
      }
      uint8_t byte = *m_input++;
      int digit = hexValue(byte);
      if (digit < 0) {
        if (isWhiteSpace(byte)) continue;
        finish(out, written);
        break;
      }
      // Digits pair up across calls and input blocks: "4" waits in m_high until "1" makes 4 * 16 +
      // 1 = 65.
      if (m_high < 0) {
        m_high = digit;
      } else {
        out[written++] = static_cast<uint8_t>(m_high * 16 + digit);
        m_high = -1;
      }
    }
    return written;
  }
  void resetState() override { m_high = -1; }
  [[nodiscard]] size_t ownCost() const override { return 92; }

 private:
  // Both calls come while written < capacity, so there is room for one more byte. Fetched input
  // after the end is dropped; a lone 7 comes out as 0x70.
  void finish(uint8_t* out, size_t& written) {
    setEnd();
    m_input = m_inputEnd;
    if (m_high >= 0) out[written++] = static_cast<uint8_t>(m_high * 16);
    m_high = -1;
  }

  int m_high = -1;
};

// Base-85 groups of five digits, "z" for four zero bytes, ended by "~" or
// any other byte. Groups may span upstream blocks.
class ASCII85DecodeStream final : public DecodeStream {
 public:
  using DecodeStream::DecodeStream;

 protected:
  size_t decode(uint8_t* out, size_t capacity) override {
    size_t written = 0;
    // writeGroup stores four bytes even for a short last group, so a call needs room for four and
    // returns 0 with less.
    while (capacity - written >= 4 && !m_end) {
      if (inputLeft() == 0 && !fetchInput()) break;  // pending digits are dropped
      uint8_t byte = *m_input++;
      if (byte >= '!' && byte <= 'u') {
        m_digits[m_count++] = static_cast<uint8_t>(byte - '!');
        if (m_count == 5) {
          writeGroup(out + written, 5);
          written += 4;
          m_count = 0;
        }
      } else if (byte == 'z') {
        // "z" stands for a whole group and so cannot appear inside one.
        if (m_count != 0) raiseMalformedData();
        std::memset(out + written, 0, 4);
        written += 4;
      } else if ((byte >= 0x08 && byte <= 0x0d) || byte == ' ') {
        continue;
      } else {
        // The end mark (or any other byte) ends the data.
        if (m_count >= 2) {
          // A short group of n digits yields n - 1 bytes, so a single leftover digit yields none.
          writeGroup(out + written, m_count);
          written += static_cast<size_t>(m_count - 1);
        }
        m_count = 0;
        m_input = m_inputEnd;
        setEnd();
      }
    }
    return written;
  }
  void resetState() override { m_count = 0; }
  [[nodiscard]] size_t ownCost() const override { return 104; }

 private:
  // Writes the value of `n` digits, padded as the format asks, as four bytes.
  void writeGroup(uint8_t* out, int n) {
    uint64_t value = 0;
    // Missing digits count as 84, the highest. For "/c" the digits 14 and 66 give 771955124, whose
    // top byte is 46, the one byte decode counts.
    for (int i = 0; i < 5; ++i) value = value * 85 + (i < n ? m_digits[i] : 84);
    // Five digits reach 85^5 - 1 = 4437053124, more than 32 bits hold, hence the 64-bit value.
    if (value > 0xffffffffu) raiseMalformedData();
    for (int i = 3; i >= 0; --i) {
      out[i] = static_cast<uint8_t>(value & 0xff);
      value >>= 8;
    }
  }

  uint8_t m_digits[5] = {0, 0, 0, 0, 0};
  int m_count = 0;
};

// Runs of literal bytes and repeated bytes; 128 ends the data.
class RunLengthDecodeStream final : public DecodeStream {
 public:
  using DecodeStream::DecodeStream;

 protected:
  size_t decode(uint8_t* out, size_t capacity) override {
    size_t written = 0;
    while (written < capacity && !m_end) {
      // A run under way is finished before another length byte is read, since the input block or
      // the output may have ended inside it.
      if (m_literal > 0) {
        if (inputLeft() == 0 && !fetchInput()) break;
        size_t take = std::min({static_cast<size_t>(m_literal), inputLeft(), capacity - written});
        std::memcpy(out + written, m_input, take);
        m_input += take;
        written += take;
        m_literal -= static_cast<int>(take);
        continue;
      }
      if (m_repeat > 0) {
        size_t take = std::min(static_cast<size_t>(m_repeat), capacity - written);
        std::memset(out + written, m_repeatByte, take);
        written += take;
        m_repeat -= static_cast<int>(take);
        continue;
      }
      if (inputLeft() == 0 && !fetchInput()) break;
      uint8_t length = *m_input++;
      if (length == 128) {
        setEnd();
      } else if (length < 128) {
        // Length 0 means 1 literal byte and 127 means 128.
        m_literal = length + 1;
      } else {
        if (inputLeft() == 0 && !fetchInput()) break;
        m_repeatByte = *m_input++;
        // Set after the repeated byte has been read, so input ending in between leaves no run
        // pending. Length 255 gives 2 copies and 129 gives 128.
        m_repeat = 257 - length;
      }
    }
    return written;
  }
  void resetState() override {
    m_literal = 0;
    m_repeat = 0;
  }

 private:
  int m_literal = 0;
  int m_repeat = 0;
  uint8_t m_repeatByte = 0;
};

template <typename Filter>
void replaceChain(RCPtr<BlockStream>& chain) {
  AppContext& context = chain->context();
  // The filter is built on the old chain before the assignment, so if building it raises, chain is
  // unchanged.
  chain = RCPtr<BlockStream>::adopt(context, constructInBlock<Filter>(context, *chain));
}

}  // namespace

void createASCIIHexDecode(RCPtr<BlockStream>& chain, const store::Object&, bool) {
  replaceChain<ASCIIHexDecodeStream>(chain);
}

void createASCII85Decode(RCPtr<BlockStream>& chain, const store::Object&, bool) {
  replaceChain<ASCII85DecodeStream>(chain);
}

void createRunLengthDecode(RCPtr<BlockStream>& chain, const store::Object&, bool) {
  replaceChain<RunLengthDecodeStream>(chain);
}

}  // namespace quorrin::pdf::filters
