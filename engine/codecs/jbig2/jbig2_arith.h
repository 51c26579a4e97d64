#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "codecs/jbig2/jbig2_internal.h"
#include "codecs/mq_states.h"
#include "codecs/jbig2/jbig2_memory.h"

namespace quorrin::jbig2 {

// Adaptive contexts of the arithmetic decoder: a probability state (0-46) and
// an MPS value per context, all zero at creation.
class JBIG2ContextTable {
 public:
  JBIG2ContextTable() = default;
  explicit JBIG2ContextTable(size_t count) : m_state(count), m_mps(count) {}
  [[nodiscard]] size_t size() const { return m_state.size(); }
  [[nodiscard]] uint8_t* states() { return m_state.data(); }
  [[nodiscard]] uint8_t* mps() { return m_mps.data(); }
  // Copies the states and MPS values of `other` (of the same size).
  void copyFrom(const JBIG2ContextTable& other);

 private:
  JBIG2Array<uint8_t> m_state;
  JBIG2Array<uint8_t> m_mps;
};

// The MQ arithmetic decoder over the rest of a segment's data. At the end of
// the data it reads 0xFF00 forever, as the coder's marker convention implies.
class JBIG2MQDecoder {
 public:
  class Run;

  // Starts decoding at the reader's position. An empty range raises the data
  // error {"quorrin_runtime", 1}.
  // A decode that takes in more bytes past the end than a flushed segment
  // needs (16) raises the data error.
  void init(JBIG2ByteReader& reader);
  // One decision in context `context` of `table`. A state above 46 raises
  // {"quorrin_runtime", 2}.
  int decodeBit(JBIG2ContextTable& table, uint32_t context) {
    return decodeBit(table.states() + context, table.mps() + context);
  }
  inline int decodeBit(uint8_t* state, uint8_t* mps);
  // The position just past the bytes the decoder has taken in.
  [[nodiscard]] const uint8_t* position() const { return m_position; }

 private:
  // The code register after BYTEIN on `c`, and the bits it then holds.
  struct Refill {
    uint32_t c;
    int ct;
  };
  [[nodiscard]] Refill byteIn(uint32_t c);
  [[nodiscard]] uint8_t byteAt(const uint8_t* p) const { return p < m_end ? *p : 0xFF; }

  uint32_t m_a = 0;
  uint32_t m_c = 0;
  int m_ct = 0;
  const uint8_t* m_position = nullptr;
  const uint8_t* m_end = nullptr;
  uint32_t m_pastEnd = 0;
};

// A run of decisions of one decoder, such as a row of a region, with the
// decoder's registers held in the run's own locals: the byte stores of the
// context updates, which may alias anything, then cannot make the compiler
// reload and store the registers around every decision. The registers go
// back to the decoder when the run ends; decode nothing through the
// decoder itself while a run of it is open.
class JBIG2MQDecoder::Run {
 public:
  explicit Run(JBIG2MQDecoder& decoder) : m_decoder(decoder), m_a(decoder.m_a), m_c(decoder.m_c), m_ct(decoder.m_ct) {}
  ~Run() {
    m_decoder.m_a = m_a;
    m_decoder.m_c = m_c;
    m_decoder.m_ct = m_ct;
  }
  Run(const Run&) = delete;
  Run& operator=(const Run&) = delete;

  // One decision under the context (`state`, `mps`); a state above 46
  // raises {"quorrin_runtime", 2}.
  int decodeBit(uint8_t* state, uint8_t* mps) {
    if (*state >= mq::kMQStateCount) JBIG2RaiseTableError();
    return mq::decodeDecision<mq::MQDecisionForm::kBranches>(mq::kMQStates[*state], *state, *mps, m_a, m_c, m_ct,
                                                             [this] {
                                                               const Refill refill = m_decoder.byteIn(m_c);
                                                               m_c = refill.c;
                                                               m_ct = refill.ct;
                                                             });
  }

 private:
  JBIG2MQDecoder& m_decoder;
  uint32_t m_a;
  uint32_t m_c;
  int m_ct;
};

int JBIG2MQDecoder::decodeBit(uint8_t* state, uint8_t* mps) { return Run(*this).decodeBit(state, mps); }

// The integer decoding procedures of symbol dictionaries and text regions.
enum JBIG2IntegerProcedure : int {
  kIADH, kIADW, kIAEX, kIAAI, kIADT, kIAFS, kIADS, kIAIT, kIARI, kIARDW, kIARDH, kIARDX, kIARDY,
  kIntegerProcedureCount
};

// One context table of 512 entries per integer procedure and one of
// 2^SBSYMCODELEN entries for symbol IDs.
class JBIG2IntegerContexts {
 public:
  // Fails with 13 when codeLength is 32 or more, 3 above 30.
  void create(uint32_t symbolCodeLength);
  // The value of `procedure`; sets `oob` for the out-of-band value.
  int32_t decodeInteger(JBIG2MQDecoder& decoder, int procedure, bool& oob);
  // A symbol ID of SBSYMCODELEN bits.
  uint32_t decodeSymbolId(JBIG2MQDecoder& decoder);

 private:
  std::array<JBIG2ContextTable, kIntegerProcedureCount> m_tables;
  JBIG2ContextTable m_symbolIds;
  uint32_t m_codeLength = 0;
};

}  // namespace quorrin::jbig2
