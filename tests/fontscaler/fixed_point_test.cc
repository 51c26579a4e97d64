/*
 * Checks fixed-point arithmetic, vector normalising and bit helpers against literal results,
 * chiefly at ties, overflow, zero divisors and the most negative 32-bit value. Tables of cases
 * drive the larger checks, and a trace names the failing row.
 */
#include "fontscaler/fixed_point.h"

#include <gtest/gtest.h>

namespace mtext::cts {
namespace {

constexpr int32_t kMin = int32_t(0x80000000);

struct TernaryCase {
  int32_t a, b, c, want;
};

TEST(FixedPoint, MulDivRoundsOnMagnitudesAndSaturates) {
  // -7 * 5 / 3 is -11.67 and gives -12. 0x3FFFFFFF * 2 is the largest doubled value that still
  // fits, so it must come out exact.
  const TernaryCase cases[] = {
      {0x10000, 0x10000, 0, 0x7FFFFFFF}, {-0x10000, 0x10000, 0, kMin},  // c = 0 saturates
      {3, 1, 2, 2},           {-3, 1, 2, -2},  // halves away from zero
      {3, 1, -2, -2},         {0x40000000, 4, 2, 0x7FFFFFFF},  // 2^31 does not fit
      {0x40000000, 2, 1, 0x7FFFFFFF}, {0x3FFFFFFF, 2, 1, 0x7FFFFFFE},
      {1000, 2048, 1000, 2048}, {-7, 5, 3, -12},
  };
  for (const TernaryCase& t : cases) {
    SCOPED_TRACE(testing::Message() << t.a << " * " << t.b << " / " << t.c);
    EXPECT_EQ(fixedMulDiv(t.a, t.b, t.c), t.want);
  }
  EXPECT_EQ(fixedMulDiv16(10, 0x10002, 1), 20);  // b's magnitude cut to 16 bits
  // The sign goes back on after the cut: 0x10002 becomes 2, and 10 * -2 is -20.
  EXPECT_EQ(fixedMulDiv16(10, -0x10002, 1), -20);
}

struct BinaryCase {
  int32_t a, b, want;
};

TEST(FixedPoint, ProductsRoundAsDocumented) {
  // Ties go upward here, unlike in fixedMulDiv: -3 * 0.5 gives -1, and 3 * 0.5 gives 2.
  const BinaryCase by2Dot14[] = {
      {96, 0x2000, 48}, {-96, 0x6000, -144}, {-3, 0x2000, -1}, {3, 0x2000, 2}, {100, -0x4000, -100},
      {100, 0x14000, 100},  // b's magnitude cut to 16 bits
  };
  for (const BinaryCase& t : by2Dot14) {
    SCOPED_TRACE(testing::Message() << "26.6x2.14 " << t.a << " " << t.b);
    EXPECT_EQ(mul26Dot6By2Dot14(t.a, t.b), t.want);
  }
  // Negative ties do not all go one way: -96 / 64 is -1.5 and gives -1, while -46368 / 64 is
  // -724.5 and gives -725.
  const BinaryCase by26Dot6[] = {
      {-96, 1, -1}, {-32, 1, 0}, {32, 1, 1}, {-46368, 1, -725}, {46368, 1, 725}, {128, 192, 384},
      {0x7FFFFFFF, 64, 0x7FFFFFFF}, {0x40000000, 0x100, 0}  /* 2^32: low 32 bits */,
  };
  for (const BinaryCase& t : by26Dot6) {
    SCOPED_TRACE(testing::Message() << "26.6 " << t.a << " " << t.b);
    EXPECT_EQ(mul26Dot6(t.a, t.b), t.want);
  }
  EXPECT_EQ(mul2Dot14(0x4000, 0x4000), 0x4000);
  EXPECT_EQ(mul2Dot14(0x2000, -0x4000), -0x2000);
  EXPECT_EQ(div2Dot14(1, 2), 0x2000);
  EXPECT_EQ(div2Dot14(-3, 4), -0x3000);
  EXPECT_EQ(div2Dot14(1, 0), 0);
  EXPECT_EQ(div2Dot14(2, 1), -0x8000);  // 0x8000 cut to 16 bits
}

TEST(FixedPoint, NormalizeVector) {
  struct Case {
    int32_t x, y;
    int16_t wantX, wantY;
  };
  // 3/5 of 0x4000 is 9830.4, stored as 0x2666. The zero vector gives the x axis.
  const Case cases[] = {
      {3, 4, 0x2666, 0x3333}, {0, -5, 0, int16_t(0xC000)}, {0, 0, 0x4000, 0}, {1, 0, 0x4000, 0},
      {-7, 0, int16_t(0xC000), 0}, {1000000, 1000000, 0x2D41, 0x2D41},
      // Vectors whose squares overflow 2.30 still come out of unit length.
      {0x7FFFFFFF, 0, 0x4000, 0}, {kMin, kMin, int16_t(0xD2BF), int16_t(0xD2BF)},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(testing::Message() << t.x << ", " << t.y);
    int16_t x = 0, y = 0;
    normalizeVector(t.x, t.y, &x, &y);
    EXPECT_EQ(x, t.wantX);
    EXPECT_EQ(y, t.wantY);
  }
}

TEST(FixedPoint, BitHelpers) {
  EXPECT_EQ(log2Exact(1), 0);
  EXPECT_EQ(log2Exact(1024), 10);
  EXPECT_EQ(log2Exact(6), -1);
  EXPECT_EQ(log2Exact(0), -1);
  EXPECT_EQ(trailingZeroBits(0x50), 4);
  EXPECT_EQ(trailingZeroBits(0), 32);
  EXPECT_EQ(maxAbs(-5, 3), 5);
  EXPECT_EQ(maxAbs(kMin, 3), 3);  // |0x80000000| stays negative
}

}  // namespace
}  // namespace mtext::cts
