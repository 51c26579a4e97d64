/*
 * Rounds signed 26.6 distances under a selectable state. Both rounding methods fold d to a
 * magnitude plus compensation, snap that to a grid or to a period with phase and threshold, then
 * let signRule restore the sign. The two super setters fill the fields that later super rounding
 * reads, so they must run first.
 */
#include "fonts/truetype_rounding.h"

#include "fontdata/truetype_arithmetic.h"
#include "fonts/truetype_math.h"

namespace quorrin::truetype {
namespace {

// The threshold of a super-round value: bits 3..0, 0 meaning period - 1.
int32_t thresholdOf(int32_t n, int32_t period) {
  int32_t bits = n & 15;
  // Eighths of the period, with +4 rounding to nearest: bits 8 and period 64 give 260 >> 3 = 32.
  return bits == 0 ? period - 1 : (period * (bits - 4) + 4) >> 3;
}

}  // namespace

namespace {

// The sign rule: a result whose sign differs from a non-zero d's becomes
// the fallback (negated for negative d).
int32_t signRule(int32_t d, int32_t r, int32_t fallback) {
  const bool negative = d < 0;
  // Negating through unsigned makes INT32_MIN wrap instead of overflowing.
  if (negative) r = static_cast<int32_t>(0u - static_cast<uint32_t>(r));
  if (d != 0 && (r < 0) != negative) r = negative ? -fallback : fallback;
  if (d == 0 && r < 0) r = 0;
  return r;
}

using fontdata::truetype::wrapAdd;
using fontdata::truetype::wrapSub;

// The rounding input of d with compensation c: d + c, or c - d for d < 0.
int32_t input(int32_t d, int32_t c) { return d < 0 ? wrapSub(c, d) : wrapAdd(d, c); }

// The grid states (every state but the two super states) on a grid of
// `unit` (64: pixels in 26.6; 4: the fine grid); false for a super state.
bool roundOnGrid(RoundState state, int32_t x, int32_t unit, int32_t* r, int32_t* fallback) {
  const int32_t half = unit / 2;
  switch (state) {
    case RoundState::kGrid: *r = wrapAdd(x, half) & -unit; return true;
    // Floors first, then adds half: 70 becomes 64 + 32 = 96.
    case RoundState::kHalfGrid:
      *r = wrapAdd(x & -unit, half);
      *fallback = half;
      return true;
    case RoundState::kDoubleGrid: *r = wrapAdd(x, unit / 4) & -half; return true;
    case RoundState::kDownToGrid: *r = x & -unit; return true;
    case RoundState::kUpToGrid: *r = wrapAdd(x, unit - 1) & -unit; return true;
    case RoundState::kOff: *r = x; return true;
    default: return false;
  }
}

}  // namespace

int32_t Rounding::roundFine(int32_t d, int32_t c) const {
  const int32_t x = input(d, c);
  int32_t r = 0;
  int32_t fallback = 0;
  if (!roundOnGrid(state, x, 4, &r, &fallback)) {
    if (state == RoundState::kSuper) {
      // The 64-bit product cannot overflow, and the mask is widened with its sign so the high bits
      // survive.
      r = clamp32((phase + ((int64_t{x} * 16 + threshold - phase) & int64_t{periodMask})) / 16);
    } else {
      // Works on a copy because this method is const; compensation is 0 since x already contains
      // it.
      Rounding whole = *this;
      whole.state = RoundState::kSuper45;
      r = whole.round(clamp32(int64_t{x} * 16), 0) / 16;
    }
    fallback = phase / 16;
  }
  return signRule(d, r, fallback);
}

int32_t Rounding::round(int32_t d, int32_t c) const {
  const int32_t x = input(d, c);
  int32_t r = 0;
  int32_t fallback = 0;
  if (!roundOnGrid(state, x, 64, &r, &fallback)) {
    if (state == RoundState::kSuper) {
      // With period 64, phase 16 and threshold 32, x = 90 gives 106, masked to 64, then 80.
      r = wrapAdd(wrapAdd(x, threshold - phase) & periodMask, phase);
    } else {
      auto y = static_cast<int16_t>(wrapAdd(x, threshold - phase));
      auto q = static_cast<int16_t>(period45 == 0 ? 0 : (int32_t{y} * 16384) / period45);
      // Drops the fraction of the 26.6 quotient, leaving whole periods: y = 100 with period45
      // 11591 gives 141, then 128, two periods.
      q = static_cast<int16_t>(q & ~63);
      r = wrapAdd(mul2Dot14(q, period45), phase);
    }
    fallback = phase;
  }
  return signRule(d, r, fallback);
}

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
  // Rounding multiplies by this 2.14 fraction; the integer period only feeds the threshold.
  period45 = kFractions[p];
  period = kPeriods[p];
  phase = kPhases[p][(n >> 4) & 3];
  threshold = thresholdOf(n, period);
  state = RoundState::kSuper45;
}

int32_t deltaStep(int32_t argument, int32_t deltaShift) {
  const int32_t s = argument & 15;
  // Shifting by a negative count or by 32 or more is undefined, hence the clamp.
  const int32_t shift = deltaShift < 0 ? 0 : deltaShift > 31 ? 31 : deltaShift;
  // Zero is never a step: 0..7 map to -8..-1 and 8..15 to 1..8. Argument 9 with shift 3 gives 128
  // >> 3 = 16, a quarter pixel.
  return ((s >= 8 ? s - 7 : s - 8) * 64) >> shift;
}

}  // namespace quorrin::truetype
