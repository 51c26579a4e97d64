#pragma once

#include <cstdint>

// The probability estimation table of the MQ arithmetic coder, which ITU-T
// T.88 (Table E.1) and ITU-T T.800 (Table C.2) share: per state, Qe, the next
// state after an MPS, the next state after an LPS, and whether an LPS
// switches the sense of the MPS.
namespace quorrin::mq {

struct MQState {
  uint16_t qe;
  uint8_t nmps;
  uint8_t nlps;
  uint8_t switchMps;
};

inline constexpr int kMQStateCount = 47;

inline constexpr MQState kMQStates[kMQStateCount] = {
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

// How decodeDecision picks the sub-interval and the conditional exchange.
// With branches the processor runs ahead on a guess of the decision, so the
// next context, which often depends on it, need not wait: the faster form
// where decisions are mostly the MPS (JBIG2's regions). With masks nothing
// is mispredicted: the faster form where decisions are as hard to guess as
// the data (JPEG 2000's coding passes), since a mispredicted branch costs
// more than the whole decision. Both decide the same bits.
enum class MQDecisionForm { kBranches, kMasks };

// One decision of the MQ decoder (DECODE with its RENORMD) under a context
// (`state`, `mps`), on the interval register `a` and the code register `c`;
// `ct` counts the bits left in `c`, and `byteIn` (the decoder's BYTEIN)
// refills it when it reaches 0. Updates the context and answers the decided
// bit. `row` is the table row of `state`, which the caller has checked. A is
// renormalised in one shift when C holds enough bits.
template <MQDecisionForm kForm, typename Count, typename ByteIn>
inline int decodeDecision(const MQState& row, uint8_t& state, uint8_t& mps, uint32_t& a, uint32_t& c, Count& ct,
                          ByteIn byteIn) {
  const uint32_t qe = row.qe;
  a -= qe;
  int decision;
  if constexpr (kForm == MQDecisionForm::kBranches) {
    if ((c >> 16) < qe) {
      // The lower sub-interval: the LPS unless the conditional exchange swaps.
      if (a < qe) {
        decision = mps;
        state = row.nmps;
      } else {
        decision = 1 - mps;
        if (row.switchMps) mps = static_cast<uint8_t>(1 - mps);
        state = row.nlps;
      }
      a = qe;
    } else {
      c -= qe << 16;
      if ((a & 0x8000) != 0) return mps;
      if (a < qe) {
        decision = 1 - mps;
        if (row.switchMps) mps = static_cast<uint8_t>(1 - mps);
        state = row.nlps;
      } else {
        decision = mps;
        state = row.nmps;
      }
    }
  } else {
    // Both registers' values are below 2^16 here, so a difference's sign
    // bit is their comparison.
    const uint32_t lower = ((c >> 16) - qe) >> 31;
    const uint32_t lps = lower ^ ((a - qe) >> 31);
    const uint32_t lowerMask = 0 - lower;
    c -= (qe << 16) & ~lowerMask;
    a = (qe & lowerMask) | (a & ~lowerMask);
    decision = mps ^ static_cast<int>(lps);
    // A at or above 0x8000 (only after the MPS's upper sub-interval) needs
    // no renormalisation and leaves the context as it was.
    const uint32_t renormMask = 0 - (((a >> 15) & 1) ^ 1);
    const uint32_t next = row.nmps ^ ((row.nmps ^ row.nlps) & (0 - lps));
    state = static_cast<uint8_t>(state ^ ((state ^ next) & renormMask));
    mps = static_cast<uint8_t>(mps ^ (lps & row.switchMps));
  }
  const int shift = __builtin_clz(a) - 16;
  if (ct >= shift) {
    a <<= shift;
    c <<= shift;
    ct -= shift;
    return decision;
  }
  do {
    if (ct == 0) byteIn();
    a <<= 1;
    c <<= 1;
    --ct;
  } while ((a & 0x8000) == 0);
  return decision;
}

}  // namespace quorrin::mq
