/*
 * Rounds distances to a grid chosen by the current round state: round takes 64 units to the pixel,
 * roundFine 4. Both fold the compensation into the distance's magnitude, round that magnitude,
 * then let signRule put the sign back. The super states also read period, phase and threshold, so
 * setSuper or setSuper45 has to run first; deltaStep stands apart.
 */
#include "pdf/fonts/truetype_rounding.h"

#include "pdf/fonts/truetype_math.h"

namespace quorrin::truetype {
namespace {

// The threshold of a super-round value: bits 3..0, 0 meaning period - 1.
int32_t thresholdOf(int32_t n, int32_t period) {
  // Period 64 with bits 8 gives (64 * 4 + 4) >> 3 = 32, half a period; bits 1 to 3 give a negative
  // threshold.
  int32_t bits = n & 15;
  return bits == 0 ? period - 1 : (period * (bits - 4) + 4) >> 3;
}

}  // namespace

namespace {

// The sign rule: a result whose sign differs from a non-zero d's becomes
// the fallback (negated for negative d).
int32_t signRule(int32_t d, int32_t r, int32_t fallback) {
  // The result was computed for the magnitude, so a negative d gets its sign back here, unsigned
  // so that the least integer wraps.
  const bool negative = d < 0;
  if (negative) r = static_cast<int32_t>(0u - static_cast<uint32_t>(r));
  // Half-grid with d = 10 and c = -20 rounds -10 to -32; the sign differs from d's, so the result
  // is 32.
  if (d != 0 && (r < 0) != negative) r = negative ? -fallback : fallback;
  if (d == 0 && r < 0) r = 0;
  return r;
}

// Wrap-around arithmetic without signed overflow.
int32_t add(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

// The rounding input of d with compensation c: d + c, or c - d for d < 0.
int32_t input(int32_t d, int32_t c) {
  return d < 0 ? static_cast<int32_t>(static_cast<uint32_t>(c) - static_cast<uint32_t>(d))
               : add(d, c);
}

int32_t clampTo32(int64_t v) {
  return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : static_cast<int32_t>(v);
}

}  // namespace

int32_t Rounding::roundFine(int32_t d, int32_t c) const {
  const int32_t x = input(d, c);
  int32_t r;
  int32_t fallback = 0;
  switch (state) {
    case RoundState::kGrid: r = add(x, 2) & ~3; break;
    case RoundState::kHalfGrid:
      r = add(x & ~3, 2);
      fallback = 2;
      break;
    case RoundState::kDoubleGrid: r = add(x, 1) & ~1; break;
    case RoundState::kDownToGrid: r = x & ~3; break;
    case RoundState::kUpToGrid: r = add(x, 3) & ~3; break;
    case RoundState::kOff: r = x; break;
    case RoundState::kSuper:
      // The 64-bit sum cannot overflow before the clamp. With period 64, phase 0 and threshold 32,
      // x = 3 becomes 48 + 32 = 80, masked to 64, so 4.
      r = clampTo32((phase + ((int64_t{x} * 16 + threshold - phase) & int64_t{periodMask})) / 16);
      fallback = phase / 16;
      break;
    case RoundState::kSuper45:
    default: {
      // A copy keeps this object's state unchanged; the compensation passed on is 0 because x
      // already holds it.
      Rounding whole = *this;
      whole.state = RoundState::kSuper45;
      r = whole.round(clampTo32(int64_t{x} * 16), 0) / 16;
      fallback = phase / 16;
      break;
    }
  }
  return signRule(d, r, fallback);
}

int32_t Rounding::round(int32_t d, int32_t c) const {
  const int32_t x = input(d, c);
  int32_t r;
  int32_t fallback = 0;
  switch (state) {
    case RoundState::kGrid: r = add(x, 32) & ~63; break;
    case RoundState::kHalfGrid:
      r = add(x & ~63, 32);
      fallback = 32;
      break;
    case RoundState::kDoubleGrid: r = add(x, 16) & ~31; break;
    case RoundState::kDownToGrid: r = x & ~63; break;
    case RoundState::kUpToGrid: r = add(x, 63) & ~63; break;
    case RoundState::kOff: r = x; break;
    case RoundState::kSuper:
      r = add(add(x, threshold - phase) & periodMask, phase);
      fallback = phase;
      break;
    case RoundState::kSuper45:
    default: {
      // With y in 16 bits, y * 16384 fits 32 bits. q measures y in 64ths of a period, so clearing
      // six bits leaves whole periods.
      auto y = static_cast<int16_t>(add(x, threshold - phase));
      auto q = static_cast<int16_t>(period45 == 0 ? 0 : (int32_t{y} * 16384) / period45);
      q = static_cast<int16_t>(q & ~63);
      r = add(mul2Dot14(q, period45), phase);
      fallback = phase;
      break;
    }
  }
  return signRule(d, r, fallback);
}

// Bits 7..6 pick the period and 5..4 the phase: 0x48 gives period 64, phase 0, threshold 32, the
// same as kGrid.
void Rounding::setSuper(int32_t n) {
  static constexpr int32_t kPeriods[4] = {32, 64, 128, 999};
  static constexpr int32_t kPhases[4][4] = {
      {0, 8, 16, 24}, {0, 16, 32, 48}, {0, 32, 64, 96}, {0, 250, 500, 749}};
  const int32_t p = (n >> 6) & 3;
  period = kPeriods[p];
  periodMask = -period;
  phase = kPhases[p][(n >> 4) & 3];
  threshold = thresholdOf(n, period);
  state = RoundState::kSuper;
}

void Rounding::setSuper45(int32_t n) {
  static constexpr int32_t kFractions[4] = {5795, 11591, 23182, 999};
  static constexpr int32_t kPeriods[4] = {23, 45, 91, 4};
  static constexpr int32_t kPhases[4][4] = {
      {0, 6, 12, 17}, {0, 11, 23, 34}, {0, 23, 46, 68}, {0, 1, 2, 3}};
  const int32_t p = (n >> 6) & 3;
  // round steps by period45; period here serves just the threshold.
  period45 = kFractions[p];
  period = kPeriods[p];
  phase = kPhases[p][(n >> 4) & 3];
  threshold = thresholdOf(n, period);
  state = RoundState::kSuper45;
}

int32_t deltaStep(int32_t argument, int32_t deltaShift) {
  // Zero is skipped: 0..7 become -8..-1 and 8..15 become 1..8. Argument 9 with shift 3 gives 2 *
  // 64 >> 3 = 16.
  const int32_t s = argument & 15;
  const int32_t shift = deltaShift < 0 ? 0 : deltaShift > 31 ? 31 : deltaShift;
  return ((s >= 8 ? s - 7 : s - 8) * 64) >> shift;
}

}  // namespace quorrin::truetype
