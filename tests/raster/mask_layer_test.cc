#include "raster/mask_layer.h"

#include <gtest/gtest.h>

#include <vector>

#include "raster/raster_pipeline.h"
#include "raster_test_support.h"

namespace quorrin::imaging {
namespace {

// A mask over columns 2..5 of rows 1..2 holding 10 x + y there, 7 outside,
// then mapped through v + 1: a row of it reads the mask's own values where
// it lies inside the bounds and the outside value elsewhere.
TEST(MaskLayerTest, RowsReadTheOutsideValueBeyondTheBounds) {
  MaskLayer mask(IntRect{2, 1, 6, 3}, 7);
  ASSERT_EQ(mask.bounds(), (IntRect{2, 1, 6, 3}));
  for (int32_t y = 1; y < 3; ++y) {
    for (int32_t x = 2; x < 6; ++x) mask.values()[(y - 1) * 4 + (x - 2)] = static_cast<uint8_t>(10 * x + y);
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

using MaskLayerSourceTest = RasterTest;

// As a source the mask yields its values as alpha, the outside value
// beyond its bounds, over a rectangle inside them, across them and beside
// them; an outside value of 255 reads as full alpha too.
TEST_F(MaskLayerSourceTest, AlphaIsTheMaskValues) {
  for (uint8_t outside : {uint8_t{9}, uint8_t{255}}) {
    MaskLayer mask(IntRect{2, 1, 6, 3}, outside);
    for (int32_t i = 0; i < 8; ++i) mask.values()[i] = static_cast<uint8_t>(30 * i + 1);
    for (const IntRect& rect : {IntRect{2, 1, 6, 3}, IntRect{0, 0, 8, 4}, IntRect{6, 0, 9, 2}}) {
      SCOPED_TRACE(testing::Message() << int(outside) << ": " << rect.x0 << "," << rect.y0 << " " << rect.x1 << ","
                                      << rect.y1);
      const int32_t w = rect.x1 - rect.x0;
      std::vector<uint8_t> plane(size_t(w * (rect.y1 - rect.y0)), 0);
      RasterView view{plane.data(), rect, PixelLayout{-1, 0, 0, 1, w, 1}};
      RasterPipeline::run(context, rect, PlaneTriple{nullptr, &view, nullptr}, nullptr, mask.source(heap, rect));
      for (int32_t y = rect.y0; y < rect.y1; ++y) {
        std::vector<uint8_t> scratch(static_cast<size_t>(w), 0);
        const uint8_t* want = mask.row(rect.x0, y, w, scratch.data());
        EXPECT_EQ(std::vector<uint8_t>(plane.begin() + (y - rect.y0) * w, plane.begin() + (y - rect.y0 + 1) * w),
                  std::vector<uint8_t>(want, want + w))
            << "row " << y;
      }
    }
  }
}

}  // namespace
}  // namespace quorrin::imaging
