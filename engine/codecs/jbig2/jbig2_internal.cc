/*
 * Out-of-line parts of the byte reader, with helpers that throw a JBIG2Failure or raise a runtime
 * error.
 */
#include "codecs/jbig2/jbig2_internal.h"

#include "runtime/error_record.h"

namespace quorrin::jbig2 {

void fail(int status) { throw JBIG2Failure{status}; }

void JBIG2RaiseDataError() { raiseRuntimeError(kLimitExceeded); }

void JBIG2RaiseTableError() { raiseRuntimeError(kMalformedData); }

uint32_t JBIG2ByteReader::readInt(int n) {
  if (n <= 0) return 0;
  if (n > 4) return 10;
  // Checked before the loop, so a short range raises with the cursor unmoved.
  if (remaining() < static_cast<size_t>(n)) JBIG2RaiseDataError();
  uint32_t value = 0;
  for (int i = 0; i < n; ++i) value = (value << 8) | m_position[i];
  m_position += n;
  m_byte = m_position[-1];
  // Marks m_byte as used up: a following readBit fetches a fresh byte.
  m_bitPosition = 8;
  return value;
}

uint32_t JBIG2ByteReader::readBits(int n) {
  uint32_t value = 0;
  for (int i = 0; i < n; ++i) value = (value << 1) | static_cast<uint32_t>(readBit());
  return value;
}

}  // namespace quorrin::jbig2
