#include "raster/clip_stack.h"

#include <gtest/gtest.h>

#include <vector>

namespace quorrin::imaging {
namespace {

// Row y of a mask over columns x0 .. x1 - 1.
std::vector<int> maskRow(const ClipMask& mask, int32_t y, int32_t x0, int32_t x1) {
  const uint8_t* row = mask.at(x0, y);
  return std::vector<int>(row, row + (x1 - x0));
}

// A coverage whose value at (x, y) is 10 x + y, counting the rows made.
struct Ramp {
  int32_t x0;
  int* made;
  void operator()(int32_t y, uint8_t* out) const {
    ++*made;
    for (int32_t i = 0; i < 4; ++i) out[i] = uint8_t(10 * (x0 + i) + y);
  }
};

ClipRegion twoSpans() {
  return ClipRegion::combine(ClipRegion::kUnion, ClipRegion(IntRect{0, 0, 2, 4}), ClipRegion(IntRect{4, 1, 6, 3}));
}

// A coverage mask makes each row when first read, in any order, weighed by
// the parent's row; a copy of the stack keeps the clip it was made with.
TEST(RasterClipStackTest, CoverageRowsAreMadeWhenReadAndCopiesSaveTheClip) {
  ClipStack clip(IntRect{0, 0, 10, 10});
  int made = 0;
  clip.narrow(IntRect{2, 1, 6, 5}, Ramp{2, &made}, true);
  ASSERT_NE(clip.mask(), nullptr);
  EXPECT_EQ(clip.spans(), nullptr);
  EXPECT_EQ(clip.rect(), (IntRect{2, 1, 6, 5}));
  EXPECT_EQ(made, 0);
  EXPECT_EQ(maskRow(*clip.mask(), 4, 2, 6), (std::vector<int>{24, 34, 44, 54}));
  EXPECT_EQ(maskRow(*clip.mask(), 1, 2, 6), (std::vector<int>{21, 31, 41, 51}));
  EXPECT_EQ(maskRow(*clip.mask(), 4, 2, 6), (std::vector<int>{24, 34, 44, 54}));
  EXPECT_EQ(made, 2);

  const ClipStack saved = clip;
  clip.narrow(
      IntRect{2, 2, 4, 4}, [](int32_t, uint8_t* out) { out[0] = out[1] = 128; }, false);
  EXPECT_EQ(clip.rect(), (IntRect{2, 2, 4, 4}));
  // 128 × 22 / 255 and 128 × 32 / 255, rounded.
  EXPECT_EQ(maskRow(*clip.mask(), 2, 2, 4), (std::vector<int>{11, 16}));
  EXPECT_EQ(saved.rect(), (IntRect{2, 1, 6, 5}));
  EXPECT_EQ(maskRow(*saved.mask(), 2, 2, 6), (std::vector<int>{22, 32, 42, 52}));

  clip.narrow(
      IntRect{20, 20, 30, 30}, [](int32_t, uint8_t*) { FAIL() << "no row of an empty clip"; }, false);
  EXPECT_TRUE(clip.isEmpty());
  EXPECT_EQ(clip.mask(), nullptr);
}

// A span clip stays a span list under spans and rectangles, reads as bytes
// of 0 and 255 when asked, and holds exactly its spans.
TEST(RasterClipStackTest, SpanClipsStaySpanLists) {
  ClipStack clip(IntRect{0, 0, 10, 10});
  clip.narrow(twoSpans());
  ASSERT_NE(clip.spans(), nullptr);
  EXPECT_EQ(clip.rect(), (IntRect{0, 0, 6, 4}));
  EXPECT_EQ(clip.mask()->place(0, 0), nullptr);
  EXPECT_EQ(maskRow(*clip.mask(), 1, 0, 6), (std::vector<int>{255, 255, 0, 0, 255, 255}));
  EXPECT_EQ(maskRow(*clip.mask(), 3, 0, 6), (std::vector<int>{255, 255, 0, 0, 0, 0}));
  EXPECT_TRUE(clip.holds(5, 2));
  EXPECT_FALSE(clip.holds(5, 3));
  EXPECT_FALSE(clip.holds(2, 1));

  ClipStack cut = clip;
  cut.narrow(IntRect{1, 0, 5, 2});
  ASSERT_NE(cut.spans(), nullptr);
  EXPECT_EQ(cut.rect(), (IntRect{1, 0, 5, 2}));
  EXPECT_EQ(maskRow(*cut.mask(), 1, 1, 5), (std::vector<int>{255, 0, 0, 255}));
  EXPECT_TRUE(clip.holds(5, 1));
  EXPECT_FALSE(cut.holds(5, 1));

  clip.narrow(ClipRegion(IntRect{1, 1, 5, 3}));
  ASSERT_NE(clip.spans(), nullptr);
  EXPECT_EQ(maskRow(*clip.mask(), 2, 1, 5), (std::vector<int>{255, 0, 0, 255}));
}

// Spans over a coverage mask cut it to their pixels.
TEST(RasterClipStackTest, SpansOverCoverageMakeCoverage) {
  ClipStack clip(IntRect{0, 0, 10, 10});
  int made = 0;
  clip.narrow(IntRect{1, 0, 5, 4}, Ramp{1, &made}, true);
  clip.narrow(twoSpans());
  EXPECT_EQ(clip.spans(), nullptr);
  EXPECT_EQ(clip.rect(), (IntRect{1, 0, 5, 4}));
  EXPECT_EQ(maskRow(*clip.mask(), 1, 1, 5), (std::vector<int>{11, 0, 0, 41}));
  EXPECT_TRUE(clip.holds(4, 2));
  EXPECT_FALSE(clip.holds(3, 2));
  EXPECT_FALSE(clip.holds(0, 2));
}

}  // namespace
}  // namespace quorrin::imaging
