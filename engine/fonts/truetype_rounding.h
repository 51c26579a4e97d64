#pragma once

#include <cstdint>

// The round states of the TrueType interpreter, on 26.6 distances.
namespace quorrin::truetype {

enum class RoundState : uint8_t {
  kGrid,        // RTG
  kHalfGrid,    // RTHG
  kDoubleGrid,  // RTDG
  kDownToGrid,  // RDTG
  kUpToGrid,    // RUTG
  kOff,         // ROFF
  kSuper,       // SROUND
  kSuper45,     // S45ROUND
};

// The current round state with the super-round parameters.
struct Rounding {
  RoundState state = RoundState::kGrid;
  int32_t period = 64;
  int32_t periodMask = -64;
  int32_t phase = 0;
  int32_t threshold = 32;
  int32_t period45 = 0;  // 2.14 fraction of a pixel, for S45ROUND

  // Rounds distance `d` with engine compensation `c`: R(d + c) for d >= 0,
  // -R(c - d) otherwise; a result whose sign differs from a non-zero d's
  // becomes 0 (32 for half grid, the phase for super rounding, negated for
  // negative d).
  [[nodiscard]] int32_t round(int32_t d, int32_t c) const;
  // The same on a grid sixteen times finer (oversampled axes in the
  // compatibility mode).
  [[nodiscard]] int32_t roundFine(int32_t d, int32_t c) const;
  // SROUND and S45ROUND with the popped value `n`.
  void setSuper(int32_t n);
  void setSuper45(int32_t n);
};

// The pixel step of a DELTA argument's low nibble: (s - 7 for s >= 8, else
// s - 8) pixels, in 26.6 shifted right by `deltaShift`.
// A shift outside 0..31 counts as 0 or 31.
[[nodiscard]] int32_t deltaStep(int32_t argument, int32_t deltaShift);

}  // namespace quorrin::truetype
