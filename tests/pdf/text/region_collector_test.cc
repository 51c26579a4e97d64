/*
 * Feeds RegionCollector images and text by hand, in the order a page's content would bring them,
 * and checks which figure and image regions come out. Content inside a figure grows one box and
 * one span of operations. A region is stored when its marked content ends, a figure begins or it
 * is closed, so the tests read results only after such a call. The last test goes through
 * PageTextBuilder, where finish stores the open region.
 */
#include "pdf/text/region_collector.h"

#include <gtest/gtest.h>

#include "pdf/text/page_text_builder.h"

namespace quorrin::pdf::text {
namespace {

// Only the operation is set, which is enough to tell a region's first content from its last.
ContentLocation at(uint32_t operation) {
  ContentLocation location;
  location.operation = operation;
  return location;
}

void expectBox(const FloatRect& got, const FloatRect& want) {
  EXPECT_FLOAT_EQ(got.x0, want.x0);
  EXPECT_FLOAT_EQ(got.y0, want.y0);
  EXPECT_FLOAT_EQ(got.x1, want.x1);
  EXPECT_FLOAT_EQ(got.y1, want.y1);
}

TEST(RegionCollectorTest, FiguresHoldTheirImagesAndText) {
  RegionCollector regions;
  regions.beginFigure();
  EXPECT_TRUE(regions.takesImage(true));  // a mask inside a figure counts
  regions.addImage({10, 10, 50, 50}, at(3));
  regions.addText({40, 60, 90, 70}, at(5));
  regions.endMarkedContent();
  // The box is the union of image and text, and the span runs from the first content (3) to the
  // last (5).
  ASSERT_EQ(regions.figures().size(), 1u);
  EXPECT_EQ(regions.figures()[0].start.operation, 3u);
  EXPECT_EQ(regions.figures()[0].end.operation, 5u);
  expectBox(regions.figures()[0].box, {10, 10, 90, 70});
  EXPECT_TRUE(regions.images().empty());
  // Outside a figure a mask is not taken and text opens nothing.
  EXPECT_FALSE(regions.takesImage(true));
  regions.addText({0, 0, 5, 5}, at(6));
  // With no region open, closing adds nothing, so the count stays at 1.
  regions.closeRegion();
  EXPECT_EQ(regions.figures().size(), 1u);
}

TEST(RegionCollectorTest, ImageRegions) {
  struct Case {
    const char* label;
    int32_t rotation;
    FloatRect image;
    bool kept;
    FloatRect upright;
  };
  // A turn of 90 takes (x, y) to (-y, x): the 10 x 20 image comes to span x -20 to 0 and y 0 to
  // 10.
  const Case cases[] = {
      {"upright page", 0, {0, 0, 10, 20}, true, {0, 0, 10, 20}},
      {"turned page", 90, {0, 0, 10, 20}, true, {-20, 0, 0, 10}},
      {"half turn", 180, {0, 0, 10, 20}, true, {-10, -20, 0, 0}},
      {"three quarters", 270, {0, 0, 10, 20}, true, {0, -10, 20, 0}},
      {"ratio 15 kept", 0, {0, 0, 10, 150}, true, {0, 0, 10, 150}},
      {"ratio 25 is a strip", 0, {0, 0, 40, 1000}, false, {}},
      {"no width", 0, {5, 0, 5, 10}, false, {}},
  };
  for (const Case& c : cases) {
    RegionCollector regions(c.rotation);
    regions.addImage(c.image, at(1));
    // An image region stays open for further images, so it must be closed before images() is read.
    regions.closeRegion();
    ASSERT_EQ(regions.images().size(), c.kept ? 1u : 0u) << c.label;
    if (c.kept) expectBox(regions.images()[0].box, c.upright);
  }
}

TEST(RegionCollectorTest, ImagesInARowMakeOneRegionUntilAFigure) {
  RegionCollector regions;
  regions.addImage({0, 0, 10, 10}, at(1));
  regions.addImage({20, 0, 30, 10}, at(2));
  regions.beginFigure();  // stores the image region first
  regions.addImage({0, 50, 10, 60}, at(4));
  regions.endMarkedContent();
  // The third image belongs to the figure, so it neither widens this region nor starts a second
  // one.
  ASSERT_EQ(regions.images().size(), 1u);
  expectBox(regions.images()[0].box, {0, 0, 30, 10});
  EXPECT_EQ(regions.images()[0].end.operation, 2u);
  EXPECT_EQ(regions.figures().size(), 1u);
}

// The builder keeps every image box, even one too thin for a region, and
// the region open at the end of the page.
TEST(RegionCollectorTest, BuilderKeepsImageBoxesAndTheLastRegion) {
  PageTextBuilder builder;
  builder.addImage({0, 0, 40, 1000}, false, at(1));
  builder.addImage({100, 0, 140, 1000}, true, at(2));  // a mask: left out
  // The first image's sides are 1000 / 40 = 25 apart in ratio, a strip, so its box is kept but
  // makes no region.
  PageLines lines = builder.finish({0, 0, 600, 800});
  EXPECT_EQ(lines.regions.size(), 1u);
  EXPECT_TRUE(lines.imageRegions.empty());
  PageTextBuilder second;
  second.addImage({0, 0, 40, 40}, false, at(1));
  EXPECT_EQ(second.finish({0, 0, 600, 800}).imageRegions.size(), 1u);
}

}  // namespace
}  // namespace quorrin::pdf::text
