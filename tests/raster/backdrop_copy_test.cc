#include "raster/backdrop_copy.h"

#include <gtest/gtest.h>

#include <vector>

namespace quorrin::imaging {
namespace {

// A 6 x 4 target of four bytes a pixel (blue, green, red, unused) with an
// alpha plane, its first pixel at device (10, 20); pixel (x, y) holds
// `value` plus x + 10 y in every byte, and its alpha likewise.
struct Target {
  std::vector<uint8_t> colour = std::vector<uint8_t>(6 * 4 * 4);
  std::vector<uint8_t> alpha = std::vector<uint8_t>(6 * 4);
  PageTarget target{colour.data(), 6 * 4, 6, 4, 4, {2, 1, 0}, false, alpha.data(), nullptr, 10, 20};

  void fill(int value) {
    for (int32_t y = 20; y < 24; ++y) {
      for (int32_t x = 10; x < 16; ++x) {
        const auto v = static_cast<uint8_t>(value + (x - 10) + 10 * (y - 20));
        for (int32_t k = 0; k < 4; ++k) target.pixelAt(x, y)[k] = v;
        *target.alphaAt(x, y) = v;
      }
    }
  }
};

int valueAt(const PageTarget& copy, int32_t x, int32_t y) {
  const int colour = copy.pixelAt(x, y)[copy.channels[0]];
  EXPECT_EQ(*copy.alphaAt(x, y), colour) << "alpha at " << x << ", " << y;
  return colour;
}

TEST(BackdropCopyTest, GrowsOverWhatItIsAskedToCoverKeepingWhatItCopied) {
  Target from;
  from.fill(0);
  BackdropCopy copy;
  EXPECT_EQ(copy.target().base, nullptr);
  copy.cover(from.target, IntRect{12, 20, 12, 22});  // empty: nothing
  EXPECT_EQ(copy.target().base, nullptr);

  copy.cover(from.target, IntRect{11, 21, 13, 23});
  EXPECT_EQ(copy.target().bounds(), (IntRect{11, 21, 13, 23}));
  EXPECT_EQ(copy.target().pixelBytes, 4);
  EXPECT_EQ(copy.target().groupAlpha, nullptr);
  EXPECT_EQ(valueAt(copy.target(), 12, 22), 2 + 20);

  // What the copy holds keeps its first values; the pixels it grows over
  // come from the target as it is now.
  from.fill(100);
  const uint8_t* held = copy.target().base;
  copy.cover(from.target, IntRect{12, 22, 13, 23});
  EXPECT_EQ(copy.target().base, held);
  copy.cover(from.target, IntRect{12, 20, 15, 22});
  EXPECT_EQ(copy.target().bounds(), (IntRect{11, 20, 15, 23}));
  struct Case {
    int32_t x;
    int32_t y;
    int expected;
  };
  const Case cases[] = {{11, 21, 1 + 10},       {12, 22, 2 + 20},       {11, 20, 100 + 1},
                        {14, 21, 100 + 4 + 10}, {14, 22, 100 + 4 + 20}, {12, 20, 100 + 2}};
  for (const Case& c : cases) EXPECT_EQ(valueAt(copy.target(), c.x, c.y), c.expected) << c.x << ", " << c.y;
}

}  // namespace
}  // namespace quorrin::imaging
