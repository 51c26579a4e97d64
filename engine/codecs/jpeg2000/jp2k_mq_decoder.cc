/*
 * Sets the starting context states and loads the first bytes of a segment into the decoder's
 * registers; later bytes come through byteIn.
 */
#include "codecs/jpeg2000/jp2k_mq_decoder.h"

namespace quorrin::jp2k {

void JP2KMQDecoder::resetContexts() {
  for (int32_t i = 0; i < kJP2KContextCount; ++i) {
    m_state[i] = 0;
    m_mps[i] = 0;
  }
  m_state[0] = 4;
  m_state[kJP2KRunLengthLabel] = 3;
  m_state[kJP2KUniformLabel] = 46;
}

void JP2KMQDecoder::byteIn() {
  Registers r = take();
  byteIn(r);
  give(r);
}

void JP2KMQDecoder::init(JP2KSegmentReader* reader) {
  m_reader = reader;
  JP2KSegmentReader& r = *reader;
  if (r.current >= r.end) {
    m_b = 0xFF;
    m_c = 0xFF0000;
  } else {
    m_b = *r.current++;
    r.lastByte = m_b;
    m_c = static_cast<uint32_t>(m_b) << 16;
  }
  if (r.current >= r.end) {
    m_c += 0xFF00;
    m_ct = 1;
  } else {
    const uint8_t d = *r.current;
    // After 0xFF, a byte up to 0x8F carries a stuffed bit and supplies seven bits, hence the shift
    // by 9.
    if (m_b == 0xFF && d <= 0x8F) {
      m_c += static_cast<uint32_t>(d) << 9;
      m_ct = 0;
    } else if (m_b == 0xFF) {
      m_c += 0xFF00;
      m_ct = 1;
    } else {
      m_c += static_cast<uint32_t>(d) << 8;
      m_ct = 1;
    }
    ++r.current;
    m_b = d;
    r.lastByte = d;
  }
  // Seven bits are consumed here, so the counts above are 1 and 0 where byteIn sets 8 and 7.
  m_c <<= 7;
  m_a = 0x8000;
}

}  // namespace quorrin::jp2k
