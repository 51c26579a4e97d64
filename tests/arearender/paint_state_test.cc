// Group layers of paint states: a group paints into a layer of its own,
// which is composited onto the enclosing canvas weighted by the group's
// opacity or mask in whole byte levels; what the group does not paint
// stays as it was, and a grey client's level table maps what is weighed
// partly.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "area_document.h"
#include "arearender/area_renderer.h"
#include "platform/renderer.h"
#include "render_test_support.h"

namespace mrend {
namespace {

constexpr int32_t kWidth = 20;
constexpr int32_t kHeight = 10;

// The view of `kWidth` × `kHeight` painted from an SVG document with `body`
// (defs and groups) on white, as RGB.
test::Picture paintSvg(const std::string& body) {
  const std::string svg = "<svg xmlns='http://www.w3.org/2000/svg' width='20' height='10'>" + body + "</svg>";
  test::AreaDocument document(test::inAreaVocabulary(svg));
  EXPECT_TRUE(document.ok);
  std::vector<std::string> errors;
  const test::Picture got = test::paint(document.root(), kWidth, kHeight, 0, &errors);
  EXPECT_TRUE(errors.empty()) << errors.front();
  return got;
}

// The grey of each pixel of `got` against `want(x, y)`; the first pixel
// that differs, or an empty string.
template <typename Want>
std::string firstDifference(const test::Picture& got, Want want) {
  for (int32_t y = 0; y < got.h; ++y) {
    for (int32_t x = 0; x < got.w; ++x) {
      const int grey = want(x, y);
      const uint8_t* p = got.at(x, y);
      if (p[0] != grey || p[1] != grey || p[2] != grey) {
        return std::to_string(x) + ", " + std::to_string(y) + ": " + std::to_string(p[0]) + " for " +
               std::to_string(grey);
      }
    }
  }
  return "";
}

// A black square (2..18 by 2..8) over the white view, in a group with
// `group` (attributes) and `defs` before it: the grey the square gets; every
// other pixel stays white, within the mask region (which reaches 0.4..19.6
// by 1.4..8.6) too.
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
    const test::Picture got =
        paintSvg(std::string(c.defs) + "<g " + c.group + "><path d='M2 2 H18 V8 H2 Z' fill='#000000'/></g>");
    EXPECT_EQ(
        firstDifference(got, [&](int32_t x, int32_t y) { return x >= 2 && x < 18 && y >= 2 && y < 8 ? c.grey : 255; }),
        "");
  }
}

// A masked group that paints a small part of its layer: the mask is
// evaluated over what the group painted, each pixel weighed by the mask's
// value at that pixel. The mask is white left of x = 10 and grey (128) from
// there, over the whole view unless the case narrows it.
TEST(PaintStateTest, AMaskWeighsTheSmallPartAGroupPaints) {
  const std::string halves =
      "<path d='M0 0 H10 V10 H0 Z' fill='#ffffff'/><path d='M10 0 H20 V10 H10 Z' fill='#808080'/></mask>";
  const std::string whole = "<mask id='m' maskUnits='userSpaceOnUse' x='0' y='0' width='20' height='10'>" + halves;
  const struct {
    const char* name;
    std::string defs;
    const char* group;
    const char* shapes;
    // The pixels painted black at the mask's full weight: x0, y0, x1, y1.
    int32_t black[4];
    // Those painted black under the grey half.
    int32_t grey[4];
  } kCases[] = {
      {"two squares apart",
       whole,
       "",
       "<path d='M3 2 H7 V5 H3 Z'/><path d='M12 5 H16 V8 H12 Z'/>",
       {3, 2, 7, 5},
       {12, 5, 16, 8}},
      {"a square across both halves", whole, "", "<path d='M8 3 H12 V6 H8 Z'/>", {8, 3, 10, 6}, {10, 3, 12, 6}},
      // The mask lies in the group's user space: its grey half starts at 18.
      {"a moved group",
       whole,
       "transform='translate(8 4)'",
       "<path d='M9 0 H11 V2 H9 Z'/>",
       {17, 4, 18, 6},
       {18, 4, 19, 6}},
      {"a square beyond the mask region",
       "<mask id='m' maskUnits='userSpaceOnUse' x='0' y='0' width='10' height='10'>" + halves,
       "",
       "<path d='M12 5 H16 V8 H12 Z'/>",
       {0, 0, 0, 0},
       {0, 0, 0, 0}},
      {"a group that paints nothing", whole, "", "<path d='M3 2 H7 V5 H3 Z' fill='none'/>", {0, 0, 0, 0}, {0, 0, 0, 0}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const test::Picture got =
        paintSvg("<defs>" + c.defs + "</defs><g mask='url(#m)' " + c.group + ">" + c.shapes + "</g>");
    auto inside = [](const int32_t(&r)[4], int32_t x, int32_t y) {
      return x >= r[0] && x < r[2] && y >= r[1] && y < r[3];
    };
    EXPECT_EQ(firstDifference(got,
                              [&](int32_t x, int32_t y) {
                                return inside(c.black, x, y) ? 0 : inside(c.grey, x, y) ? 127 : 255;
                              }),
              "");
  }
}

// On a grey client with a two-level table (below 128 black, else white)
// over its own pixels (96, no level): what a paint or a group weighs partly
// goes through the table, what it weighs fully or not at all keeps its
// grey. A square (2..18 by 2..8) in a group with `group` and `defs`.
TEST(PaintStateTest, AGreyClientsLevelTableMapsWhatGroupsWeighPartly) {
  const struct {
    const char* name;
    const char* defs;
    const char* group;
    const char* fill;
    int grey;
  } kCases[] = {
      // 96 + 159 · 128 / 255 is 176, white; 96 + 159 · 64 / 255 is 136.
      {"a translucent paint", "", "", "fill='#ffffff' fill-opacity='0.5'", 255},
      {"a translucent group", "", "opacity='0.5'", "fill='#ffffff'", 255},
      {"a translucent paint in a translucent group", "", "opacity='0.5'", "fill='#ffffff' fill-opacity='0.5'", 255},
      // 96 - 96 · 128 / 255 is 48, black.
      {"a black square in a translucent group", "", "opacity='0.5'", "fill='#000000'", 0},
      {"a dark grey mask", "<mask id='m'><path d='M0 0 H20 V10 H0 Z' fill='#404040'/></mask>", "mask='url(#m)'",
       "fill='#ffffff'", 255},
      // Fully weighed: the square's own 160.
      {"an opaque group", "", "", "fill='#a0a0a0'", 160},
      {"a white mask", "<mask id='m'><path d='M0 0 H20 V10 H0 Z' fill='#ffffff'/></mask>", "mask='url(#m)'",
       "fill='#a0a0a0'", 160},
      // Not weighed at all: the client's 96.
      {"a black mask", "<mask id='m'><path d='M0 0 H20 V10 H0 Z' fill='#000000'/></mask>", "mask='url(#m)'",
       "fill='#ffffff'", 96},
  };
  uint8_t table[256];
  for (int v = 0; v < 256; ++v) table[v] = v < 128 ? 0 : 255;
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::string svg = std::string("<svg xmlns='http://www.w3.org/2000/svg' width='20' height='10'>") + c.defs +
                            "<g " + c.group + "><path d='M2 2 H18 V8 H2 Z' " + c.fill + "/></g></svg>";
    test::AreaDocument document(test::inAreaVocabulary(svg));
    ASSERT_TRUE(document.ok);
    test::TestSource source(document.root());
    Renderer renderer{quorrin::defaultAppContext()};
    renderer.setTreeSource(&source);
    renderer.setPagePosition(0, 0, 0);
    std::vector<uint8_t> pixels(size_t(kWidth * kHeight), 96);
    RenderRequest request = test::viewRequest(dpdoc::kPixelL, 1, kWidth, kHeight, pixels.data());
    request.levelTable = table;
    renderer.renderTo(request);
    EXPECT_TRUE(source.errors.empty());
    test::Picture got{kWidth, kHeight, std::vector<uint8_t>(pixels.size() * 3)};
    for (size_t i = 0; i < pixels.size(); ++i) std::fill_n(&got.rgb[i * 3], 3, pixels[i]);
    EXPECT_EQ(
        firstDifference(got, [&](int32_t x, int32_t y) { return x >= 2 && x < 18 && y >= 2 && y < 8 ? c.grey : 96; }),
        "");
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
