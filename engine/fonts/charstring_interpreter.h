#pragma once

namespace quorrin::fonts {

// How font units reach the hint frame: X = (x + xShift) * sx + y * kx and
// Y = the hinted map of y at the scale sy. Both scales are positive; the
// caller applies the residual matrix afterwards.
struct HintFrame {
  float sx;
  float kx;
  float sy;
};

// Limits of a charstring run.
inline constexpr int kCharstringStackDepth = 48;
inline constexpr int kMaxSubroutineDepth = 10;

}  // namespace quorrin::fonts
