#pragma once

#include <cstdint>

namespace quorrin::jp2k {

// Big-endian reads over bytes held in memory (a marker segment, a box). A
// read past the end marks the reader bad and yields 0.
class JP2KByteReader {
 public:
  JP2KByteReader(const uint8_t* data, int64_t length) : m_data(data), m_length(length) {}
  uint32_t take(int32_t n) {
    if (m_length - m_at < n) {
      m_ok = false;
      m_at = m_length;
      return 0;
    }
    uint32_t v = 0;
    for (int32_t i = 0; i < n; ++i) v = (v << 8) | m_data[m_at++];
    return v;
  }
  uint32_t u8() { return take(1); }
  uint32_t u16() { return take(2); }
  uint32_t u32() { return take(4); }
  void skip(int64_t n) { m_at = n > left() ? m_length : m_at + n; }
  [[nodiscard]] bool ok() const { return m_ok; }
  [[nodiscard]] int64_t left() const { return m_length - m_at; }
  [[nodiscard]] const uint8_t* here() const { return m_data + m_at; }

 private:
  const uint8_t* m_data;
  int64_t m_length;
  int64_t m_at = 0;
  bool m_ok = true;
};

}  // namespace quorrin::jp2k
