// Clip paths, masks and paint servers of area trees painted by the
// renderer beside rsvg-convert's drawing of the same picture as SVG.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../raster/raster_test_support.h"
#include "area_document.h"
#include "render_test_support.h"

namespace mrend {
namespace {

// Both sizes are repeated as literals in the svg element the test builds, and the case bodies are
// drawn to fit them, so a change here must be made in those places too.
constexpr int32_t kWidth = 120;
constexpr int32_t kHeight = 90;

// One picture, written once as the children of an svg element; both renderers draw from this same
// text.
struct Case {
  const char* name;
  const char* body;
  // Comes last and has a default, so an entry that leaves it out allows no such pixel at all. The
  // one entry that sets it allows 200 of the 120 x 90 = 10800, under 2 percent.
  int32_t edgePixels = 0;  // pixels allowed to differ beyond the tolerance
};

// In the first case the bar spans y 30 to 60 and the clip keeps x 10 to 50 and 70 to 110, leaving
// two pieces of 40 x 30 pixels.
const Case kCases[] = {
    {"clip path of two disjoint rectangles",
     "<clipPath id='c'><path d='M10 10 H50 V80 H10 Z'/><path d='M70 10 H110 V80 H70 Z'/></clipPath>"
     "<path d='M0 30 H120 V60 H0 Z' fill='#c03030' clip-path='url(#c)'/>"},
    {"clip path in object units with a clipped child",
     "<clipPath id='inner'><path d='M0 0 H60 V90 H0 Z'/></clipPath>"
     "<clipPath id='c' clipPathUnits='objectBoundingBox'><path d='M0.5 0 L1 1 L0 1 Z' clip-path='url(#inner)'/>"
     "<path d='M0.8 0 H1 V0.3 H0.8 Z'/></clipPath>"
     "<path d='M10 10 H110 V80 H10 Z' fill='#3050c0' clip-path='url(#c)'/>",
     // Clip regions hold whole pixels: the slanted edges are not smoothed.
     200},
    {"clip path evenodd and a transformed group",
     "<clipPath id='c'><path clip-rule='evenodd' d='M10 10 H110 V80 H10 Z M40 30 H80 V60 H40 Z'/></clipPath>"
     "<g transform='translate(5 5)' clip-path='url(#c)'><path d='M0 0 H120 V90 H0 Z' fill='#208040'/></g>"},
    {"mask: white and grey content, default region",
     "<mask id='m'><path d='M0 0 H60 V90 H0 Z' fill='white'/><path d='M60 0 H120 V90 H60 Z' fill='#808080'/></mask>"
     "<path d='M20 20 H100 V70 H20 Z' fill='#800080' mask='url(#m)'/>"},
    {"mask in user units with object content and a gradient",
     "<linearGradient id='g'><stop offset='0' stop-color='white'/><stop offset='1' stop-color='black'/>"
     "</linearGradient>"
     "<mask id='m' maskUnits='userSpaceOnUse' x='0' y='0' width='120' height='60' "
     "maskContentUnits='objectBoundingBox'><path d='M0 0 H1 V1 H0 Z' fill='url(#g)'/></mask>"
     "<path d='M10 10 H110 V80 H10 Z' fill='#ff8000' mask='url(#m)'/>"},
    {"mask and opacity on a group",
     "<mask id='m'><path d='M0 0 H120 V45 H0 Z' fill='white'/></mask>"
     "<g opacity='0.5' mask='url(#m)'><path d='M10 10 H80 V80 H10 Z' fill='#ff0000'/>"
     "<path d='M40 20 H110 V70 H40 Z' fill='#0000ff'/></g>"},
    {"gradients in object units",
     "<linearGradient id='g' x1='0' y1='0' x2='1' y2='1'><stop offset='0' stop-color='#ff0000'/>"
     "<stop offset='1' stop-color='#0000ff'/></linearGradient>"
     "<radialGradient id='r'><stop offset='0' stop-color='#ffff00'/><stop offset='1' stop-color='#008000'/>"
     "</radialGradient>"
     "<path d='M5 5 H60 V85 H5 Z' fill='url(#g)'/><path d='M65 10 A25 35 0 0 1 115 10 V80 H65 Z' fill='url(#r)'/>"},
    {"a pattern of two squares, one in a group",
     "<pattern id='p' width='20' height='20' patternUnits='userSpaceOnUse'><path d='M0 0 H10 V10 H0 Z' fill='#c00000'/>"
     "<g transform='translate(10 10)'><path d='M0 0 H10 V10 H0 Z' fill='#0000c0'/></g></pattern>"
     "<path d='M10 10 H110 V80 H10 Z' fill='url(#p)' stroke='#000000' stroke-width='2'/>"},
};

TEST(ClipPathsTest, ClipPathsMasksAndGradientsAgreeWithRsvg) {
  const std::string python = quorrin::imaging::svgOraclePython();
  // Returns from the test, so without the tools no case runs and the result is a skip, not a
  // failure.
  if (python.empty()) GTEST_SKIP() << "rsvg-convert or Pillow missing";
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // The std::string around the first literal is needed: two character pointers cannot be joined
    // with +.
    const std::string svg =
        std::string("<svg xmlns='http://www.w3.org/2000/svg' width='120' height='90'>") + c.body + "</svg>";
    const std::vector<uint8_t> rgba = quorrin::imaging::renderSvgRgba(python, svg, kWidth, kHeight);
    // A failed assertion leaves the whole test, so the cases after this one do not run; the EXPECT
    // checks below let the loop go on.
    ASSERT_FALSE(rgba.empty());
    test::AreaDocument document(test::inAreaVocabulary(svg));
    ASSERT_TRUE(document.ok);
    std::vector<std::string> errors;
    const test::Picture got = test::paint(document.root(), kWidth, kHeight, 0, &errors);
    // The message is evaluated only when the check fails, so front() is never called on an empty
    // list.
    EXPECT_TRUE(errors.empty()) << errors.front();
    // The reference pixels carry alpha, so they are laid over white before they are compared with
    // the painted picture.
    const test::Picture want = test::overWhite(rgba, kWidth, kHeight);
    const test::Agreement a = test::compare(got, want, 40);
    // This floor holds for every case, whatever its edgePixels. Losing the first case's clip would
    // paint 3600 pixels where 2400 are wanted, a ratio of about 0.67.
    EXPECT_GE(a.iou, 0.97);
    EXPECT_LE(a.off, c.edgePixels) << "worst " << a.worst;
    test::expectSamePage(c.name, got, want);
  }
}

}  // namespace
}  // namespace mrend
