// The page comparison on a drawn page: three lines of red "words" and a
// small picture, beside the same page drawn 0.4 pixels to the right and
// down as another renderer's anti-aliasing would place it. The page itself
// passes; each damage a reader would see fails.

#include "page_comparison.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace pagecompare {
namespace {

constexpr int32_t kWidth = 200;
constexpr int32_t kHeight = 150;

struct Page {
  std::vector<uint8_t> rgb = std::vector<uint8_t>(size_t(kWidth * kHeight * 3), 255);
  [[nodiscard]] PageView view() const { return {kWidth, kHeight, rgb.data()}; }

  // A rectangle of `colour` over what is there, each pixel by the share of
  // it the rectangle covers.
  void fill(double x0, double y0, double x1, double y1, const uint8_t (&colour)[3]) {
    for (int32_t y = std::max(0, int32_t(y0)); y < std::min(kHeight, int32_t(std::ceil(y1))); ++y) {
      for (int32_t x = std::max(0, int32_t(x0)); x < std::min(kWidth, int32_t(std::ceil(x1))); ++x) {
        const double cover =
            (std::min(x1, x + 1.0) - std::max(x0, double(x))) * (std::min(y1, y + 1.0) - std::max(y0, double(y)));
        uint8_t* c = &rgb[size_t((y * kWidth + x) * 3)];
        for (int k = 0; k < 3; ++k) c[k] = uint8_t(std::lround(c[k] + (colour[k] - c[k]) * cover));
      }
    }
  }
};

// Words of strokes 1.5 pixels wide on three lines, and a 30 × 20 picture of
// two colours, all moved by `shift`.
Page drawnPage(double shift) {
  Page page;
  constexpr uint8_t kRed[3] = {192, 0, 0};
  for (int line = 0; line < 3; ++line) {
    const double top = 20 + line * 22 + shift;
    for (int word = 0; word < 5; ++word) {
      const double left = 12 + word * 26 + shift;
      for (int stroke = 0; stroke < 4; ++stroke) {
        page.fill(left + stroke * 4.5, top, left + stroke * 4.5 + 1.5, top + 12, kRed);
      }
      page.fill(left, top + 10.5, left + 15, top + 12, kRed);
    }
  }
  constexpr uint8_t kBlue[3] = {30, 60, 200};
  constexpr uint8_t kGreen[3] = {40, 160, 60};
  page.fill(150 + shift, 100 + shift, 165 + shift, 120 + shift, kBlue);
  page.fill(165 + shift, 100 + shift, 180 + shift, 120 + shift, kGreen);
  return page;
}

TEST(PageComparisonTest, ThePagePassesAndEachDamagedCopyFails) {
  const Page reference = drawnPage(0.4);
  const Page engine = drawnPage(0);
  const PageScore score = comparePages(engine.view(), reference.view());
  EXPECT_EQ(pastLimits(score, {}), "") << score.text();
  EXPECT_GT(score.engineInk, 0.05);
  EXPECT_NEAR(score.engineInk, score.referenceInk, 0.01);
  const DamageVerdicts damaged = damageVerdicts(engine.view(), reference.view(), {});
  EXPECT_EQ(damaged.passing, std::vector<std::string>{}) << damaged.text;
  // Each damage changes this page.
  EXPECT_EQ(std::count(damaged.text.begin(), damaged.text.end(), ';'), std::size(kDamages) - 1) << damaged.text;
  std::printf("%s\n", damaged.text.c_str());
}

// The picture's region measured on its own: its two halves swapped keep
// the page's ink where it was, so only the colours and the region tell.
TEST(PageComparisonTest, ASmallPictureIsComparedInItsOwnRegion) {
  const Page reference = drawnPage(0);
  Page swapped = reference;
  constexpr uint8_t kBlue[3] = {30, 60, 200};
  constexpr uint8_t kGreen[3] = {40, 160, 60};
  swapped.fill(150, 100, 165, 120, kGreen);
  swapped.fill(165, 100, 180, 120, kBlue);
  const PixelBox picture{150, 100, 180, 120};
  const PageLimits limits{0.02, 0.02, 0.5, 0.5, 0.03, 1, 0.9};
  EXPECT_EQ(pastLimits(comparePages(reference.view(), reference.view(), picture), limits), "");
  const PageScore s = comparePages(swapped.view(), reference.view(), picture);
  EXPECT_EQ(s.missingInk, 0);
  EXPECT_LT(s.regionAgreeing, 0.2) << s.text();
  EXPECT_NE(pastLimits(s, limits), "");
}

TEST(PageComparisonTest, PagesOfOtherSizesFail) {
  const Page page = drawnPage(0);
  const PageScore s = comparePages(page.view(), PageView{kWidth, kHeight - 1, page.rgb.data()});
  EXPECT_FALSE(s.sameSize);
  EXPECT_EQ(pastLimits(s, {}), "sizes differ");
}

TEST(PageComparisonTest, TheNonWhiteBoxHoldsEveryPixelThatIsNotWhite) {
  Page page;
  EXPECT_TRUE(nonWhiteBox(page.view()).empty());
  page.rgb[size_t((7 * kWidth + 3) * 3 + 2)] = 254;
  page.rgb[size_t((90 * kWidth + 120) * 3)] = 0;
  const PixelBox box = nonWhiteBox(page.view());
  EXPECT_EQ(box.x0, 3);
  EXPECT_EQ(box.y0, 7);
  EXPECT_EQ(box.x1, 121);
  EXPECT_EQ(box.y1, 91);
}

}  // namespace
}  // namespace pagecompare
