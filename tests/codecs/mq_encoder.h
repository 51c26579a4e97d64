// A test-only MQ arithmetic encoder (ITU-T T.88 Annex E, the same coder as
// ITU-T T.800 Annex C): the codec tests code decisions with it and check that
// the decoders read them back.
#pragma once

#include <cstdint>
#include <vector>

#include "codecs/mq_states.h"

namespace mqtest {

class MQEncoder {
 public:
  // Starts a new codeword segment.
  void start() {
    m_out.clear();
    m_out.push_back(0);  // the byte before the segment, dropped at the end
    m_a = 0x8000;
    m_c = 0;
    m_ct = 12;
  }

  // Codes decision `d` in the context of `state` and `mps`, updating both.
  void encode(int d, uint8_t& state, uint8_t& mps) {
    const quorrin::mq::MQState& row = quorrin::mq::kMQStates[state];
    const uint32_t qe = row.qe;
    if (d == mps) {
      m_a -= qe;
      if ((m_a & 0x8000) == 0) {
        if (m_a < qe) {
          m_a = qe;
        } else {
          m_c += qe;
        }
        state = row.nmps;
        renormalise();
      } else {
        m_c += qe;
      }
    } else {
      m_a -= qe;
      if (m_a < qe) {
        m_c += qe;
      } else {
        m_a = qe;
      }
      if (row.switchMps) mps = static_cast<uint8_t>(1 - mps);
      state = row.nlps;
      renormalise();
    }
  }

  // Ends the segment and returns its bytes.
  std::vector<uint8_t> flush() {
    const uint32_t temp = m_c + m_a;
    m_c |= 0xFFFF;
    if (m_c >= temp) m_c -= 0x8000;
    m_c <<= m_ct;
    byteOut();
    m_c <<= m_ct;
    byteOut();
    if (m_out.back() == 0xFF) m_out.pop_back();
    return std::vector<uint8_t>(m_out.begin() + 1, m_out.end());
  }

 private:
  void renormalise() {
    do {
      m_a <<= 1;
      m_c <<= 1;
      if (--m_ct == 0) byteOut();
    } while ((m_a & 0x8000) == 0);
  }
  void byteOut() {
    uint8_t& b = m_out.back();
    if (b == 0xFF) {
      m_out.push_back(static_cast<uint8_t>(m_c >> 20));
      m_c &= 0xFFFFF;
      m_ct = 7;
    } else if (m_c < 0x8000000) {
      m_out.push_back(static_cast<uint8_t>(m_c >> 19));
      m_c &= 0x7FFFF;
      m_ct = 8;
    } else {
      ++b;
      if (b == 0xFF) {
        m_c &= 0x7FFFFFF;
        m_out.push_back(static_cast<uint8_t>(m_c >> 20));
        m_c &= 0xFFFFF;
        m_ct = 7;
      } else {
        m_out.push_back(static_cast<uint8_t>(m_c >> 19));
        m_c &= 0x7FFFF;
        m_ct = 8;
      }
    }
  }

  std::vector<uint8_t> m_out;
  uint32_t m_a = 0x8000;
  uint32_t m_c = 0;
  int m_ct = 12;
};

}  // namespace mqtest
