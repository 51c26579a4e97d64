/*
 * Checks 26.6 rounding by running a Rounding through round() in its fixed states and through
 * setSuper and setSuper45, then checks deltaStep on its own. The decoded period, phase and
 * threshold are compared before they are used to round, so a wrong result can be traced to the
 * decoding or to the arithmetic.
 */
#include "fonts/truetype_rounding.h"

#include <gtest/gtest.h>

namespace quorrin::truetype {
namespace {

TEST(TrueTypeRoundingTest, RoundStates) {
  struct Case {
    RoundState state;
    int32_t d;
    int32_t want;
  };
  const Case cases[] = {
      {RoundState::kGrid, 31, 0},         {RoundState::kGrid, 32, 64},
      {RoundState::kGrid, -32, -64},      {RoundState::kGrid, 100, 128},
      {RoundState::kHalfGrid, 10, 32},    {RoundState::kHalfGrid, 70, 96},
      {RoundState::kHalfGrid, -10, -32},  {RoundState::kDoubleGrid, 15, 0},
      {RoundState::kDoubleGrid, 16, 32},  {RoundState::kDoubleGrid, 47, 32},
      {RoundState::kDownToGrid, 127, 64}, {RoundState::kDownToGrid, -127, -64},
      {RoundState::kUpToGrid, 1, 64},     {RoundState::kUpToGrid, -1, -64},
      {RoundState::kOff, 37, 37},         {RoundState::kOff, -37, -37},
      {RoundState::kGrid, 0, 0},
  };
  // Negative distances mirror positive ones: -127 rounds down to -64, towards zero, and -1 rounds
  // up to -64, away from it.
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << static_cast<int>(c.state) << " " << c.d);
    Rounding rounding;
    rounding.state = c.state;
    EXPECT_EQ(rounding.round(c.d, 0), c.want);
  }
  // Compensation that flips the sign gives 0.
  Rounding grid;
  EXPECT_EQ(grid.round(10, -100), 0);
}

TEST(TrueTypeRoundingTest, SuperRounding) {
  // SROUND 0x48: period 64, phase 0, threshold 32 rounds like RTG.
  Rounding super;
  // The low nibble 8 gives the threshold: (8 - 4) * 64 / 8 = 32.
  super.setSuper(0x48);
  EXPECT_EQ(super.period, 64);
  EXPECT_EQ(super.phase, 0);
  EXPECT_EQ(super.threshold, 32);
  Rounding grid;
  for (int32_t d = -200; d <= 200; d += 7) EXPECT_EQ(super.round(d, 0), grid.round(d, 0)) << d;
  // Period 128, phase a half period, threshold period - 1.
  super.setSuper(0x80 | 0x20);
  EXPECT_EQ(super.period, 128);
  EXPECT_EQ(super.phase, 64);
  EXPECT_EQ(super.threshold, 127);
  EXPECT_EQ(super.round(1, 0), 64);   // ((1 + 127 - 64) & -128) + 64
  // (100 + 127 - 64) & -128 is 128, and the phase adds 64.
  EXPECT_EQ(super.round(100, 0), 192);
  // S45ROUND with period sqrt(2)/2 pixel.
  Rounding diagonal;
  diagonal.setSuper45(0x48);
  EXPECT_EQ(diagonal.period45, 11591);
  EXPECT_EQ(diagonal.round(45, 0), 45);
  EXPECT_EQ(diagonal.round(10, 0), 0);
}

TEST(TrueTypeRoundingTest, DeltaSteps) {
  // Delta shift 3: nibble 0 is -8 pixels / 8 = one pixel back, 15 one ahead.
  EXPECT_EQ(deltaStep(0x30, 3), -64);
  EXPECT_EQ(deltaStep(0x3F, 3), 64);
  // No nibble means zero: 7 and 8 are one step back and one ahead, a whole pixel at shift 0.
  EXPECT_EQ(deltaStep(0x38, 0), 64);
  EXPECT_EQ(deltaStep(0x37, 0), -64);
}

}  // namespace
}  // namespace quorrin::truetype
