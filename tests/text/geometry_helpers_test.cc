/*
 * Checks quarter-turn rotation of points and boxes, including the sign of zero, and a rounding
 * multiply-divide that saturates at the ends of the 32-bit range.
 */
#include "text/geometry_helpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace mtext::cts {
namespace {

// The == operator treats 0.0 and -0.0 as equal, so the bytes are compared instead.
bool sameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

TEST(GeometryHelpers, QuarterTurnsRotatePointsAndBoxes) {
  EXPECT_EQ(addQuarterTurns(3, 2), 1);
  EXPECT_EQ(isSideways(3), 1);
  EXPECT_EQ(isSideways(2), 0);
  float x = 1.0f;
  float y = 0.0f;
  rotateQuarterTurns(1, &x, &y);
  // One turn takes (x, y) to (-y, x), hence the negative zero.
  EXPECT_TRUE(sameBits(x, -0.0f) && sameBits(y, 1.0f));
  for (float startX : {2.5f, -0.0f}) {
    x = startX;
    y = -3.0f;
    // Four turns negate each coordinate twice, which brings back even the sign of a zero.
    for (int i = 0; i < 4; ++i) rotateQuarterTurns(1, &x, &y);
    EXPECT_TRUE(sameBits(x, startX) && sameBits(y, -3.0f));
  }
  rotateQuarterTurns(3, &x, &y);
  EXPECT_TRUE(sameBits(x, -3.0f) && sameBits(y, 0.0f));  // (y, -x) of (-0.0, -3)
  float box[4] = {1.0f, 2.0f, -0.0f, 4.0f};
  rotateBoxQuarterTurns(2, &box[0], &box[1], &box[2], &box[3]);
  // Two turns take (a, b, c, d) to (-b, -a, -d, -c).
  EXPECT_TRUE(sameBits(box[0], -2.0f) && sameBits(box[2], -4.0f) && sameBits(box[3], 0.0f));
  rotateBoxQuarterTurns(2, &box[0], &box[1], &box[2], &box[3]);
  EXPECT_TRUE(sameBits(box[0], 1.0f) && sameBits(box[1], 2.0f) && sameBits(box[2], -0.0f) &&
              sameBits(box[3], 4.0f));
  // A single turn takes (a, b, c, d) to (-c, -d, b, a), so (1, 2, -0, 4) becomes (0, -4, 2, 1).
  rotateBoxQuarterTurns(1, &box[0], &box[1], &box[2], &box[3]);
  EXPECT_TRUE(sameBits(box[0], 0.0f) && sameBits(box[1], -4.0f) && sameBits(box[2], 2.0f) &&
              sameBits(box[3], 1.0f));
  rotateBoxQuarterTurns(3, &box[0], &box[1], &box[2], &box[3]);
  EXPECT_TRUE(sameBits(box[0], 1.0f) && sameBits(box[1], 2.0f) && sameBits(box[2], -0.0f) &&
              sameBits(box[3], 4.0f));
  // A count of 7 is not reduced to 3: the box stays as it was.
  rotateBoxQuarterTurns(7, &box[0], &box[1], &box[2], &box[3]);
  EXPECT_TRUE(sameBits(box[0], 1.0f) && sameBits(box[3], 4.0f));
}

TEST(GeometryHelpers, MulDivRoundRoundsHalvesUpAndSaturates) {
  constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
  constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
  struct Case {
    int32_t a, b, c, expected;
  };
  // Halves go towards positive infinity: 21/2 gives 11, but -21/2 gives -10 and 5/-2 gives -2.
  // Division by zero saturates by the sign of the product, with zero counted as positive. The
  // product may exceed 32 bits as long as the quotient fits, as in kMax * kMax / kMax.
  const Case cases[] = {
      {7, 3, 2, 11},         {-7, 3, 2, -10},      {5, 1, -2, -2},        {5, 1, 2, 3},
      {1, 1, 0, kMax},       {-1, 1, 0, kMin},     {0, 5, 0, kMax},       {0x40000000, 4, 1, kMax},
      {-0x40000000, 4, 1, kMin}, {kMin, kMin, 1, kMax}, {kMin, 1, -1, kMax}, {kMin, 1, 1, kMin},
      {kMin, kMin, kMin, kMin},  {kMax, kMax, kMax, kMax}, {100, 3, 1 << 27, 0},
      {kMin, 1, kMin, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(mulDivRound(c.a, c.b, c.c), c.expected) << c.a << " " << c.b << " " << c.c;
  }
}

}  // namespace
}  // namespace mtext::cts
