/*
 * Fills the stem mask, clearing unused bytes so that no stale bits remain, and marks it valid and
 * new.
 */
#include "fontscaler/stem_hints.h"

#include <cstring>

namespace mtext::cts {

void HintMask::init(int32_t* status) {
  *this = HintMask();
  m_status = status;
}

bool HintMask::setBitCount(uint32_t count) {
  if (count > kMaxBits) {
    setError(m_status, kStatusHintMaskBits);
    return false;
  }
  m_bitCount = count;
  m_valid = true;
  m_new = true;
  return true;
}

void HintMask::setAll(uint32_t count) {
  if (!setBitCount(count)) return;
  std::memset(m_bytes, 0, sizeof m_bytes);
  // A count of 10 gives the bytes 0xFF and 0xC0.
  for (uint32_t i = 0; i < count; ++i) m_bytes[i / 8] = uint8_t(m_bytes[i / 8] | (0x80 >> (i % 8)));
}

void HintMask::setBytes(const uint8_t* bytes) {
  std::memset(m_bytes, 0, sizeof m_bytes);
  // Reads `byteCount()` bytes, so the bit count must be set first.
  std::memcpy(m_bytes, bytes, byteCount());
  m_valid = true;
  m_new = true;
}

}  // namespace mtext::cts
