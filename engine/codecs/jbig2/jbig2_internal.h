#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>

#include "codecs/jbig2/jbig2_status.h"

namespace quorrin::jbig2 {

// A fault of the format, thrown by fail() wherever it is found; the
// decoder's entry points turn it into the status they return (see
// jbig2_decoder.h).
struct JBIG2Failure {
  int status;
};

[[noreturn]] void fail(int status);
// Reading past the end of a segment's data or of the stream: raises
// {"quorrin_runtime", 1}.
[[noreturn]] void JBIG2RaiseDataError();
// An index outside an internal table or bitmap: raises {"quorrin_runtime", 2}.
[[noreturn]] void JBIG2RaiseTableError();

// Runs `body` and turns a JBIG2Failure into its status; 0 when it returns.
template <typename Body>
int statusOf(Body&& body) {
  try {
    body();
    return kStatusOk;
  } catch (const JBIG2Failure& failure) {
    return failure.status;
  }
}

// Big-endian reader over one byte range, shared by every segment parser. Every
// read is checked against the end of the range.
class JBIG2ByteReader {
 public:
  JBIG2ByteReader() = default;
  JBIG2ByteReader(const uint8_t* data, size_t length) { init(data, length); }

  void init(const uint8_t* data, size_t length) {
    m_position = data;
    m_end = data + length;
    m_bitPosition = 8;
    m_byte = 0;
  }

  [[nodiscard]] uint8_t readByte() {
    if (m_position == m_end) JBIG2RaiseDataError();
    m_byte = *m_position++;
    m_bitPosition = 8;
    return m_byte;
  }
  // The byte n places ahead, without moving.
  [[nodiscard]] uint8_t peekByte(size_t n) const {
    if (remaining() <= n) JBIG2RaiseDataError();
    return m_position[n];
  }
  // An unsigned big-endian integer of n bytes; n = 0 gives 0, n above 4 gives
  // 10 without reading.
  [[nodiscard]] uint32_t readInt(int n);
  [[nodiscard]] int32_t readSigned32() { return static_cast<int32_t>(readInt(4)); }
  // n bits (at most 32), most significant first, continuing inside the byte
  // read last.
  [[nodiscard]] uint32_t readBits(int n);
  [[nodiscard]] int readBit() {
    if (m_bitPosition == 8) {
      if (m_position == m_end) JBIG2RaiseDataError();
      m_byte = *m_position++;
      m_bitPosition = 0;
    }
    return (m_byte >> (7 - m_bitPosition++)) & 1;
  }
  // Drops the rest of a partly read byte: the next bit read starts a new byte.
  void alignToByte() { m_bitPosition = 8; }

  void skip(size_t n) {
    if (remaining() < n) JBIG2RaiseDataError();
    m_position += n;
    m_bitPosition = 8;
  }
  void setPosition(const uint8_t* position) {
    m_position = position;
    m_bitPosition = 8;
  }
  [[nodiscard]] const uint8_t* position() const { return m_position; }
  [[nodiscard]] const uint8_t* end() const { return m_end; }
  [[nodiscard]] size_t remaining() const { return static_cast<size_t>(m_end - m_position); }
  [[nodiscard]] bool atEnd() const { return m_position == m_end; }

 private:
  const uint8_t* m_position = nullptr;
  const uint8_t* m_end = nullptr;
  uint8_t m_byte = 0;
  int m_bitPosition = 8;
};

// Reads the first count adaptive template pixels of a region or dictionary
// header into atX and atY: each a signed x byte, then a signed y byte.
// The count comes from the template (never from the file) and fits the
// arrays; debug builds check that.
template <typename T, size_t N>
void readAdaptivePixels(JBIG2ByteReader& reader, int count, T (&atX)[N], T (&atY)[N]) {
  assert(count >= 0 && static_cast<size_t>(count) <= N);
  for (int i = 0; i < count; ++i) {
    atX[i] = static_cast<int8_t>(reader.readByte());
    atY[i] = static_cast<int8_t>(reader.readByte());
  }
}

}  // namespace quorrin::jbig2
