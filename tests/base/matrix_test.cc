/*
 * Checks the matrix helpers against values worked out by hand: inversion, the exact identity test,
 * concatenation, mapped bounds, scale factors and the overlap of mapped rectangles. The expected
 * values follow one convention, x' = a*x + c*y + e and y' = b*x + d*y + f. The tests share no
 * state and can run in any order.
 */
#include "base/matrix.h"

#include <gtest/gtest.h>

namespace quorrin::imaging {
namespace {

// The result is 1 for an inverted matrix and 0 for one refused as singular. A refused case expects
// the untouched matrix, which shows that the output was not written.
struct InverseCase {
  const char* name;
  Matrix m;
  int result;
  Matrix inverse;
};

TEST(MatrixTest, InverseAndSingularCases) {
  const Matrix untouched{7, 7, 7, 7, 7, 7};
  // The move of an inverse is scaled too: undoing a scale of 2 followed by a move of (10, 20)
  // needs the move (-5, -10).
  const InverseCase cases[] = {
      {"identity", Matrix{}, 1, Matrix{}},
      {"scale and move", {2, 0, 0, 2, 10, 20}, 1, {0.5f, 0, 0, 0.5f, -5, -10}},
      {"tiny terms", {1e-30f, 0, 0, 1e-30f, 0, 0}, 0, untouched},
      {"all terms below 2^-23", {1e-8f, 0, 0, 1e-8f, 3, 4}, 0, untouched},
      {"small but invertible", {1e-3f, 0, 0, 1e-3f, 0, 0}, 1, {1000, 0, 0, 1000, 0, 0}},
      {"zero determinant", {1, 2, 2, 4, 0, 0}, 0, untouched},
      {"quarter turn", {0, 1, -1, 0, 0, 0}, 1, {0, -1, 1, 0, 0, 0}},
  };
  for (const InverseCase& c : cases) {
    SCOPED_TRACE(c.name);
    Matrix out = untouched;
    EXPECT_EQ(invertMatrix(out, c.m), c.result);
    // The terms a and d get a wider tolerance because 1e-3f is not exactly a thousandth, so its
    // inverse misses 1000 by more than 1e-6.
    EXPECT_NEAR(out.a, c.inverse.a, 1e-3);
    EXPECT_NEAR(out.b, c.inverse.b, 1e-6);
    EXPECT_NEAR(out.c, c.inverse.c, 1e-6);
    EXPECT_NEAR(out.d, c.inverse.d, 1e-3);
    EXPECT_NEAR(out.e, c.inverse.e, 1e-5);
    EXPECT_NEAR(out.f, c.inverse.f, 1e-5);
  }
}

TEST(MatrixTest, IdentityIsExact) {
  const float identity[6] = {1, 0, 0, 1, 0, 0};
  // One term off by 1e-9 is enough to be refused, so the test has no tolerance.
  const float almost[6] = {1, 0, 0, 1, 0, 1e-9f};
  EXPECT_TRUE(isIdentityMatrix(identity));
  EXPECT_FALSE(isIdentityMatrix(almost));
}

TEST(MatrixTest, ConcatAppliesTheFirstMatrixFirst) {
  Matrix scale{2, 0, 0, 3, 0, 0};
  Matrix move{1, 0, 0, 1, 5, 7};
  Matrix out;
  // Scale first takes (1, 1) to (2, 3) and then to (7, 10). With the order swapped below, it goes
  // to (6, 8) and then to (12, 24).
  concatMatrix(out, scale, move);
  FloatPoint p = transformPoint(out, {1, 1});
  EXPECT_EQ(p, (FloatPoint{7, 10}));
  concatMatrix(out, move, scale);
  EXPECT_EQ(transformPoint(out, {1, 1}), (FloatPoint{12, 24}));
  Matrix inverse;
  ASSERT_EQ(invertMatrix(inverse, out), 1);
  Matrix product;
  concatMatrix(product, out, inverse);
  EXPECT_NEAR(product.a, 1, 1e-6);
  EXPECT_NEAR(product.e, 0, 1e-5);
}

TEST(MatrixTest, TransformRectBoundsTheCorners) {
  FloatRect out{};
  // Here x' = 100 - y and y' = x, so y from 0 to 20 gives x from 80 to 100. The bounds must be
  // sorted again after mapping, as the corner with the smallest y gets the largest x.
  transformRect(out, FloatRect{0, 0, 10, 20}, Matrix{0, 1, -1, 0, 100, 0});
  EXPECT_EQ(out.x0, 80);
  EXPECT_EQ(out.x1, 100);
  EXPECT_EQ(out.y0, 0);
  EXPECT_EQ(out.y1, 10);
}

TEST(MatrixTest, ScaleFactors) {
  struct Case {
    Matrix m;
    float major;
    float minor;
  };
  // The larger factor comes first and signs are dropped, so 3 and -4 give 4 and 3. In the last
  // case the vectors (0.6, 0.8) and (-1.6, 1.2) are perpendicular with lengths 1 and 2, which are
  // the factors.
  const Case cases[] = {
      {{0, 1, -1, 0, 0, 0}, 1, 1},  // quarter turn: general formula
      {{3, 0, 0, -4, 0, 0}, 4, 3},
      {{2, 0, 0, 2, 9, 9}, 2, 2},
      {{1, 0, 1, 1, 0, 0}, 1.618034f, 0.618034f},  // shear
      {{0.6f, 0.8f, -1.6f, 1.2f, 0, 0}, 2, 1},      // rotation with scale
  };
  for (const Case& c : cases) {
    float major = 0;
    float minor = 0;
    matrixScaleFactors(c.m, major, minor);
    EXPECT_NEAR(major, c.major, 1e-5);
    EXPECT_NEAR(minor, c.minor, 1e-5);
  }
}

}  // namespace
}  // namespace quorrin::imaging

namespace quorrin::imaging {
namespace {

TEST(MatrixTest, MappedRectanglesOverlap) {
  const FloatRect unit{0, 0, 10, 10};
  const Matrix identity{};
  // Turns by 45 degrees, whose sine and cosine are both 0.7071.
  const Matrix quarter{0.70710678f, 0.70710678f, -0.70710678f, 0.70710678f, 0, 0};
  struct Case {
    FloatRect r2;
    Matrix t;
    bool retry;
    bool overlap;
  };
  const Case cases[] = {
      {{5, 5, 20, 20}, identity, true, true},           // a corner inside
      {{10, 0, 20, 10}, identity, true, true},          // touching at x = 10: the edges meet at a corner
      {{20, 0, 30, 10}, identity, true, false},         // all corners beyond one side
      {{-5, 4, 15, 6}, identity, true, true},           // a band crossing it, no corner inside
      {{-10, -10, 30, 30}, identity, true, true},       // holding it wholly: found by the retry
      {{-10, -10, 30, 30}, identity, false, false},     // without the retry it is not
      {{4, -2, 6, 2}, quarter, true, true},             // turned, crossing the bottom edge
      {{30, 30, 40, 40}, quarter, true, false},
  };
  // The cases have no names, so a failure prints the corners of r2 instead.
  for (const Case& c : cases) {
    EXPECT_EQ(mappedRectsOverlap(unit, c.r2, c.t, c.retry), c.overlap)
        << c.r2.x0 << " " << c.r2.y0 << " " << c.r2.x1 << " " << c.r2.y1;
  }
}

}  // namespace
}  // namespace quorrin::imaging
