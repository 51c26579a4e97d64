// SVG documents expanded by the built-in definitions (shapes, paths with
// arcs, strokes, opacity groups) painted by the renderer beside
// rsvg-convert's drawing of the same file.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../definitions/definitions_test_util.h"
#include "../layout/laid_out_services.h"
#include "../raster/raster_test_support.h"
#include "render_test_support.h"

namespace mrend {
namespace {

// The view is 120 by 90 pixels for both sides of the comparison. svgDocument repeats these numbers
// as text in the root element, so a change here must be made there too, or the two drawings would
// cover different areas.
constexpr int32_t kWidth = 120;
constexpr int32_t kHeight = 90;

std::string svgDocument(const std::string& body) {
  return "<svg xmlns='http://www.w3.org/2000/svg' width='120' height='90'>" + body + "</svg>";
}

// One drawing and the least overlap it must reach. The name labels the trace, the page comparison
// and the recorded property, and a repeated name would overwrite the earlier property. Some bodies
// rest on rules of SVG: the arc with radii 5 spans a chord of 80, so its radii grow to 40, and a
// rotation of 450 degrees means the same as 90.
struct Case {
  const char* name;
  const char* body;
  double minimumIou;
};

// The shapes and strokes of the oracle comparison, one document each.
const Case kCases[] = {
    {"rect with rx and ry", "<rect x='10' y='12' width='100' height='60' rx='18' ry='10' fill='#c03030'/>", 0.97},
    {"circle", "<circle cx='60' cy='45' r='35' fill='#3050c0'/>", 0.97},
    {"ellipse", "<ellipse cx='60' cy='45' rx='50' ry='25' fill='#208040'/>", 0.97},
    {"arcs, large and small", "<path d='M20 70 A40 30 0 1 1 100 70 L60 80 Z' fill='#806020'/>", 0.97},
    {"arc rotated by 450 degrees", "<path d='M30 45 A35 18 450 0 0 90 45 A35 18 90 0 0 30 45' fill='#602080'/>", 0.97},
    {"arc with radii too small", "<path d='M20 45 A5 5 0 0 1 100 45 Z' fill='#207070'/>", 0.97},
    {"S and T paths", "<path d='M10 80 C 20 10 40 10 50 45 S 90 80 110 20 L110 85 Z' fill='#505050'/>"
                      "<path d='M10 40 Q 30 5 60 40 T 110 40' fill='none' stroke='#c08000' stroke-width='4'/>", 0.97},
    {"caps: butt, round, square",
     "<g stroke='#000080' stroke-width='12'><line x1='20' y1='15' x2='100' y2='15' stroke-linecap='butt'/>"
     "<line x1='20' y1='45' x2='100' y2='45' stroke-linecap='round'/>"
     "<line x1='20' y1='75' x2='100' y2='75' stroke-linecap='square'/></g>", 0.97},
    {"joins: miter, round, bevel",
     "<g fill='none' stroke='#800000' stroke-width='9'><polyline points='10,35 30,10 50,35' stroke-linejoin='miter'/>"
     "<polyline points='45,80 65,55 85,80' stroke-linejoin='round'/>"
     "<polyline points='75,35 95,10 115,35' stroke-linejoin='bevel'/></g>", 0.97},
    {"dashes with an offset",
     "<path d='M10 20 H110 M10 50 C40 90 80 10 110 60' fill='none' stroke='#006060' stroke-width='6' "
     "stroke-dasharray='12 6' stroke-dashoffset='4'/>", 0.97},
    {"group opacity blended once",
     "<g opacity='0.5'><rect x='10' y='10' width='60' height='50' fill='#ff0000'/>"
     "<rect x='40' y='30' width='70' height='50' fill='#0000ff'/></g>", 0.97},
    {"fill and stroke of a half-opaque shape",
     "<rect x='20' y='20' width='80' height='50' fill='#ff0000' stroke='#0000ff' stroke-width='10' opacity='0.5'/>",
     0.97},
    {"currentColor fill and stroke",
     "<g color='#208080'><rect x='20' y='20' width='80' height='50' fill='currentColor' stroke='currentColor' "
     "stroke-width='6' fill-opacity='0.5'/></g>", 0.97},
    {"transforms", "<g transform='translate(60 45) rotate(30) scale(1.5 0.8)'><rect x='-30' y='-20' width='60' "
                   "height='40' fill='#a000a0'/></g>", 0.97},
};

// Each case is drawn twice from the same text, once by the external tool and once through the
// expansion and the renderer. Where the two rectangles of the opacity group overlap, the page must
// show blue at half strength over white, with no red in it, because the group is blended as one
// picture.
TEST(SvgOracleTest, ExpandedShapesAgreeWithRsvg) {
  const std::string python = quorrin::imaging::svgOraclePython();
  if (python.empty()) GTEST_SKIP() << "rsvg-convert or Pillow missing";
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::string svg = svgDocument(c.body);
    const std::vector<uint8_t> rgba = quorrin::imaging::renderSvgRgba(python, svg, kWidth, kHeight);
    // Ends the whole test, so the cases after a failed reference drawing don't run.
    ASSERT_FALSE(rgba.empty());
    xda::test::Book book(svg, kWidth, kHeight, nullptr, layout::test::laidOutServices());
    std::vector<std::string> errors;
    const test::Picture got = test::paint(book.splicedRoot(), kWidth, kHeight, 1, &errors);
    // The message is built only when the check fails, so front() is not called on an empty list.
    EXPECT_TRUE(errors.empty()) << errors.front();
    const test::Picture want = test::overWhite(rgba, kWidth, kHeight);
    // This 40 is an argument of the comparison, while the 40 below limits the count it returns;
    // the two can change independently.
    const test::Agreement a = test::compare(got, want, 40);
    EXPECT_GE(a.iou, c.minimumIou);
    // Edge pixels may differ; a wrong colour or a missing part would not.
    EXPECT_LE(a.off, 40) << "worst " << a.worst;
    test::expectSamePage(c.name, got, want);
    // Reached even when the expectations above fail, so the report holds the score of a failing
    // case as well.
    RecordProperty(std::string("iou ") + c.name, std::to_string(a.iou));
  }
}

}  // namespace
}  // namespace mrend
