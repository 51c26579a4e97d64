#include "codecs/jpeg2000/jp2k_mq_decoder.h"

// Qe, NMPS, NLPS and SWITCH of the 47 states (ITU-T T.800 Table C.2).
const JP2KMQState kJP2KMQTable[47] = {
    {0x5601, 1, 1, 1},   {0x3401, 2, 6, 0},   {0x1801, 3, 9, 0},   {0x0AC1, 4, 12, 0},
    {0x0521, 5, 29, 0},  {0x0221, 38, 33, 0}, {0x5601, 7, 6, 1},   {0x5401, 8, 14, 0},
    {0x4801, 9, 14, 0},  {0x3801, 10, 14, 0}, {0x3001, 11, 17, 0}, {0x2401, 12, 18, 0},
    {0x1C01, 13, 20, 0}, {0x1601, 29, 21, 0}, {0x5601, 15, 14, 1}, {0x5401, 16, 14, 0},
    {0x5101, 17, 15, 0}, {0x4801, 18, 16, 0}, {0x3801, 19, 17, 0}, {0x3401, 20, 18, 0},
    {0x3001, 21, 19, 0}, {0x2801, 22, 19, 0}, {0x2401, 23, 20, 0}, {0x2201, 24, 21, 0},
    {0x1C01, 25, 22, 0}, {0x1801, 26, 23, 0}, {0x1601, 27, 24, 0}, {0x1401, 28, 25, 0},
    {0x1201, 29, 26, 0}, {0x1101, 30, 27, 0}, {0x0AC1, 31, 28, 0}, {0x09C1, 32, 29, 0},
    {0x08A1, 33, 30, 0}, {0x0521, 34, 31, 0}, {0x0441, 35, 32, 0}, {0x02A1, 36, 33, 0},
    {0x0221, 37, 34, 0}, {0x0141, 38, 35, 0}, {0x0111, 39, 36, 0}, {0x0085, 40, 37, 0},
    {0x0049, 41, 38, 0}, {0x0025, 42, 39, 0}, {0x0015, 43, 40, 0}, {0x0009, 44, 41, 0},
    {0x0005, 45, 42, 0}, {0x0001, 45, 43, 0}, {0x5601, 46, 46, 0},
};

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
  JP2KSegmentReader& r = *m_reader;
  if (r.current >= r.end) {
    m_c += 0xFF00;
    m_ct = 8;
    return;
  }
  const uint8_t d = *r.current++;
  if (m_b == 0xFF) {
    if (d > 0x8F) {
      m_c += 0xFF00;
      m_ct = 8;
    } else {
      m_c += static_cast<uint32_t>(d) << 9;
      m_ct = 7;
    }
  } else {
    m_c += static_cast<uint32_t>(d) << 8;
    m_ct = 8;
  }
  m_b = d;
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
  m_c <<= 7;
  m_a = 0x8000;
}
