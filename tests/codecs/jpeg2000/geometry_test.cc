/*
 * Checks tile and resolution arithmetic against rectangles worked out by hand. Each test builds
 * its layouts through makeGeometry, and a bad layout is reported by an exception on the way, so a
 * geometry that comes back has been accepted. Rectangles are half-open: x1 and y1 lie one past the
 * last sample.
 */
#include "codecs/jpeg2000/jp2k_geometry.h"

#include <gtest/gtest.h>

#include "test_support.h"

namespace quorrin::jp2k {
namespace {

JP2KGeometry makeGeometry(int w, int h, int xo, int yo, int tw, int th, int txo, int tyo, int dx = 1,
                          int dy = 1) {
  JP2KGeometry g;
  g.set(w, h, xo, yo, tw, th, txo, tyo, {{8, false, dx, dy}});
  return g;
}

TEST(GeometryTest, TilesAndRectangles) {
  // 1000 / 256 and 800 / 256 both round up to 4, so tile 7 is column 3, row 1, and its right edge
  // is cut from 1024 to 1000.
  const JP2KGeometry g = makeGeometry(1000, 800, 0, 0, 256, 256, 0, 0, 2, 2);
  EXPECT_EQ(g.tilesAcross(), 4);
  EXPECT_EQ(g.tilesDown(), 4);
  EXPECT_EQ(g.tileColumn(7), 3);
  EXPECT_EQ(g.tileRow(7), 1);
  EXPECT_EQ(g.tileRect(3, 1), (JP2KRect{768, 256, 1000, 512}));
  EXPECT_EQ(g.tileComponentRect(3, 1, 0), (JP2KRect{384, 128, 500, 256}));
  EXPECT_EQ(g.imageRectAtResolution(2), (JP2KRect{0, 0, 250, 200}));
  EXPECT_EQ(g.imageRectAtResolution(3), (JP2KRect{0, 0, 125, 100}));
  // Odd edges round up: 1001 / 2 gives 501.
  EXPECT_EQ((JP2KRect{0, 0, 1001, 7}).atResolution(1), (JP2KRect{0, 0, 501, 4}));
  EXPECT_EQ((JP2KRect{3, 5, 9, 11}).atResolution(0), (JP2KRect{3, 5, 9, 11}));
}

TEST(GeometryTest, LargeCoordinatesUseExactIntegerCeilings) {
  // Above 2^24 single-precision quotients would drop the last tile column.
  const JP2KGeometry g = makeGeometry(16777217 + 1, 1, 0, 0, 16777216, 1, 0, 0);
  EXPECT_EQ(g.tilesAcross(), 2);
  // A float would already have lost the final 1 of 33554433.
  EXPECT_EQ((JP2KRect{0, 0, 33554433, 1}).atResolution(1).x1, 16777217);
}

TEST(GeometryTest, InvalidLayoutsRaiseSeverityOne) {
  const struct {
    int w, h, xo, yo, tw, th, txo, tyo;
  } cases[] = {
      {100, 100, 5, 0, 10, 10, 6, 0},    // XOsiz below XTOsiz
      {100, 100, 20, 0, 10, 10, 0, 0},   // first tile misses the image
      {100, 100, 0, 0, 0, 10, 0, 0},     // zero tile width
      {10, 100, 20, 0, 30, 10, 0, 0},    // Xsiz below XOsiz
      {70000, 70000, 0, 0, 1, 1, 0, 0},  // more than 65535 tiles
  };
  for (const auto& c : cases) {
    try {
      makeGeometry(c.w, c.h, c.xo, c.yo, c.tw, c.th, c.txo, c.tyo);
      // Non-fatal, so the remaining layouts still run.
      ADD_FAILURE() << "accepted " << c.w << "x" << c.h;
    } catch (const JP2KErrorRecord& e) {
      EXPECT_EQ(e.code, kJP2KInvalid);
      EXPECT_EQ(e.severity, 1);
    }
  }
}

}  // namespace
}  // namespace quorrin::jp2k
