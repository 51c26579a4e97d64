// Round states, the instructions that select them and the instructions that
// round a stack value. Along a fine direction of a sub-pixel glyph run the
// grid is 16 times finer (granularity G = 16).

#include "fontscaler/fixed_point.h"
#include "fontscaler/truetype_interpreter_internal.h"

namespace mtext::cts {

namespace {

// The frame every round state shares: works on the magnitude plus the
// compensation, restores the sign, and replaces a result whose sign flipped
// by `flipValue` with the sign of `value`.
template <typename Rounder>
int32_t roundFrame(int32_t value, int32_t compensation, int32_t flipValue, Rounder rounder) {
  int64_t r;
  if (value >= 0) {
    r = rounder(int64_t(value) + compensation);
  } else {
    r = -rounder(int64_t(compensation) - value);
  }
  if ((value > 0 && r < 0) || (value < 0 && r > 0)) r = value > 0 ? flipValue : -int64_t(flipValue);
  return tt::wrap(r);
}

}  // namespace

int32_t roundToGrid(const ExecutionContext* c, int32_t value, int32_t compensation) {
  if (tt::granularity(c) == 16) return roundFrame(value, compensation, 0, [](int64_t x) { return (x + 2) & -4; });
  return roundFrame(value, compensation, 0, [](int64_t x) { return (x + 32) & -64; });
}

int32_t roundToHalfGrid(const ExecutionContext* c, int32_t value, int32_t compensation) {
  if (tt::granularity(c) == 16) return roundFrame(value, compensation, 2, [](int64_t x) { return (x & -4) + 2; });
  return roundFrame(value, compensation, 32, [](int64_t x) { return (x & -64) + 32; });
}

int32_t roundToDoubleGrid(const ExecutionContext* c, int32_t value, int32_t compensation) {
  if (tt::granularity(c) == 16) return roundFrame(value, compensation, 0, [](int64_t x) { return (x + 1) & -2; });
  return roundFrame(value, compensation, 0, [](int64_t x) { return (x + 16) & -32; });
}

int32_t roundDownToGrid(const ExecutionContext* c, int32_t value, int32_t compensation) {
  if (tt::granularity(c) == 16) return roundFrame(value, compensation, 0, [](int64_t x) { return x & -4; });
  return roundFrame(value, compensation, 0, [](int64_t x) { return x & -64; });
}

int32_t roundUpToGrid(const ExecutionContext* c, int32_t value, int32_t compensation) {
  if (tt::granularity(c) == 16) return roundFrame(value, compensation, 0, [](int64_t x) { return (x + 3) & -4; });
  return roundFrame(value, compensation, 0, [](int64_t x) { return (x + 63) & -64; });
}

int32_t roundOff(const ExecutionContext*, int32_t value, int32_t compensation) {
  return roundFrame(value, compensation, 0, [](int64_t x) { return x; });
}

int32_t superRound(const ExecutionContext* c, int32_t value, int32_t compensation) {
  const GraphicsState& s = c->globals->currentState;
  int64_t mask = s.periodMask;
  int64_t shift = int64_t(s.threshold) - s.phase;
  int64_t phase = s.phase;
  if (tt::granularity(c) == 16)
    return roundFrame(value, compensation, int32_t(phase / 16),
                      [=](int64_t x) { return (phase + ((16 * x + shift) & mask)) / 16; });
  return roundFrame(value, compensation, int32_t(phase), [=](int64_t x) { return ((x + shift) & mask) + phase; });
}

int32_t superRound45(const ExecutionContext* c, int32_t value, int32_t compensation) {
  const GraphicsState& s = c->globals->currentState;
  int32_t g = tt::granularity(c);
  int32_t period45 = s.period45;
  int32_t threshold = s.threshold;
  int32_t phase = s.phase;
  return roundFrame(value, compensation, phase / g, [=](int64_t x) {
    int64_t scaled = g == 16 ? 16 * x : x;
    int32_t t = int16_t(uint16_t(uint64_t(scaled + threshold - phase)));
    int32_t q = div2Dot14(t, period45);
    int64_t r = int64_t(mul26Dot6By2Dot14(int32_t(uint32_t(q) & ~63u), period45)) + phase;
    return g == 16 ? r / 16 : r;
  });
}

namespace tt {

// RTG, RTHG, RTDG, ROFF, RUTG, RDTG.
const uint8_t* opRoundState(ExecutionContext* c, const uint8_t* ip, uint8_t op) {
  RoundRoutine routine = roundToGrid;
  switch (op) {
    case 0x19: routine = roundToHalfGrid; break;
    case 0x3D: routine = roundToDoubleGrid; break;
    case 0x7A: routine = roundOff; break;
    case 0x7C: routine = roundUpToGrid; break;
    case 0x7D: routine = roundDownToGrid; break;
    default: break;
  }
  c->globals->currentState.round = routine;
  if (op != 0x18) c->axisFastPath = 0;
  return ip;
}

// SROUND (0x76) and S45ROUND (0x77): period, phase and threshold from the
// bits of the popped value.
const uint8_t* opSuperRound(ExecutionContext* c, const uint8_t* ip, uint8_t op) {
  if (!has(c, 1)) return fail(c, InterpreterError::kStackUnderflow);
  int32_t n = pop(c);
  GraphicsState& s = c->globals->currentState;
  int32_t periodCode = (n >> 6) & 3;
  int32_t phaseCode = (n >> 4) & 3;
  int32_t thresholdCode = n & 15;
  int32_t period;
  int32_t phase;
  if (op == 0x76) {
    static constexpr int16_t kPeriods[4] = {32, 64, 128, 999};
    static constexpr int16_t kPhases999[4] = {0, 250, 500, 749};
    period = kPeriods[periodCode];
    phase = period == 999 ? kPhases999[phaseCode] : period * phaseCode / 4;
    s.periodMask = -period;
    s.round = superRound;
  } else {
    static constexpr int16_t kPeriods45[4] = {5795, 11591, 23182, 999};
    static constexpr int16_t kPixelPeriods[4] = {23, 45, 91, 4};
    static constexpr int16_t kPhases[4][4] = {{0, 6, 12, 17}, {0, 11, 23, 34}, {0, 23, 46, 68}, {0, 1, 2, 3}};
    period = kPixelPeriods[periodCode];
    phase = kPhases[periodCode][phaseCode];
    s.period45 = kPeriods45[periodCode];
    s.round = superRound45;
  }
  s.period = int16_t(period);
  s.phase = int16_t(phase);
  s.threshold = int16_t(thresholdCode == 0 ? period - 1 : ((thresholdCode - 4) * period + 4) >> 3);
  c->axisFastPath = 0;
  return ip;
}

// ROUND[ab]: the current round state with the compensation of the opcode's
// distance type.
const uint8_t* opRound(ExecutionContext* c, const uint8_t* ip, uint8_t op) {
  if (!has(c, 1)) return fail(c, InterpreterError::kStackUnderflow);
  int32_t& v = c->stackTop[-1];
  v = c->globals->currentState.round(c, v, c->globals->engineCompensation[op & 3]);
  return ip;
}

// ODD, EVEN: rounded to grid whatever the round state.
const uint8_t* opOddEven(ExecutionContext* c, const uint8_t* ip, uint8_t op) {
  if (!has(c, 1)) return fail(c, InterpreterError::kStackUnderflow);
  int32_t& v = c->stackTop[-1];
  int32_t odd = (roundToGrid(c, v, 0) >> 6) & 1;
  v = op == 0x56 ? odd : 1 - odd;
  return ip;
}

}  // namespace tt
}  // namespace mtext::cts
