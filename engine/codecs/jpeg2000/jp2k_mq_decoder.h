#pragma once

#include <cstdint>

#include "codecs/mq_states.h"

namespace quorrin::jp2k {

// The adaptive binary arithmetic decoder of ITU-T T.800 Annex C (the MQ
// coder) over a byte window of one code-block's codeword segments, and the
// raw bit reader of bypass segments. Past the end of a window both produce
// 1-bits; nothing here fails.

// Context labels of code-block decoding.
enum JP2KContextLabel : int32_t {
  kJP2KSignLabel = 9,         // first sign-coding label
  kJP2KRefineLabel = 14,      // first magnitude-refinement label
  kJP2KRunLengthLabel = 17,
  kJP2KUniformLabel = 18,
  kJP2KContextCount = 19,
};


// A byte window over the codeword segments of one code-block.
struct JP2KSegmentReader {
  const uint8_t* current = nullptr;
  const uint8_t* end = nullptr;
  uint8_t lastByte = 0;   // the byte before the window, then the last raw byte
  uint8_t rawBitPos = 8;  // 8: the current raw byte is used up

  // Points the reader at [start, start + length); the byte before `start`
  // must be readable (the caller keeps a 0 in front of the first segment).
  void setWindow(const uint8_t* start, int32_t length) {
    current = start;
    end = start + length;
    lastByte = start[-1];
    rawBitPos = 8;
  }

  // One raw (bypass) bit; a 0xFF byte is followed by a stuffed 0 bit.
  int32_t readRawBit() {
    if (rawBitPos == 8) {
      if (current >= end) return 1;
      rawBitPos = lastByte == 0xFF ? 1 : 0;
      lastByte = *current++;
    }
    return (lastByte >> (7 - rawBitPos++)) & 1;
  }
};

class JP2KMQDecoder {
 public:
  // All contexts to state 0, MPS 0, except zero-coding label 0 (state 4) and
  // the run-length label (state 3). The uniform label keeps state 46.
  void resetContexts();
  // INITDEC over the reader's current window.
  void init(JP2KSegmentReader* reader);

  // One decision with context `label`.
  int32_t decode(int32_t label) {
    uint8_t& state = m_state[label];
    return quorrin::mq::decodeDecision<quorrin::mq::MQDecisionForm::kMasks>(
        quorrin::mq::kMQStates[state], state, m_mps[label], m_a, m_c, m_ct, [this] { byteIn(); });
  }

  // The decoder's registers and input position, for a loop that holds them
  // in locals (the compiler then keeps them out of memory, where every
  // byte store of the loop could alias them). take() hands them out and
  // give() puts them back; between the two only decode(registers, ...)
  // may be used.
  struct Registers {
    uint32_t c;
    uint32_t a;
    int32_t ct;
    uint8_t b;
    const uint8_t* current;
    const uint8_t* end;
  };
  [[nodiscard]] Registers take() const {
    return {m_c, m_a, m_ct, m_b, m_reader->current, m_reader->end};
  }
  void give(const Registers& r) {
    m_c = r.c;
    m_a = r.a;
    m_ct = r.ct;
    m_b = r.b;
    m_reader->current = r.current;
  }
  int32_t decode(Registers& r, int32_t label) {
    uint8_t& state = m_state[label];
    return quorrin::mq::decodeDecision<quorrin::mq::MQDecisionForm::kMasks>(
        quorrin::mq::kMQStates[state], state, m_mps[label], r.a, r.c, r.ct, [&r] { byteIn(r); });
  }

  [[nodiscard]] uint32_t c() const { return m_c; }
  [[nodiscard]] uint32_t a() const { return m_a; }
  [[nodiscard]] int32_t ct() const { return m_ct; }
  [[nodiscard]] uint8_t stateOf(int32_t label) const { return m_state[label]; }
  [[nodiscard]] uint8_t mpsOf(int32_t label) const { return m_mps[label]; }
  // Sets one context (tests and custom context sets).
  void setContext(int32_t label, uint8_t state, uint8_t mps) {
    m_state[label] = state;
    m_mps[label] = mps;
  }

 private:
  void byteIn();
  static void byteIn(Registers& r) {
    if (r.current >= r.end) {
      r.c += 0xFF00;
      r.ct = 8;
      return;
    }
    const uint8_t d = *r.current++;
    if (r.b == 0xFF) {
      if (d > 0x8F) {
        r.c += 0xFF00;
        r.ct = 8;
      } else {
        r.c += static_cast<uint32_t>(d) << 9;
        r.ct = 7;
      }
    } else {
      r.c += static_cast<uint32_t>(d) << 8;
      r.ct = 8;
    }
    r.b = d;
  }

  JP2KSegmentReader* m_reader = nullptr;
  uint32_t m_c = 0;
  uint32_t m_a = 0;
  int32_t m_ct = 0;
  uint8_t m_b = 0;
  uint8_t m_state[kJP2KContextCount] = {};
  uint8_t m_mps[kJP2KContextCount] = {};
};

}  // namespace quorrin::jp2k
