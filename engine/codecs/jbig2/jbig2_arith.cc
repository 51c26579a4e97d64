#include "codecs/jbig2/jbig2_arith.h"

#include <cstring>


namespace quorrin::jbig2 {

namespace {

constexpr size_t kIntegerContexts = 512;
// Past the end of its data the decoder reads 0xFF00, which decodes as MPS
// decisions: a region whose data was cut would go on decoding the fill over
// the whole region, up to 2^18 decisions per byte taken in. A coded segment
// ends with the coder's flush, which leaves at most three bytes to be read
// past the data (with or without the 0xFFAC marker), so a decoder that has
// taken in this many is reading data that is not there and the region ends.
constexpr uint32_t kMaxBytesPastEnd = 16;

}  // namespace

void JBIG2ContextTable::copyFrom(const JBIG2ContextTable& other) {
  std::memcpy(m_state.data(), other.m_state.data(), m_state.size());
  std::memcpy(m_mps.data(), other.m_mps.data(), m_mps.size());
}

void JBIG2MQDecoder::init(JBIG2ByteReader& reader) {
  if (reader.atEnd()) JBIG2RaiseDataError();
  m_position = reader.position();
  m_end = reader.end();
  m_pastEnd = 0;
  const Refill refill = byteIn(static_cast<uint32_t>(byteAt(m_position)) << 16);
  m_c = refill.c << 7;
  m_ct = refill.ct - 7;
  m_a = 0x8000;
}

JBIG2MQDecoder::Refill JBIG2MQDecoder::byteIn(uint32_t c) {
  if (m_position + 1 >= m_end && ++m_pastEnd > kMaxBytesPastEnd) JBIG2RaiseDataError();
  if (byteAt(m_position) == 0xFF) {
    if (byteAt(m_position + 1) > 0x8F) return {c + 0xFF00, 8};
    ++m_position;
    return {c + (static_cast<uint32_t>(byteAt(m_position)) << 9), 7};
  }
  ++m_position;
  return {c + (static_cast<uint32_t>(byteAt(m_position)) << 8), 8};
}

void JBIG2IntegerContexts::create(uint32_t symbolCodeLength) {
  if (symbolCodeLength >= 32) fail(kStatusBadValue);
  if (symbolCodeLength > 30) fail(kStatusNoMemory);
  for (JBIG2ContextTable& table : m_tables) table = JBIG2ContextTable(kIntegerContexts);
  m_symbolIds = JBIG2ContextTable(size_t{1} << symbolCodeLength);
  m_codeLength = symbolCodeLength;
}

int32_t JBIG2IntegerContexts::decodeInteger(JBIG2MQDecoder& decoder, int procedure, bool& oob) {
  JBIG2ContextTable& table = m_tables[procedure];
  uint32_t prev = 1;
  auto bit = [&]() {
    int d = decoder.decodeBit(table, prev);
    prev = prev < 256 ? (prev << 1) | d : (((prev << 1) | d) & 511) | 256;
    return d;
  };
  int sign = bit();
  int bits;
  uint32_t offset;
  if (!bit()) {
    bits = 2, offset = 0;
  } else if (!bit()) {
    bits = 4, offset = 4;
  } else if (!bit()) {
    bits = 6, offset = 20;
  } else if (!bit()) {
    bits = 8, offset = 84;
  } else if (!bit()) {
    bits = 12, offset = 340;
  } else {
    bits = 32, offset = 4436;
  }
  uint32_t value = 0;
  for (int i = 0; i < bits; ++i) value = (value << 1) | static_cast<uint32_t>(bit());
  value += offset;
  oob = sign && value == 0;
  if (oob) return 0;
  return static_cast<int32_t>(sign ? 0u - value : value);
}

uint32_t JBIG2IntegerContexts::decodeSymbolId(JBIG2MQDecoder& decoder) {
  uint32_t prev = 1;
  for (uint32_t i = 0; i < m_codeLength; ++i) prev = (prev << 1) | decoder.decodeBit(m_symbolIds, prev);
  return prev - (uint32_t{1} << m_codeLength);
}

}  // namespace quorrin::jbig2
