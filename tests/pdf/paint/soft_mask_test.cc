#include "pdf/paint/soft_mask.h"

#include <gtest/gtest.h>

#include <vector>

namespace quorrin::pdf::render {
namespace {

// A mask over columns 2..5 of rows 1..2 holding 10 x + y there, 7 outside,
// then mapped through v + 1: a row of it reads the mask's own values where
// it lies inside the bounds and the outside value elsewhere.
TEST(SoftMaskTest, RowsReadTheOutsideValueBeyondTheBounds) {
  SoftMask mask(IntRect{2, 1, 6, 3}, 7);
  const PageTarget raster = mask.raster();
  ASSERT_EQ(raster.bounds(), (IntRect{2, 1, 6, 3}));
  for (int32_t y = 1; y < 3; ++y) {
    for (int32_t x = 2; x < 6; ++x) *raster.pixelAt(x, y) = static_cast<uint8_t>(10 * x + y);
  }
  uint8_t table[256];
  for (int i = 0; i < 256; ++i) table[i] = static_cast<uint8_t>(i + 1);
  mask.transfer(table);

  struct Case {
    const char* name;
    int32_t x;
    int32_t y;
    std::vector<uint8_t> expected;
    bool inPlace;
  };
  const Case cases[] = {
      {"inside", 3, 2, {33, 43}, true},
      {"over the left edge", 0, 1, {8, 8, 22, 32}, false},
      {"over the right edge", 5, 2, {53, 8}, false},
      {"across the bounds", 1, 1, {8, 22, 32, 42, 52, 8}, false},
      {"a row above", 2, 0, {8, 8}, false},
      {"a row below", 2, 3, {8}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> scratch(c.expected.size(), 0);
    const uint8_t* row = mask.row(c.x, c.y, int32_t(c.expected.size()), scratch.data());
    EXPECT_EQ(row != scratch.data(), c.inPlace);
    EXPECT_EQ(std::vector<uint8_t>(row, row + c.expected.size()), c.expected);
  }
}

}  // namespace
}  // namespace quorrin::pdf::render
