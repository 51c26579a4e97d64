#include "pdf/fonts/truetype_rounding.h"

#include "pdf/fonts/truetype_math.h"

namespace quorrin::truetype {
namespace {

// The threshold of a super-round value: bits 3..0, 0 meaning period - 1.
int32_t thresholdOf(int32_t n, int32_t period) {
  int32_t bits = n & 15;
  return bits == 0 ? period - 1 : (period * (bits - 4) + 4) >> 3;
}

}  // namespace

int32_t Rounding::round(int32_t d, int32_t c) const {
  const bool negative = d < 0;
  const int32_t x = negative ? c - d : d + c;
  int32_t r;
  int32_t fallback = 0;
  switch (state) {
    case RoundState::kGrid: r = (x + 32) & ~63; break;
    case RoundState::kHalfGrid:
      r = (x & ~63) + 32;
      fallback = 32;
      break;
    case RoundState::kDoubleGrid: r = (x + 16) & ~31; break;
    case RoundState::kDownToGrid: r = x & ~63; break;
    case RoundState::kUpToGrid: r = (x + 63) & ~63; break;
    case RoundState::kOff: r = x; break;
    case RoundState::kSuper:
      r = ((x + threshold - phase) & periodMask) + phase;
      fallback = phase;
      break;
    case RoundState::kSuper45:
    default: {
      auto y = static_cast<int16_t>(x + threshold - phase);
      auto q = static_cast<int16_t>(period45 == 0 ? 0 : (int32_t{y} * 16384) / period45);
      q = static_cast<int16_t>(q & ~63);
      r = mul2Dot14(q, period45) + phase;
      fallback = phase;
      break;
    }
  }
  if (negative) r = -r;
  if (d != 0 && (r < 0) != negative) r = negative ? -fallback : fallback;
  if (d == 0 && r < 0) r = 0;
  return r;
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
  period45 = kFractions[p];
  period = kPeriods[p];
  phase = kPhases[p][(n >> 4) & 3];
  threshold = thresholdOf(n, period);
  state = RoundState::kSuper45;
}

int32_t deltaStep(int32_t argument, int32_t deltaShift) {
  const int32_t s = argument & 15;
  return ((s >= 8 ? s - 7 : s - 8) * 64) >> deltaShift;
}

}  // namespace quorrin::truetype
