// Group layers of paint states: a group paints into a layer of its own,
// which is composited onto the enclosing canvas weighted by the group's
// opacity or mask in whole byte levels; what the group does not paint
// stays as it was.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "area_document.h"
#include "arearender/renderer.h"
#include "platform/renderer.h"
#include "render_test_support.h"

namespace mrend {
namespace {

constexpr int32_t kWidth = 20;
constexpr int32_t kHeight = 10;

// A black square over the white view, in a group with `group` (attributes)
// and `defs` before it: the grey the view gets.
TEST(PaintStateTest, OpacityAndMasksWeighTheGroupInByteLevels) {
  const struct {
    const char* name;
    const char* defs;
    const char* group;
    int grey;
  } kCases[] = {
      // 0.5 is 128 levels of 255, 0.25 is 64.
      {"half opacity", "", "opacity='0.5'", 127},
      {"quarter opacity", "", "opacity='0.25'", 191},
      // A mask's luminance in 16-bit weights: white 255, grey 128, red 76.
      {"white mask", "<mask id='m'><path d='M0 0 H20 V10 H0 Z' fill='#ffffff'/></mask>", "mask='url(#m)'", 0},
      // The opacity weighs a masked group in byte levels as it weighs one
      // without a mask: white at half opacity is the half opacity's 127.
      {"white mask, half opacity", "<mask id='m'><path d='M0 0 H20 V10 H0 Z' fill='#ffffff'/></mask>",
       "mask='url(#m)' opacity='0.5'", 127},
      {"grey mask", "<mask id='m'><path d='M0 0 H20 V10 H0 Z' fill='#808080'/></mask>", "mask='url(#m)'", 127},
      {"red mask", "<mask id='m'><path d='M0 0 H20 V10 H0 Z' fill='#ff0000'/></mask>", "mask='url(#m)'", 179},
      {"black mask", "<mask id='m'><path d='M0 0 H20 V10 H0 Z' fill='#000000'/></mask>", "mask='url(#m)'", 255},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::string svg = std::string("<svg xmlns='http://www.w3.org/2000/svg' width='20' height='10'>") + c.defs +
                            "<g " + c.group + "><path d='M2 2 H18 V8 H2 Z' fill='#000000'/></g></svg>";
    test::AreaDocument document(test::inAreaVocabulary(svg));
    ASSERT_TRUE(document.ok);
    std::vector<std::string> errors;
    const test::Picture got = test::paint(document.root(), kWidth, kHeight, 0, &errors);
    EXPECT_TRUE(errors.empty()) << errors.front();
    EXPECT_EQ(std::vector<uint8_t>(got.at(10, 5), got.at(10, 5) + 3), std::vector<uint8_t>(3, uint8_t(c.grey)));
    EXPECT_EQ(std::vector<uint8_t>(got.at(0, 0), got.at(0, 0) + 3), std::vector<uint8_t>(3, 255));
  }
}

// A half-opaque group over a client's own pixels without a ground (RGBA,
// premultiplied): transparent on the left, translucent on the right. The
// group's blue square from x = 5 to 15 is composited over both halves;
// every pixel beside it keeps its bytes, alpha too.
TEST(PaintStateTest, AGroupLeavesTheBackdropItDoesNotPaint) {
  test::AreaDocument document(
      "<rvt:group xmlns:rvt='http://ns.trelvik.com/2004/rvt'><rvt:group opacity='0.5'>"
      "<rvt:shape d='M5 0 H15 V10 H5 Z' fill='#0000ff'/></rvt:group></rvt:group>");
  test::TestSource source(document.root());
  Renderer renderer{quorrin::defaultAppContext()};
  renderer.setTreeSource(&source);
  renderer.setPagePosition(0, 0, 0);
  const uint8_t translucent[4] = {40, 20, 10, 64};
  std::vector<uint8_t> pixels(size_t(kWidth * kHeight * 4), 0);
  for (int32_t y = 0; y < kHeight; ++y) {
    for (int32_t x = kWidth / 2; x < kWidth; ++x) {
      std::copy(translucent, translucent + 4, &pixels[size_t((y * kWidth + x) * 4)]);
    }
  }
  const std::vector<uint8_t> before = pixels;
  renderer.renderTo(test::viewRequest(dpdoc::kPixelRGBA, 4, kWidth, kHeight, pixels.data()));
  EXPECT_TRUE(source.errors.empty());
  // Inside the square: blue at 128 levels over the backdrop weakened by
  // 127, alpha the union with 128.
  const std::vector<uint8_t> overTransparent{0, 0, 128, 128};
  const std::vector<uint8_t> overTranslucent{20, 10, 133, 160};
  for (int32_t y = 0; y < kHeight; ++y) {
    for (int32_t x = 0; x < kWidth; ++x) {
      SCOPED_TRACE(std::to_string(x) + ", " + std::to_string(y));
      const size_t at = size_t((y * kWidth + x) * 4);
      const std::vector<uint8_t> got(&pixels[at], &pixels[at] + 4);
      if (x < 5 || x >= 15) {
        EXPECT_EQ(got, std::vector<uint8_t>(&before[at], &before[at] + 4));
      } else {
        EXPECT_EQ(got, x < kWidth / 2 ? overTransparent : overTranslucent);
      }
    }
  }
}

}  // namespace
}  // namespace mrend
