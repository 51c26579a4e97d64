#include "fonts/truetype_math.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "fonts/glyph_element.h"

namespace quorrin::truetype {
namespace {

TEST(TrueTypeMathTest, FixedDivision) {
  struct Case {
    int32_t a, b, want;
  };
  const Case cases[] = {
      {0x10000, 0x30000, 21845},   {-0x70000, 0x20000, -0x38000},
      {1, 0, 0x7FFFFFFF},          {0, 5, 0},
      {0x7FFFFFFF, 1, 0x7FFFFFFF}, {-0x7FFFFFFF, 1, static_cast<int32_t>(0x80000001u)},
      {0x10000, 0x10000, 0x10000}, {3 << 16, -(2 << 16), -0x18000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.a << " / " << c.b);
    EXPECT_EQ(fixedDiv(c.a, c.b), c.want);
  }
}

TEST(TrueTypeMathTest, MultipliesAndRoots) {
  int32_t overflow = 0;
  EXPECT_EQ(fixedMulWithOverflowCheck(0x10000, 0x7FFFFFFF, &overflow), 0x7FFFFFFF);
  EXPECT_EQ(overflow, 0);
  EXPECT_EQ(fixedMulWithOverflowCheck(0x10000000, 0x10000000, &overflow), 0x7FFFFFFF);
  EXPECT_EQ(overflow, 1);
  overflow = 0;
  EXPECT_EQ(fixedMulWithOverflowCheck(-0x10000000, 0x10000000, &overflow),
            static_cast<int32_t>(0x80000001u));
  EXPECT_EQ(overflow, 1);

  const std::pair<int32_t, int32_t> roots[] = {
      {0x10000, 0x800000}, {1, 0x8000}, {-1, static_cast<int32_t>(0x80000000u)},
      {0x40000000, 0x40000000}, {0, 0}};
  for (const auto& [x, want] : roots) EXPECT_EQ(fracSqrt(x), want) << x;

  EXPECT_EQ(mul2Dot14(100, 0x2000), 50);              // half
  EXPECT_EQ(mulDiv(1000, 12, 2048), 6);               // 5.86 rounds up
  EXPECT_EQ(mulDiv(1, 1, 0), 0x7FFFFFFF);             // saturates
  EXPECT_EQ(mul26Dot6(64 * 3, 64 * 2), 64 * 6);
  EXPECT_EQ(mul26Dot6(50000, -50000), -39062500);
}

TEST(TrueTypeMathTest, ScalerChoice) {
  CoordinateScaler s = CoordinateScaler::choose(12 << 16, 2048 << 16);
  EXPECT_EQ(s.kind, CoordinateScaler::Kind::kShift);
  EXPECT_EQ(s.numerator, 384);
  EXPECT_EQ(s.denominator, 1024);
  EXPECT_EQ(s.shift, 10);
  EXPECT_EQ(s.scale(100), 38);
  // The 26.6 form rounds by half the denominator before the extra shift.
  EXPECT_EQ(s.scale26Dot6(100 * 64), 37);
  // Halves round away from zero in both directions: at 48 pixels per em
  // 21 units are 31.5/64 either way (a stem measured right to left must not
  // round to a different width).
  CoordinateScaler half = CoordinateScaler::choose(48 << 16, 2048 << 16);
  EXPECT_EQ(half.kind, CoordinateScaler::Kind::kShift);
  EXPECT_EQ(half.scale(21), 32);
  EXPECT_EQ(half.scale(-21), -32);

  CoordinateScaler divide = CoordinateScaler::choose(12 << 16, 1000 << 16);
  EXPECT_EQ(divide.kind, CoordinateScaler::Kind::kDivide);
  EXPECT_EQ(divide.scale(1000), 768);
  EXPECT_EQ(divide.scale(-1000), -768);

  CoordinateScaler large = CoordinateScaler::choose(4000 << 16, 1000 << 16);
  EXPECT_EQ(large.kind, CoordinateScaler::Kind::kFixed);
  EXPECT_EQ(large.scale(1), 256);
}

// Outline points in font units (26.6) to device 26.6 and back, as a
// component hinted at the size is handed back for its transform: the
// outline and the phantom points each by their own operation.
TEST(TrueTypeMathTest, ScalingPointsToTheDeviceAndBack) {
  const CoordinateScaler x = CoordinateScaler::choose(12 << 16, 2048 << 16);
  const CoordinateScaler y = CoordinateScaler::choose(24 << 16, 2048 << 16);
  EXPECT_EQ(x.unscale(384), 1024 * 64);  // 6 pixels are 1024 units
  EXPECT_EQ(x.unscale(-384), -1024 * 64);
  EXPECT_EQ(x.unscale(0), 0);
  EXPECT_NEAR(x.unscale(38), 6485, 2);  // 38/64 pixel: 101.33 units
  EXPECT_EQ(y.unscale(384), 512 * 64);

  constexpr uint32_t kPoints = 2 + GlyphElement::kPhantomPoints;
  int32_t px[kPoints] = {1024 * 64, -512 * 64, 384, 384, 384, 384, 384, 384, 384, 384};
  int32_t py[kPoints] = {2048 * 64, -1024 * 64, 768, 768, 768, 768, 768, 768, 768, 768};
  GlyphElement e{};
  e.x = px;
  e.y = py;
  scaleGlyphPoints(e, 2, x, y);
  EXPECT_EQ(px[0], 384);
  EXPECT_EQ(px[1], -192);
  EXPECT_EQ(py[0], 1536);
  EXPECT_EQ(py[1], -768);
  EXPECT_EQ(px[2], 384);  // phantoms untouched
  unscaleGlyphPoints(e, 2, x, y);
  EXPECT_EQ(px[0], 1024 * 64);
  EXPECT_EQ(px[1], -512 * 64);
  EXPECT_EQ(py[0], 2048 * 64);
  EXPECT_EQ(py[1], -1024 * 64);
  unscalePhantomPoints(e, 2, x, y);
  EXPECT_EQ(px[0], 1024 * 64);  // the outline untouched
  for (uint32_t i = 2; i < kPoints; ++i) {
    EXPECT_EQ(px[i], 1024 * 64) << i;
    EXPECT_EQ(py[i], 1024 * 64) << i;
  }
}

TEST(TrueTypeMathTest, TransformComposition) {
  Transform mirror{-0x10000, 0, 0, 0x10000, 0, 0};
  Transform scale{0x20000, 0, 0, 0x8000, 0x10000, 0};
  Transform t = composeTransforms(mirror, scale);
  EXPECT_EQ(t.xx, -0x20000);
  EXPECT_EQ(t.yy, 0x8000);
  EXPECT_EQ(t.tx, 0x10000);
}

TEST(TrueTypeMathTest, TransformClasses) {
  struct Case {
    int32_t a, b, c, d;
    bool rotated, stretched;
  };
  const Case cases[] = {
      {12 << 16, 0, 0, -(12 << 16), false, false},  // the usual y-down scale
      {12 << 16, 0, 0, 12 << 16, false, false},
      {24 << 16, 0, 0, 12 << 16, false, true},      // wider than high
      {0, 12 << 16, -(12 << 16), 0, false, false},  // a quarter turn keeps the axes
      {9 << 16, 9 << 16, -(9 << 16), 9 << 16, true, false},  // 45 degrees
      {12 << 16, 0, 6 << 16, 12 << 16, false, true},         // slanted
  };
  for (const Case& c : cases) {
    bool rotated = !c.rotated, stretched = !c.stretched;
    classifyTransform(c.a, c.b, c.c, c.d, &rotated, &stretched);
    EXPECT_EQ(rotated, c.rotated) << c.a << " " << c.b << " " << c.c << " " << c.d;
    EXPECT_EQ(stretched, c.stretched) << c.a << " " << c.b << " " << c.c << " " << c.d;
  }
}

}  // namespace
}  // namespace quorrin::truetype
