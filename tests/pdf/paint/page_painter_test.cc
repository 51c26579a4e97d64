#include "pdf/paint/page_painter.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "../../test_io.h"
#include "../../test_pdf_file.h"
#include "../store/pdf_test_support.h"
#include "pdf/content/graphics_state.h"
#include "pdf/paint/content_bounds.h"
#include "pdf/paint/paint_caches.h"
#include "pdf/paint/paint_errors.h"
#include "pdf/paint/program_cache.h"
#include "pdf/paint/render_consumer.h"
#include "pdf/paint/tiling_cells.h"
#include "raster/path.h"
#include "raster/path_coverage_source.h"
#include "runtime/transient_heap.h"
#include "square_page_file.h"

namespace quorrin::pdf::render {
namespace {

using store::testing::PdfBuilder;

// The tests' stream objects, by a shorter name.
constexpr auto& stream = testpdf::streamObject;

constexpr int32_t kSize = 40;

struct Probe {
  int x;
  int y;
  const char* colour;
};

struct Case {
  const char* label;
  std::string content;
  std::vector<Probe> probes;
  std::string resources = "";
  std::vector<std::string> extra = {};
};

// A 40 x 40 page painted into an RGB buffer at one pixel per unit, y down.
class PagePainterTest : public store::testing::StoreTestBase {
 protected:
  // Paints a page whose content is `content`, with `resources` (a
  // dictionary body) and objects 4.. of `extra`.
  void paint(const std::string& content, const std::string& resources = "",
             const std::vector<std::string>& extra = {}) {
    load(content, resources, extra);
    pixels = draw(kSize, imaging::Matrix{1, 0, 0, -1, 0, kSize});
  }
  // Opens a 40 x 40 page of `content`; arguments as for paint().
  void load(const std::string& content, const std::string& resources = "",
            const std::vector<std::string>& extra = {}) {
    open(squarePageFile(kSize, content, resources, extra, pageEntries));
  }
  // The loaded page painted through `pageToDevice` into a white RGB square
  // of `size` pixels.
  std::vector<uint8_t> draw(int32_t size, const imaging::Matrix& pageToDevice, PaintCaches* caches = nullptr) {
    std::vector<uint8_t> rgb(static_cast<size_t>(size * size * 3), 255);
    imaging::PageTarget target{rgb.data(), size * 3, size, size, 3, {0, 1, 2}, false};
    drawPageContent(*m_store, m_store->pages().pageDictionary(0), pageToDevice, target, caches);
    return rgb;
  }
  // The codes of the errors that painting the loaded page went past, each
  // once, in the order met ("" for none); the paint itself raises nothing.
  std::string reportedErrors() {
    std::string codes;
    PaintErrors errors([&](const ErrorRecord& error) {
      codes += (codes.empty() ? "" : " ") + std::to_string(error.code);
    });
    PaintCaches caches(context);
    const PaintErrorsScope scope(caches, errors);
    pixels = draw(kSize, imaging::Matrix{1, 0, 0, -1, 0, kSize}, &caches);
    return codes;
  }
  // The colour at page point (x, y) (y up), as "r,g,b".
  std::string at(int x, int y) const {
    const size_t i = (static_cast<size_t>(kSize - 1 - y) * kSize + static_cast<size_t>(x)) * 3;
    return std::to_string(pixels[i]) + "," + std::to_string(pixels[i + 1]) + "," + std::to_string(pixels[i + 2]);
  }

  // Paints each case and compares its probes.
  void checkCases(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.label);
      paint(c.content, c.resources, c.extra);
      for (const Probe& p : c.probes) EXPECT_EQ(at(p.x, p.y), p.colour) << p.x << "," << p.y;
    }
  }

  std::vector<uint8_t> pixels;
  // More entries of the page dictionary of the pages loaded.
  std::string pageEntries;
};

TEST_F(PagePainterTest, FillsStrokesClipsAndColours) {
  const std::vector<Case> cases = {
      {"fill", "0 0 1 rg 10 10 20 20 re f", {{15, 15, "0,0,255"}, {5, 5, "255,255,255"}, {30, 30, "255,255,255"}}},
      {"non-zero keeps the inner square",
       "0 g 0 0 40 40 re 10 10 20 20 re f", {{20, 20, "0,0,0"}, {5, 5, "0,0,0"}}},
      {"even-odd cuts it out", "0 g 0 0 40 40 re 10 10 20 20 re f*", {{20, 20, "255,255,255"}, {5, 5, "0,0,0"}}},
      {"stroke", "1 0 0 RG 4 w 5 20 m 35 20 l S", {{20, 20, "255,0,0"}, {20, 19, "255,0,0"}, {20, 24, "255,255,255"}}},
      {"a hairline covers the row of pixels it runs in", "1 0 0 RG 0 w 5 20.2 m 35 20.2 l S",
       {{20, 20, "255,0,0"}, {20, 19, "255,255,255"}, {20, 21, "255,255,255"}}},
      {"a dashed hairline shows its dashes", "1 0 0 RG 0 w [4 4] 0 d 5 20.2 m 35 20.2 l S",
       {{7, 20, "255,0,0"}, {11, 20, "255,255,255"}, {15, 20, "255,0,0"}}},
      {"clip lasts until Q",
       "q 0 0 15 40 re W n 1 0 0 rg 0 0 40 40 re f Q 0 1 0 rg 30 30 5 5 re f",
       {{5, 5, "255,0,0"}, {20, 5, "255,255,255"}, {32, 32, "0,255,0"}}},
      {"clip by a triangle",
       "q 0 0 m 40 0 l 0 40 l h W n 0 g 0 0 40 40 re f Q", {{5, 5, "0,0,0"}, {35, 35, "255,255,255"}}},
      {"nothing paints after an invisible clip", "0 0 0 0 re W n 0 g 0 0 40 40 re f", {{20, 20, "255,255,255"}}},
      {"constant alpha", "/G gs 1 0 0 rg 0 0 40 40 re f", {{20, 20, "255,128,128"}}, "/ExtGState << /G << /ca 0.5 >> >>"},
      {"gray and CMYK", "0.5 g 0 0 20 40 re f 0 1 1 0 k 20 0 20 40 re f", {{5, 5, "128,128,128"}, {30, 5, "255,0,0"}}},
      {"Indexed", "/C cs 1 sc 0 0 40 40 re f", {{20, 20, "0,255,0"}},
       "/ColorSpace << /C [/Indexed /DeviceRGB 1 <FF000000FF00>] >>"},
      {"Separation to CMYK", "/S cs 1 sc 0 0 40 40 re f", {{20, 20, "0,255,255"}},
       "/ColorSpace << /S [/Separation /Spot /DeviceCMYK << /FunctionType 2 /Domain [0 1] /N 1 /C0 [0 0 0 0] "
       "/C1 [1 0 0 0] >>] >>"},
      {"form with matrix and BBox", "/F Do", {{5, 5, "0,0,255"}, {25, 25, "255,255,255"}}, "/XObject << /F 4 0 R >>",
       {stream("/Type /XObject /Subtype /Form /BBox [0 0 10 10] /Matrix [2 0 0 2 0 0]", "0 0 1 rg 0 0 20 20 re f")}},
      {"a pattern missing from the resources paints nothing", "/Pattern cs /P scn 0 0 40 40 re f",
       {{20, 20, "255,255,255"}}},
  };
  checkCases(cases);
}

// A clip path's mask gives the same coverage whatever order its rows are
// read in, through nested clips and after the inner one is gone, and long
// after the path itself. A is the triangle x + y < 40, B the one x < y.
TEST_F(PagePainterTest, ClipMasksReadInAnyOrder) {
  const std::string a = "0 0 m 40 0 l 0 40 l h W n ";
  const std::string b = "0 0 m 40 40 l 0 40 l h W n ";
  std::string otherPaths;
  for (int i = 0; i < 20; ++i) otherPaths += std::to_string(i) + " 0 m 40 " + std::to_string(i) + " l 20 40 l h f ";
  const std::vector<Case> cases = {
      {"bottom rows first, then the top, then the middle",
       "q " + a + "1 0 0 rg 0 0 40 5 re f 0 0 1 rg 0 30 40 10 re f 0 g 0 10 40 10 re f Q",
       {{2, 2, "255,0,0"}, {36, 2, "255,0,0"}, {2, 32, "0,0,255"}, {20, 35, "255,255,255"}, {5, 15, "0,0,0"},
        {30, 15, "255,255,255"}}},
      {"a clip inside a clip, top rows first",
       "q " + a + "q " + b + "0 g 0 30 40 10 re f 1 0 0 rg 0 0 40 10 re f Q Q",
       {{2, 35, "0,0,0"}, {10, 35, "255,255,255"}, {2, 5, "255,0,0"}, {8, 5, "255,255,255"}}},
      {"the outer clip's rows made after the inner one is gone",
       "q " + a + "q " + b + "0 g 0 30 40 10 re f Q 1 0 0 rg 0 0 40 10 re f Q",
       {{2, 35, "0,0,0"}, {10, 35, "255,255,255"}, {8, 5, "255,0,0"}, {30, 5, "255,0,0"}, {36, 8, "255,255,255"}}},
      {"other paths between the clip and its paint",
       "q " + a + "0 0 1 rg " + otherPaths + "1 0 0 rg 0 0 40 40 re f Q",
       {{2, 2, "255,0,0"}, {30, 5, "255,0,0"}, {5, 30, "255,0,0"}, {30, 30, "255,255,255"}}},
  };
  checkCases(cases);
}

// An image along the device's axes on edges between pixels: its edge rows
// and columns are partly covered, the rows between them wholly, upright and
// turned a quarter. It spans x 10.25 .. 30.75 and y 4.5 .. 14.75.
TEST_F(PagePainterTest, ImagesOnEdgesBetweenPixels) {
  const std::string resources = "/XObject << /I 4 0 R >>";
  const std::vector<std::string> image = {
      stream("/Type /XObject /Subtype /Image /Width 2 /Height 2 /ColorSpace /DeviceRGB /BitsPerComponent 8",
             std::string("\xff\0\0\xff\0\0\xff\0\0\xff\0\0", 12))};
  // Half of the bottom row's samples, 3/4 of the top row's and of the
  // side columns', 6/16 and 9/16 in two corners.
  const std::vector<Probe> probes = {{20, 3, "255,255,255"}, {20, 4, "255,127,127"},  {20, 5, "255,0,0"},
                                     {20, 13, "255,0,0"},    {20, 14, "255,63,63"},   {20, 15, "255,255,255"},
                                     {10, 9, "255,63,63"},   {30, 9, "255,63,63"},    {10, 4, "255,159,159"},
                                     {30, 14, "255,111,111"}, {31, 9, "255,255,255"}};
  checkCases({{"upright", "q 20.5 0 0 10.25 10.25 4.5 cm /I Do Q", probes, resources, image},
              {"turned", "q 0 10.25 -20.5 0 30.75 4.5 cm /I Do Q", probes, resources, image}});
}

// Blend modes paint every kind of object against what is below it.
TEST_F(PagePainterTest, BlendModes) {
  const std::string modes =
      "/ExtGState << /M << /BM /Multiply >> /S << /BM /Screen /ca 0.5 >> /D << /BM [/Foo /Difference] >> "
      "/L << /BM /Luminosity >> /N << /BM /Normal >> >>";
  const std::string cyan = "0 1 1 rg 0 0 40 40 re f ";
  const std::string kRed = "1 0 0 rg 0 0 40 40 re f ";
  const std::vector<Case> cases = {
      {"Multiply of fills", cyan + "/M gs 1 1 0 rg 0 0 40 40 re f", {{20, 20, "0,255,0"}}, modes},
      {"Multiply of a stroke", cyan + "/M gs 1 0 1 RG 6 w 0 20 m 40 20 l S", {{20, 20, "0,0,255"}}, modes},
      {"Screen at half alpha", "0 0 1 rg 0 0 40 40 re f /S gs 1 0 0 rg 0 0 40 40 re f", {{20, 20, "128,0,255"}},
       modes},
      {"Difference, the first known name of an array",
       "/D gs 0.2 0.4 1 rg 0 0 40 40 re f", {{20, 20, "204,153,0"}}, modes},
      // Gray 0.3 is the byte 77, a shade above red's luminosity.
      {"Luminosity of gray over red", "1 0 0 rg 0 0 40 40 re f /L gs 0.3 g 0 0 40 40 re f",
       {{20, 20, "255,1,1"}}, modes},
      {"Normal after a mode paints plainly", cyan + "/M gs /N gs 1 1 0 rg 0 0 40 40 re f", {{20, 20, "255,255,0"}},
       modes},
      {"a blend mode over white only paints where the shape is", "/M gs 1 1 0 rg 10 10 10 10 re f",
       {{15, 15, "255,255,0"}, {30, 30, "255,255,255"}}, modes},
      {"Multiply of an image", cyan + "/M gs q 40 0 0 40 0 0 cm /I Do Q", {{20, 20, "0,255,0"}},
       modes + " /XObject << /I 4 0 R >>",
       {stream("/Type /XObject /Subtype /Image /Width 1 /Height 1 /ColorSpace /DeviceRGB /BitsPerComponent 8",
               std::string("\xff\xff\0", 3))}},
  };
  checkCases(cases);
}

// A form of `content` over the page whose Group dictionary holds `group`
// besides /S /Transparency.
std::string groupForm(const std::string& group, const std::string& content) {
  return stream("/Type /XObject /Subtype /Form /BBox [0 0 40 40] /Group << /S /Transparency " + group +
                    " >> /Resources << /ExtGState << /M << /BM /Multiply >> /H << /ca 0.5 >> /S << /BM /Screen >> >> >>",
                content);
}

// Groups composite as a whole: their alpha and blend mode apply once to what
// they painted, isolated groups blend with nothing inside, knockout groups
// let each paint replace the earlier ones.
TEST_F(PagePainterTest, TransparencyGroups) {
  const std::string resources =
      "/XObject << /F 4 0 R >> /ExtGState << /H << /ca 0.5 >> /M << /BM /Multiply >> >>";
  const std::string overlapping = "1 0 0 rg 0 0 30 40 re f 0 0 1 rg 10 0 30 40 re f";
  const std::string cyan = "0 1 1 rg 0 0 40 40 re f ";
  const std::string kRed = "1 0 0 rg 0 0 40 40 re f ";
  // A group composites at the alpha byte of ca 0.5, 128.
  const std::vector<Case> cases = {
      {"a group at half alpha", "/H gs /F Do", {{5, 5, "255,127,127"}, {20, 5, "127,127,255"}}, resources,
       {groupForm("", overlapping)}},
      {"an isolated group at half alpha", "/H gs /F Do", {{5, 5, "255,128,128"}, {20, 5, "128,128,255"}},
       resources, {groupForm("/I true", overlapping)}},
      {"a plain group blends with the page", cyan + "/F Do", {{20, 20, "0,255,0"}}, resources,
       {groupForm("", "/M gs 1 1 0 rg 0 0 40 40 re f")}},
      {"an isolated group blends with nothing", cyan + "/F Do", {{20, 20, "255,255,0"}}, resources,
       {groupForm("/I true", "/M gs 1 1 0 rg 0 0 40 40 re f")}},
      {"a group under a blend mode", cyan + "/M gs /F Do", {{20, 20, "0,255,0"}, {35, 35, "0,255,255"}},
       resources, {groupForm("/I false", "1 1 0 rg 0 0 30 30 re f")}},
      // Inside a non-isolated group blue screens the red page to magenta;
      // freed of the red it started from, the group multiplies the page
      // by its own colour: red stays. Isolated, blue screens nothing and
      // multiplies red to black. Translucent blue over red comes out of
      // the backdrop as blue again, at half alpha.
      {"a non-isolated group under a blend mode leaves its backdrop out", kRed + "/M gs /F Do",
       {{20, 20, "255,0,0"}}, resources, {groupForm("", "/S gs 0 0 1 rg 0 0 40 40 re f")}},
      {"an isolated group under a blend mode", kRed + "/M gs /F Do", {{20, 20, "0,0,0"}}, resources,
       {groupForm("/I true", "/S gs 0 0 1 rg 0 0 40 40 re f")}},
      {"a translucent non-isolated group under a blend mode", kRed + "/M gs /F Do", {{20, 20, "128,0,0"}},
       resources, {groupForm("", "/H gs 0 0 1 rg 0 0 40 40 re f")}},
      {"knockout: the later paint replaces the earlier",
       "/F Do", {{5, 5, "255,128,128"}, {20, 5, "128,128,255"}}, resources,
       {groupForm("/K true", "/H gs " + overlapping)}},
      {"without knockout translucent paints pile up",
       "/F Do", {{20, 5, "128,64,192"}}, resources, {groupForm("/K false", "/H gs " + overlapping)}},
      {"an isolated knockout group", cyan + "/F Do", {{5, 5, "128,127,127"}, {20, 5, "0,127,255"}}, resources,
       {groupForm("/I true /K true", "/H gs " + overlapping)}},
      {"knockout under Multiply: each paint blends with the group's backdrop, not the paint before",
       cyan + "/F Do", {{5, 5, "0,0,0"}, {20, 5, "0,0,255"}}, resources,
       {groupForm("/K true", "/M gs " + overlapping)}},
      // Blue multiplies the cyan under the knockout group, not its red.
      {"a group in a knockout group starts from the knockout group's backdrop", cyan + "/F Do",
       {{20, 20, "0,0,255"}}, resources,
       {stream("/Type /XObject /Subtype /Form /BBox [0 0 40 40] /Group << /S /Transparency /K true >> "
               "/Resources << /XObject << /G 5 0 R >> >>",
               kRed + "/G Do"),
        groupForm("", "/M gs 0 0 1 rg 0 0 40 40 re f")}},
  };
  checkCases(cases);
  load("/F Do", resources, {groupForm("/I 1", overlapping)});
  EXPECT_EQ(reportedErrors(), "2");
}

// A page whose Group is a transparency group lies on the white paper as an
// isolated group: blend modes meet what the page painted, and where it
// painted nothing the paint keeps its own colour.
TEST_F(PagePainterTest, APageGroupIsIsolatedOnThePaper) {
  const std::string resources =
      "/ExtGState << /D << /BM /Difference >> /H << /ca 0.5 >> >> /XObject << /F 4 0 R >>";
  const std::string overlapping = "1 0 0 rg 0 0 30 10 re f 0 0 1 rg 10 0 30 10 re f";
  const std::vector<Case> cases = {
      {"Difference over nothing", "/D gs 0.2 0.4 1 rg 0 0 40 40 re f", {{20, 20, "51,102,255"}}, resources},
      {"Difference over the page's own paint", "1 0 0 rg 0 0 40 40 re f /D gs 0 0 1 rg 0 0 40 40 re f",
       {{20, 20, "255,0,255"}}, resources},
      {"a non-isolated group form inside blends with the page, not the paper",
       "/F Do", {{5, 30, "51,102,255"}}, resources, {groupForm("", "/S gs 0.2 0.4 1 rg 0 0 40 40 re f")}},
      {"without blend modes the page paints as on the paper", "/H gs " + overlapping,
       {{5, 5, "255,128,128"}, {20, 5, "128,64,192"}, {35, 5, "128,128,255"}}, "/ExtGState << /H << /ca 0.5 >> >>"},
  };
  pageEntries = "/Group << /S /Transparency /I false /CS /DeviceRGB >>";
  checkCases(cases);
  // A knockout page group: the later paint replaces the earlier (through
  // the group's raster, whose premultiplied bytes round half down).
  pageEntries = "/Group << /S /Transparency /K true >>";
  paint("/H gs " + overlapping, resources);
  EXPECT_EQ(at(20, 5), "127,127,255");
}

// Red to blue over t in [0, 1].
const std::string kRedBlue = "/Function << /FunctionType 2 /Domain [0 1] /C0 [1 0 0] /C1 [0 0 1] /N 1 >>";

std::string axial(const std::string& coords, const std::string& more = "") {
  return "<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [" + coords + "] " + kRedBlue + " " + more + " >>";
}

TEST_F(PagePainterTest, ShadingsBySh) {
  const std::string resources = "/Shading << /S 4 0 R >>";
  const std::string green = stream("/FunctionType 4 /Domain [0 1 0 1] /Range [0 1 0 1 0 1]", "{ pop pop 0 1 0 }");
  const std::vector<Case> cases = {
      {"axial, extended", "/S sh", {{5, 20, "255,0,0"}, {35, 20, "0,0,255"}}, resources,
       {axial("10 0 30 0", "/Extend [true true]")}},
      {"axial, not extended, Background ignored by sh", "/S sh", {{5, 20, "255,255,255"}, {35, 20, "255,255,255"}},
       resources, {axial("10 0 30 0", "/Background [0 1 0]")}},
      {"equal end points paint nothing", "/S sh", {{20, 20, "255,255,255"}}, resources,
       {axial("20 20 20 20", "/Extend [true true]")}},
      {"BBox clips", "/S sh", {{5, 20, "255,0,0"}, {30, 20, "255,255,255"}}, resources,
       {axial("10 0 30 0", "/Extend [true true] /BBox [0 0 20 40]")}},
      {"a BBox far beyond the page clips nothing of it", "/S sh", {{0, 0, "255,0,0"}, {39, 39, "0,0,255"}},
       resources, {axial("10 0 30 0", "/Extend [true true] /BBox [-2000000000 -2000000000 2000000000 2000000000]")}},
      {"one function per component", "/S sh", {{20, 20, "255,0,0"}}, resources,
       {"<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 40 0] /Function ["
        "<< /FunctionType 2 /Domain [0 1] /C0 [1] /C1 [1] /N 1 >> << /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [0] /N 1 >> "
        "<< /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [0] /N 1 >> ] >>"}},
      // Circles of radius 5 at x = 10 and x = 30: at x = 32.5 the larger
      // circle through the point lies beyond t = 1, the smaller one
      // (t = 0.875) paints; at 37.5 both lie beyond.
      {"radial, the smaller circle where the larger is not extended", "/S sh",
       {{32, 20, "32,0,223"}, {37, 20, "255,255,255"}}, resources,
       {"<< /ShadingType 3 /ColorSpace /DeviceRGB /Coords [10 20 5 30 20 5] " + kRedBlue + " >>"}},
      {"function-based inside its Domain", "/S sh", {{10, 20, "0,255,0"}, {30, 20, "255,255,255"}}, resources,
       {"<< /ShadingType 1 /ColorSpace /DeviceRGB /Domain [0 0.5 0 1] /Matrix [40 0 0 40 0 0] /Function 5 0 R >>",
        green}},
      {"a zero matrix paints nothing", "/S sh", {{10, 20, "255,255,255"}}, resources,
       {"<< /ShadingType 1 /ColorSpace /DeviceRGB /Matrix [0 0 0 0 5 5] /Function 5 0 R >>", green}},
      // floor answers reals, which mod divides as integers: a checkerboard
      // of squares 10 wide.
      {"a checkerboard of mod over reals", "/S sh", {{5, 5, "0,0,0"}, {15, 5, "255,255,255"}, {15, 15, "0,0,0"}},
       resources,
       {"<< /ShadingType 1 /ColorSpace /DeviceGray /Matrix [40 0 0 40 0 0] /Function 5 0 R >>",
        stream("/FunctionType 4 /Domain [0 1 0 1] /Range [0 1]", "{ 4 mul floor exch 4 mul floor add 2 mod }")}},
  };
  checkCases(cases);
}

TEST_F(PagePainterTest, ShadingPatterns) {
  const std::string fill = "/Pattern cs /P scn 0 0 40 40 re f";
  const std::vector<Case> cases = {
      {"Background outside the shading", fill, {{5, 20, "0,255,0"}, {20, 20, "122,0,133"}},
       "/Pattern << /P << /PatternType 2 /Shading 4 0 R >> >>", {axial("10 0 30 0", "/Background [0 1 0]")}},
      {"pattern Matrix", fill, {{15, 20, "255,0,0"}, {35, 20, "0,0,255"}},
       "/Pattern << /P << /PatternType 2 /Shading 4 0 R /Matrix [1 0 0 1 20 0] >> >>",
       {axial("0 0 10 0", "/Extend [true true]")}},
      {"a pattern in a form takes the form's space", "/F Do", {{10, 20, "242,0,13"}, {25, 20, "0,0,255"}},
       "/XObject << /F 5 0 R >> /Pattern << /P << /PatternType 2 /Shading 4 0 R >> >>",
       {axial("0 0 10 0", "/Extend [true true]"),
        stream("/Type /XObject /Subtype /Form /BBox [0 0 40 40] /Matrix [1 0 0 1 10 0]", fill)}},
      {"a shading without a source paints nothing", fill, {{20, 20, "255,255,255"}},
       "/Pattern << /P << /PatternType 2 /Shading 4 0 R >> >>", {axial("20 20 20 20", "/Extend [true true]")}},
  };
  checkCases(cases);
}

// Mesh data: records of (value, bits) fields, most significant bit first,
// each padded to a byte, in an ASCIIHex stream after `entries`.
using MeshRecord = std::vector<std::pair<uint32_t, int>>;
std::string meshStream(const std::string& entries, const std::vector<MeshRecord>& records) {
  std::string hex;
  for (const MeshRecord& record : records) {
    uint64_t bits = 0;
    int count = 0;
    auto flush = [&](bool partial) {
      while (count >= 8 || (partial && count > 0)) {
        const int shift = count >= 8 ? count - 8 : 0;
        const auto byte = static_cast<unsigned>(count >= 8 ? (bits >> shift) & 0xff : (bits << (8 - count)) & 0xff);
        static const char kDigits[] = "0123456789ABCDEF";
        hex += kDigits[byte >> 4];
        hex += kDigits[byte & 15];
        count = count >= 8 ? shift : 0;
      }
    };
    for (const auto& [value, width] : record) {
      bits = (bits << width) | value;
      count += width;
      flush(false);
    }
    flush(true);
  }
  return stream(entries + " /Filter /ASCIIHexDecode", hex + ">");
}

// Coordinates of 8 bits over [0, 51] (raw 5 x is x) and colours of 8 bits.
const std::string kMeshEntries = "/ColorSpace /DeviceRGB /BitsPerCoordinate 8 /BitsPerComponent 8 "
                                 "/Decode [0 51 0 51 0 1 0 1 0 1]";
MeshRecord meshVertex(int flag, uint32_t x, uint32_t y, uint32_t r, uint32_t g, uint32_t b) {
  MeshRecord record;
  if (flag >= 0) record.push_back({uint32_t(flag), 8});
  for (uint32_t v : {5 * x, 5 * y, r, g, b}) record.push_back({v, 8});
  return record;
}
// A patch of points in stream order and colours (r, g, b each).
MeshRecord meshPatch(int flag, const std::vector<std::pair<uint32_t, uint32_t>>& points,
                     const std::vector<std::array<uint32_t, 3>>& colours) {
  MeshRecord record{{uint32_t(flag), 8}};
  for (const auto& [x, y] : points) record.insert(record.end(), {{5 * x, 8}, {5 * y, 8}});
  for (const auto& c : colours) record.insert(record.end(), {{c[0], 8}, {c[1], 8}, {c[2], 8}});
  return record;
}

const std::string kFreeForm = "/ShadingType 4 /BitsPerFlag 8 " + kMeshEntries;
// The square (0, 0) to (40, 40) as a Coons patch with straight edges.
const std::vector<std::pair<uint32_t, uint32_t>> kSquarePatch = {
    {0, 0}, {0, 13}, {0, 27}, {0, 40}, {13, 40}, {27, 40}, {40, 40}, {40, 27}, {40, 13}, {40, 0}, {27, 0}, {13, 0}};

TEST_F(PagePainterTest, MeshShadings) {
  const std::string resources = "/Shading << /S 4 0 R >>";
  const std::vector<std::array<uint32_t, 3>> red4(4, {255, 0, 0});
  const std::string scale = "100000000 0 0 100000000 0 0 cm ";
  const std::vector<Case> cases = {
      {"a free-form triangle", "/S sh", {{5, 5, "255,0,0"}, {35, 35, "255,255,255"}}, resources,
       {meshStream(kFreeForm, {meshVertex(0, 0, 0, 255, 0, 0), meshVertex(0, 40, 0, 255, 0, 0),
                               meshVertex(0, 0, 40, 255, 0, 0)})}},
      // Flag 2 draws (0, 0), (0, 40), (40, 40), where flag 1 would draw
      // (40, 0), (0, 40), (40, 40).
      {"flag 2 continues from the first and last vertex", "/S sh",
       {{30, 5, "255,0,0"}, {30, 35, "255,0,0"}, {35, 30, "255,255,255"}}, resources,
       {meshStream(kFreeForm, {meshVertex(0, 0, 0, 255, 0, 0), meshVertex(0, 40, 0, 255, 0, 0),
                               meshVertex(0, 0, 40, 255, 0, 0), meshVertex(2, 40, 40, 255, 0, 0)})}},
      {"vertices before a first triangle are skipped", "/S sh", {{5, 5, "0,255,0"}, {35, 35, "255,255,255"}},
       resources,
       {meshStream(kFreeForm, {meshVertex(1, 40, 40, 255, 0, 0), meshVertex(0, 0, 0, 0, 255, 0),
                               meshVertex(0, 40, 0, 0, 255, 0), meshVertex(0, 0, 40, 0, 255, 0)})}},
      {"a lattice of two rows", "/S sh", {{5, 5, "0,0,255"}, {35, 35, "0,0,255"}}, resources,
       {meshStream("/ShadingType 5 /VerticesPerRow 2 " + kMeshEntries,
                   {meshVertex(-1, 0, 0, 0, 0, 255), meshVertex(-1, 40, 0, 0, 0, 255),
                    meshVertex(-1, 0, 40, 0, 0, 255), meshVertex(-1, 40, 40, 0, 0, 255)})}},
      {"a Function over a Domain of no width paints its one colour", "/S sh", {{5, 5, "0,255,0"}}, resources,
       {meshStream("/ShadingType 5 /VerticesPerRow 2 /ColorSpace /DeviceRGB /BitsPerCoordinate 8 "
                   "/BitsPerComponent 8 /Decode [0 51 0 51 0 1] /Function << /FunctionType 2 /Domain [0.5 0.5] "
                   "/C0 [0 1 0] /C1 [0 1 0] /N 1 >>",
                   {{{0, 8}, {0, 8}, {0, 8}}, {{200, 8}, {0, 8}, {255, 8}}, {{0, 8}, {200, 8}, {128, 8}},
                    {{200, 8}, {200, 8}, {255, 8}}})}},
      {"a lattice of one vertex a row paints nothing", "/S sh", {{20, 20, "255,255,255"}}, resources,
       {meshStream("/ShadingType 5 /VerticesPerRow 1 " + kMeshEntries,
                   {meshVertex(-1, 0, 0, 0, 0, 255), meshVertex(-1, 40, 0, 0, 0, 255)})}},
      {"a Coons patch", "/S sh", {{1, 1, "255,0,0"}, {20, 20, "255,0,0"}, {38, 38, "255,0,0"}}, resources,
       {meshStream("/ShadingType 6 /BitsPerFlag 8 " + kMeshEntries, {meshPatch(0, kSquarePatch, red4)})}},
      // Points of up to 1e7 under a matrix of scale 1e32: beyond the floats.
      {"a patch whose points overflow the device paints nothing", "q " + scale + scale + scale + scale + "/S sh Q",
       {{20, 20, "255,255,255"}}, resources,
       {meshStream("/ShadingType 6 /ColorSpace /DeviceRGB /BitsPerCoordinate 8 /BitsPerComponent 8 "
                   "/BitsPerFlag 8 /Decode [0 10000000 0 10000000 0 1 0 1 0 1]",
                   {meshPatch(0, kSquarePatch, red4)})}},
  };
  checkCases(cases);
}

TEST_F(PagePainterTest, FoldedPatchShowsTheLargerT) {
  // p_ij = (4 + 5 (i + j), Y_i) with Y = 8, 45, 45, 20: the rows rise and
  // fall back, so the patch lies twice over y = 20 .. 37, shifted by s. At
  // (18, 28) it is (s, t) = (0.23, 0.74), bluish, and (0.88, 0.1),
  // yellow; the part drawn later is the yellow one.
  std::vector<std::pair<uint32_t, uint32_t>> points;
  const uint32_t rows[4] = {8, 45, 45, 20};
  for (int k : {0, 1, 2, 3, 7, 11, 15, 14, 13, 12, 8, 4, 5, 6, 10, 9}) {
    points.push_back({uint32_t(4 + 5 * (k / 4 + k % 4)), rows[k / 4]});
  }
  paint("/S sh", "/Shading << /S 4 0 R >>",
        {meshStream("/ShadingType 7 /BitsPerFlag 8 " + kMeshEntries,
                    {meshPatch(0, points, {{255, 0, 0}, {0, 0, 255}, {0, 255, 0}, {255, 255, 0}})})});
  const size_t i = (static_cast<size_t>(kSize - 1 - 28) * kSize + 18) * 3;
  EXPECT_GT(pixels[i + 2], 100);
  EXPECT_LT(pixels[i], 100);
}

// A tiling pattern of `entries` whose cell paints `content`.
std::string tiling(const std::string& entries, const std::string& content) {
  return stream("/PatternType 1 /TilingType 1 " + entries, content);
}

TEST_F(PagePainterTest, TilingPatterns) {
  const std::string fill = "/Pattern cs /P scn 0 0 40 40 re f";
  const std::string pattern = "/Pattern << /P 4 0 R >>";
  // Cells two steps wide: each half lies under the other half of the
  // neighbour, and the cell painted last shows.
  const std::string halves = "1 0 0 rg 0 0 10 10 re f 0 0 1 rg 10 0 10 10 re f";
  const std::vector<Case> cases = {
      {"a coloured cell repeats, gaps where the BBox is smaller than the steps", fill,
       {{2, 2, "255,0,0"}, {12, 12, "255,0,0"}, {32, 2, "255,0,0"}, {7, 7, "255,255,255"}}, pattern,
       {tiling("/PaintType 1 /BBox [0 0 5 5] /XStep 10 /YStep 10", "1 0 0 rg 0 0 5 5 re f")}},
      {"a positive XStep paints the cells rightwards", fill, {{5, 5, "255,0,0"}, {25, 5, "255,0,0"}}, pattern,
       {tiling("/PaintType 1 /BBox [0 0 20 10] /XStep 10 /YStep 10", halves)}},
      {"a negative XStep paints them leftwards", fill, {{5, 5, "0,0,255"}, {25, 5, "0,0,255"}}, pattern,
       {tiling("/PaintType 1 /BBox [0 0 20 10] /XStep -10 /YStep 10", halves)}},
      {"an uncoloured cell takes the colour in the underlying space", "/U cs 0 0 1 /P scn 0 0 40 40 re f",
       {{2, 2, "0,0,255"}, {7, 7, "255,255,255"}}, pattern + " /ColorSpace << /U [/Pattern /DeviceRGB] >>",
       {tiling("/PaintType 2 /BBox [0 0 5 5] /XStep 10 /YStep 10", "1 0 0 rg 0 0 5 5 re f")}},
      {"the pattern Matrix moves the cells", fill, {{2, 2, "255,255,255"}, {5, 5, "255,0,0"}}, pattern,
       {tiling("/PaintType 1 /BBox [0 0 5 5] /XStep 10 /YStep 10 /Matrix [1 0 0 1 3 3]", "1 0 0 rg 0 0 5 5 re f")}},
      {"an empty BBox paints nothing", fill, {{2, 2, "255,255,255"}}, pattern,
       {tiling("/PaintType 1 /BBox [0 0 0 0] /XStep 10 /YStep 10", "1 0 0 rg 0 0 5 5 re f")}},
      {"a cell without Resources takes those of the page", fill, {{2, 2, "0,255,0"}},
       pattern + " /ColorSpace << /C [/Indexed /DeviceRGB 1 <FF000000FF00>] >>",
       {stream("/PatternType 1 /TilingType 1 /PaintType 1 /BBox [0 0 5 5] /XStep 10 /YStep 10",
               "/C cs 1 sc 0 0 5 5 re f")}},
      {"a period too large for a raster is drawn over the device", fill,
       {{10, 10, "255,0,0"}, {35, 35, "255,255,255"}}, pattern,
       {tiling("/PaintType 1 /BBox [0 0 30 30] /XStep 40000 /YStep 40", "1 0 0 rg 0 0 30 30 re f")}},
      {"a cell painting its own pattern stops nesting", fill, {{1, 1, "255,0,0"}}, pattern,
       {stream("/PatternType 1 /TilingType 1 /PaintType 1 /BBox [0 0 10 10] /XStep 10 /YStep 10",
               "/Pattern cs /P scn 0 0 10 10 re f 1 0 0 rg 0 0 2 2 re f")}},
  };
  checkCases(cases);
}

TEST_F(PagePainterTest, TilingCellDictionaries) {
  // Cells 10 x 20 from (1000.5, 2000): the lattice point nearest the origin
  // is (0.5, 0).
  load("", "", {tiling("/PaintType 1 /BBox [0 0 10 20] /XStep 10 /YStep 20 /Matrix [1 0 0 1 1000.5 2000]", "")});
  TilingCell cell;
  readTilingCell(cell, store::Dictionary(m_store->resolveReference({4, 0})), imaging::Matrix{});
  EXPECT_FLOAT_EQ(cell.matrix.e, 0.5f);
  EXPECT_FLOAT_EQ(cell.matrix.f, 0.0f);
  const std::string fill = "/Pattern cs /P scn 0 0 40 40 re f";
  const struct {
    const char* label;
    std::string content;
    std::string pattern;
  } malformed[] = {
      {"XStep 0", fill, tiling("/PaintType 1 /BBox [0 0 10 10] /XStep 0 /YStep 10", "")},
      {"PaintType 3", fill, tiling("/PaintType 3 /BBox [0 0 10 10] /XStep 10 /YStep 10", "")},
      {"no PaintType", fill, tiling("/BBox [0 0 10 10] /XStep 10 /YStep 10", "")},
      {"TilingType 4", fill, stream("/PatternType 1 /TilingType 4 /PaintType 1 /BBox [0 0 10 10] /XStep 10 /YStep 10", "")},
      {"a BBox that is no array", fill, tiling("/PaintType 1 /BBox 10 /XStep 10 /YStep 10", "")},
      {"PatternType 3", fill, stream("/PatternType 3", "")},
      {"an uncoloured pattern without an underlying space", "/Pattern cs 1 0 0 /P scn 0 0 40 40 re f",
       tiling("/PaintType 2 /BBox [0 0 10 10] /XStep 10 /YStep 10", "")},
      {"an uncoloured pattern without components", "/U cs /P scn 0 0 40 40 re f",
       tiling("/PaintType 2 /BBox [0 0 10 10] /XStep 10 /YStep 10", "")},
  };
  for (const auto& c : malformed) {
    SCOPED_TRACE(c.label);
    load(c.content, "/Pattern << /P 4 0 R >> /ColorSpace << /U [/Pattern /DeviceRGB] >>", {c.pattern});
    EXPECT_EQ(reportedErrors(), "2");
  }
}

// The tiles as "i,j i,j ...".
std::string tileList(const std::vector<Tile>& tiles) {
  std::string out;
  for (const Tile& t : tiles) out += (out.empty() ? "" : " ") + std::to_string(t.i) + "," + std::to_string(t.j);
  return out;
}

TEST(TilingTiles, PeriodAndDeviceTilesInTheOrderOfTheSteps) {
  const auto cell = [](float width, float xStep, float yStep, const imaging::Matrix& matrix = {}) {
    TilingCell c;
    c.bbox = FloatRect{0, 0, width, 10};
    c.xStep = xStep;
    c.yStep = yStep;
    c.matrix = matrix;
    return c;
  };
  // A BBox 2.5 steps wide reaches into the period from two steps before.
  EXPECT_EQ(tileList(periodTiles(cell(25, 10, 10))), "-2,0 -1,0 0,0");
  EXPECT_EQ(tileList(periodTiles(cell(25, -10, 10))), "0,0 -1,0 -2,0");
  EXPECT_EQ(tileList(periodTiles(cell(10, 10, 10))), "0,0");
  // The cells meeting (5, 5) to (25, 25), none more; rows downwards for a
  // negative YStep.
  EXPECT_EQ(tileList(deviceTiles(cell(10, 10, 10), IntRect{5, 5, 25, 25})), "0,0 1,0 2,0 0,1 1,1 2,1 0,2 1,2 2,2");
  EXPECT_EQ(tileList(deviceTiles(cell(10, 10, -10), IntRect{5, 5, 15, 15})), "0,1 1,1 0,0 1,0");
  // Under 45 degrees the first row meets the rectangle's corner only: its
  // columns are a few, and all rows hold well below the 15 x 15 tiles of
  // the bounding box.
  const float r = 0.70710678f;
  const std::vector<Tile> rotated = deviceTiles(cell(10, 10, 10, imaging::Matrix{r, r, -r, r, 0, 0}), {0, 0, 100, 100});
  ASSERT_FALSE(rotated.empty());
  int firstRow = 0;
  for (const Tile& t : rotated) firstRow += t.j == rotated.front().j ? 1 : 0;
  EXPECT_LE(firstRow, 3);
  EXPECT_LT(rotated.size(), 160u) << tileList(rotated);
}

TEST_F(PagePainterTest, MalformedShadingsAreReported) {
  const std::string resources = "/Shading << /S 4 0 R >>";
  const std::vector<std::string> shadings = {
      axial("0 0 40 0", "/Extend true"),
      axial("0 0 40 0", "/Extend [1 0]"),
      axial("0 0 40 0", "/AntiAlias 1"),
      axial("0 0 40 0", "/BBox [0 0 40]"),
      axial("0 0 40"),
      "<< /ShadingType 2 /Coords [0 0 40 0] " + kRedBlue + " >>",
      "<< /ShadingType 8 /ColorSpace /DeviceRGB >>",
      "<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 40 0] >>",
      // Too few outputs for RGB; a function of two inputs on an axis.
      "<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 40 0] /Function << /FunctionType 2 /Domain [0 1] "
      "/C0 [0] /C1 [1] /N 1 >> >>",
      // A triangle cut short after its first vertex; a flag above 2.
      meshStream(kFreeForm, {meshVertex(0, 0, 0, 255, 0, 0)}),
      meshStream(kFreeForm, {meshVertex(0, 0, 0, 255, 0, 0), meshVertex(0, 40, 0, 255, 0, 0),
                             meshVertex(0, 0, 40, 255, 0, 0), meshVertex(3, 40, 40, 0, 0, 255)}),
      // No bits a coordinate, a short Decode, a mesh that is no stream.
      meshStream("/ShadingType 4 /BitsPerFlag 8 /ColorSpace /DeviceRGB /BitsPerCoordinate 0 /BitsPerComponent 8 "
                 "/Decode [0 51 0 51 0 1 0 1 0 1]", {meshVertex(0, 0, 0, 255, 0, 0)}),
      meshStream("/ShadingType 4 /BitsPerFlag 8 /ColorSpace /DeviceRGB /BitsPerCoordinate 8 /BitsPerComponent 8 "
                 "/Decode [0 51 0 51 0 1]", {meshVertex(0, 0, 0, 255, 0, 0)}),
      "<< " + kFreeForm + " >>",
  };
  for (const std::string& shading : shadings) {
    SCOPED_TRACE(shading);
    load("/S sh", resources, {shading});
    EXPECT_EQ(reportedErrors(), "2");
  }
}

// An image XObject of `width` x `height` samples (`data`) and more entries.
std::string imageStream(int width, int height, const std::string& entries, const std::string& data) {
  return stream("/Type /XObject /Subtype /Image /Width " + std::to_string(width) + " /Height " +
                    std::to_string(height) + " " + entries,
                data);
}

// Image 4 0 R drawn over the whole page.
const std::string kWholePageImage = "q 40 0 0 40 0 0 cm /I Do Q";

TEST_F(PagePainterTest, ImagesAndTheirMasks) {
  const std::string rgb = "/ColorSpace /DeviceRGB /BitsPerComponent 8";
  const std::string gray = "/ColorSpace /DeviceGray /BitsPerComponent 8";
  const std::string image = "/XObject << /I 4 0 R >>";
  const std::string halfAlpha = "/XObject << /I 4 0 R >> /ExtGState << /G << /ca 0.5 >> >>";
  const std::string mask = "/Type /XObject /Subtype /Image /Width 2 /Height 1 /ImageMask true";
  const std::vector<Case> cases = {
      {"an RGB image", kWholePageImage, {{5, 20, "255,0,0"}, {35, 20, "0,0,255"}}, image,
       {imageStream(2, 1, rgb, std::string("\xff\0\0\0\0\xff", 6))}},
      {"the constant alpha weighs an image", "/G gs " + kWholePageImage, {{20, 20, "128,128,128"}}, halfAlpha,
       {imageStream(1, 1, gray, std::string(1, '\0'))}},
      {"an image mask paints the fill colour at the constant alpha", "/G gs 1 0 0 rg " + kWholePageImage,
       {{20, 20, "255,128,128"}}, halfAlpha, {imageStream(1, 1, "/ImageMask true", std::string(1, '\0'))}},
      {"a one-sample-wide image covers whole pixels", "q 20.5 0 0 40 10.25 0 cm /I Do Q",
       {{9, 20, "255,255,255"}, {10, 20, "0,0,0"}, {30, 20, "0,0,0"}, {31, 20, "255,255,255"}}, image,
       {imageStream(1, 4, gray, std::string(4, '\0'))}},
      {"an image whose filter cannot be decoded is left out", "/I Do 0 0 1 rg 0 0 10 10 re f",
       {{5, 5, "0,0,255"}, {20, 20, "255,255,255"}}, image, {imageStream(1, 1, gray + " /Filter /Unknown", "x")}},
      {"a stencil mask stream shows samples 0", kWholePageImage, {{5, 20, "0,255,0"}, {35, 20, "255,255,255"}},
       image, {imageStream(2, 1, rgb + " /Mask 5 0 R", std::string("\0\xff\0\0\xff\0", 6)), stream(mask, "\x40")}},
      {"a colour-key range masks its samples out", kWholePageImage, {{5, 20, "255,255,255"}, {35, 20, "0,0,0"}},
       image, {imageStream(2, 1, gray + " /Mask [100 255]", std::string("\xc8\0", 2))}},
      {"a soft mask weighs the image", kWholePageImage, {{5, 20, "0,0,0"}, {35, 20, "255,255,255"}}, image,
       {imageStream(2, 1, gray + " /SMask 5 0 R", std::string("\0\0", 2)),
        imageStream(2, 1, gray, std::string("\xff\0", 2))}},
      {"a 16-bit image keeps the high byte", kWholePageImage, {{20, 20, "18,18,18"}}, image,
       {imageStream(1, 1, "/ColorSpace /DeviceGray /BitsPerComponent 16", std::string("\x12\xff", 2))}},
      {"a picture drawn at eight times its size shows its samples as blocks", "q 16 0 0 2 0 19 cm /I Do Q",
       {{7, 20, "0,0,0"}, {8, 20, "255,255,255"}}, image, {imageStream(2, 1, gray, std::string("\0\xff", 2))}},
      {"an inline picture too", std::string("q 16 0 0 2 0 19 cm BI /W 2 /H 1 /CS /G /BPC 8 ID \0\xff EI Q", 56),
       {{7, 20, "0,0,0"}, {8, 20, "255,255,255"}}, "", {}},
      {"a picture that asks for Interpolate is smoothed", "q 16 0 0 2 0 19 cm /I Do Q",
       {{7, 20, "108,108,108"}, {8, 20, "147,147,147"}}, image,
       {imageStream(2, 1, gray + " /Interpolate true", std::string("\0\xff", 2))}},
      {"an image mask paints a shading pattern", "/Pattern cs /P scn " + kWholePageImage,
       {{5, 20, "255,0,0"}, {35, 20, "0,0,255"}},
       image + " /Pattern << /P << /PatternType 2 /Shading 5 0 R >> >>",
       {imageStream(1, 1, "/ImageMask true", std::string(1, '\0')), axial("10 0 30 0", "/Extend [true true]")}},
  };
  checkCases(cases);
}

// Luminosity groups of an ExtGState's soft mask that paint nothing: their
// backdrop decides.
TEST_F(PagePainterTest, SoftMasksOfTheGraphicsState) {
  const std::string group = stream("/Type /XObject /Subtype /Form /BBox [0 0 40 40] /Group << /S /Transparency "
                                   "/CS /DeviceGray >>",
                                   "");
  const std::string rgbGroup = stream("/Type /XObject /Subtype /Form /BBox [0 0 40 40] /Group << /S /Transparency "
                                      "/CS /DeviceRGB >>",
                                      "");
  const std::string states = "/ExtGState << /W << /SMask << /S /Luminosity /G 4 0 R /BC [1] >> >> "
                             "/K << /SMask << /S /Luminosity /G 5 0 R >> >> /N << /SMask /None >> "
                             "/H << /SMask << /S /Luminosity /G 4 0 R /BC [0.5] >> >> "
                             "/S << /SMask << /S /Saturation /G 4 0 R >> >> "
                             "/B << /SMask << /S /Luminosity /G 5 0 R /BC [1 1] >> >> >>";
  const std::vector<Case> cases = {
      {"a white backdrop shows everything", "/W gs 1 0 0 rg 0 0 40 40 re f", {{20, 20, "255,0,0"}}, states,
       {group, rgbGroup}},
      {"RGB's initial colour black masks everything", "/K gs 1 0 0 rg 0 0 40 40 re f", {{20, 20, "255,255,255"}},
       states, {group, rgbGroup}},
      {"None clears the mask", "/K gs /N gs 1 0 0 rg 0 0 40 40 re f", {{20, 20, "255,0,0"}}, states,
       {group, rgbGroup}},
      {"the mask ends with its q group", "q /K gs Q 1 0 0 rg 0 0 40 40 re f", {{20, 20, "255,0,0"}}, states,
       {group, rgbGroup}},
      {"a gray backdrop halves", "/H gs 0 g 0 0 40 40 re f", {{20, 20, "127,127,127"}}, states, {group, rgbGroup}},
  };
  checkCases(cases);
  for (const auto& [content, code] : std::vector<std::pair<std::string, int>>{{"/S gs", 5}, {"/B gs", 2}}) {
    SCOPED_TRACE(content);
    load(content, states, {group, rgbGroup});
    EXPECT_EQ(reportedErrors(), std::to_string(code));
  }
}

TEST_F(PagePainterTest, EdgesAreAntiAliasedAndGrayTargetsTakeOneChannel) {
  // A square from x = 10.5: the column it starts in is half covered.
  paint("0 g 10.5 0 10 40 re f");
  EXPECT_EQ(at(10, 20), "127,127,127");
  EXPECT_EQ(at(11, 20), "0,0,0");
  EXPECT_EQ(at(20, 20), "127,127,127");

  PdfBuilder pdf;
  pdf.object(1, "<< /Type /Catalog /Pages 2 0 R >>");
  pdf.object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  pdf.object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 4 4] /Contents 4 0 R >>");
  pdf.object(4, stream("", "1 0 0 rg 0 0 2 4 re f"));
  open(pdf.classic("/Root 1 0 R"));
  std::array<uint8_t, 16> gray;
  gray.fill(255);
  imaging::PageTarget target{gray.data(), 4, 4, 4, 1, {0, 0, 0}, true};
  drawPageContent(*m_store, m_store->pages().pageDictionary(0), imaging::Matrix{1, 0, 0, -1, 0, 4}, target);
  EXPECT_EQ(int{gray[0]}, 77);  // the gray of pure red
  EXPECT_EQ(int{gray[3]}, 255);
}

// A move, which draws no edge, leaves a rectangle's pixels as its scan
// conversion over the whole page makes them, whether the move comes before
// or after the rectangle and lies above or below it.
TEST_F(PagePainterTest, AStrayMoveLeavesARectanglesRowsAlone) {
  struct StrayMove {
    const char* label;
    float x, y, w, h;
    float moveX, moveY;
    bool moveFirst;
  };
  const StrayMove cases[] = {
      {"move before, below the rectangle", 3.3f, 20.5f, 10.4f, 9.7f, 1, 1, true},
      {"move after, above the rectangle", 3.3f, 2.5f, 10.4f, 9.7f, 1, 39, false},
  };
  const imaging::Matrix toDevice{1, 0, 0, -1, 0, kSize};
  TransientHeap& heap = context.transientHeap();
  for (const StrayMove& c : cases) {
    SCOPED_TRACE(c.label);
    auto text = [](float v) { return std::to_string(v); };
    const std::string move = text(c.moveX) + " " + text(c.moveY) + " m ";
    const std::string rect = text(c.x) + " " + text(c.y) + " " + text(c.w) + " " + text(c.h) + " re ";
    paint("0 g " + (c.moveFirst ? move + rect : rect + move) + "f");
    TransientHeapMark mark(heap);
    imaging::Path path(heap);
    if (c.moveFirst) path.append(c.moveX, c.moveY, imaging::kMoveTo);
    imaging::Path::rectangle(heap, c.x, c.y, c.w, c.h).forEach([&](const imaging::PathPoint& p) { path.append(p); });
    if (!c.moveFirst) path.append(c.moveX, c.moveY, imaging::kMoveTo);
    imaging::PathCoverageSource whole(heap, imaging::RasterBounds{0, 0, kSize, kSize, 0, kSize}, path, toDevice, false);
    std::vector<uint8_t> coverage(kSize);
    for (int32_t y = 0; y < kSize; ++y) {
      coverage.assign(kSize, 0);
      if (y >= whole.bounds.y0 && y < whole.bounds.y1) {
        whole.setRow(y);
        whole.coverageRow(whole.bounds.x0, whole.bounds.x1, coverage.data() + whole.bounds.x0);
      }
      std::vector<int> want(kSize);
      std::vector<int> got(kSize);
      for (int32_t x = 0; x < kSize; ++x) {
        want[x] = 255 - coverage[x];
        got[x] = pixels[(static_cast<size_t>(y) * kSize + static_cast<size_t>(x)) * 3];
      }
      EXPECT_EQ(got, want) << "device row " << y;
    }
  }
}

TEST_F(PagePainterTest, PathsMissingTheClipAreSkipped) {
  // Page units are two pixels: the 40 x 40 target is the square (0, 0) to
  // (20, 20) of user space.
  load("");
  const int32_t clip[4] = {0, 0, kSize, kSize};
  const content::RenderGStateFactory factory(m_store->context(), imaging::Matrix{2, 0, 0, 2, 0, 0}, clip);
  std::vector<uint8_t> rgb(kSize * kSize * 3);
  const imaging::PageTarget target{rgb.data(), kSize * 3, kSize, kSize, 3, {0, 1, 2}, false};
  const struct {
    const char* label;
    FloatRect box;
    bool stroke;
    float width;
    float miter;
    int visible;
  } cases[] = {
      {"fill inside", {5, 5, 10, 10}, false, 1, 10, 1},
      {"fill beyond the right edge", {25, 5, 30, 10}, false, 1, 10, 0},
      {"fill touching the right edge", {20, 5, 30, 10}, false, 1, 10, 0},
      {"fill overlapping the right edge", {19.9f, 5, 30, 10}, false, 1, 10, 1},
      {"filled line", {5, 10, 15, 10}, false, 1, 10, 0},
      {"stroked line", {5, 10, 15, 10}, true, 1, 10, 1},
      // Width 2 is 4 pixels: 1.4143 x 4 x 0.5 = 2.83 pixels of reach at
      // miter limit 1, 20 at miter limit 10.
      {"stroke out of reach", {22, 5, 30, 10}, true, 2, 1, 0},
      {"stroke reaching in by its miters", {22, 5, 30, 10}, true, 2, 10, 1},
      {"stroke reaching in by its width", {21, 5, 30, 10}, true, 2, 1, 1},
      {"stroke touching the top edge", {5, 30, 10, 40}, true, 2, 10, 0},
      // Hairlines reach 0.71 pixels: one pixel wide at 1.4143 x 0.5.
      {"hairline reaching in", {20.3f, 5, 30, 10}, true, 0, 1, 1},
      {"thin line reaching in as a hairline", {20.3f, 5, 30, 10}, true, 0.01f, 1, 1},
      {"hairline out of reach", {20.4f, 5, 30, 10}, true, 0, 1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    PaintCaches caches(m_store->context());
    RenderConsumer consumer(factory, target, caches);
    consumer.setLineWidth(c.width);
    consumer.setMiterLimit(c.miter);
    const float box[4] = {c.box.x0, c.box.y0, c.box.x1, c.box.y1};
    EXPECT_EQ(consumer.isPathBoxVisible(box, c.stroke), c.visible);
  }
}

TEST_F(PagePainterTest, SkippingPathsLeavesThePixelsAlone) {
  // Marks that lie outside the page or reach into it from there: the page
  // drawn alone must match the same page drawn 20 pixels into a larger
  // target, where nothing is outside. The hairline runs from outside the
  // page along its first column of pixels, which it covers.
  load(
      "0 0 1 RG 0 w 0.2 -10 m 0.2 50 l S "
      "1 0 0 RG 6 w 0 j 10 M -12 20 m -3 25 l -12 30 l S "
      "0 1 0 rg 41 10 m 50 10 l 50 20 l f "
      "0.5 g 10 -5 m 20 -5 25 -1 30 -0.5 c 30 -10 l f "
      "0 0 1 RG 4 w 0 J 10 41.5 m 30 41.5 l S "
      "1 J 3 w 41.5 20 m 41.5 20 l S "
      "q 0 0 20 20 re W n 0 g 25 25 10 10 re f Q");
  const std::vector<uint8_t> alone = draw(kSize, imaging::Matrix{1, 0, 0, -1, 0, kSize});
  const std::vector<uint8_t> inside = draw(2 * kSize, imaging::Matrix{1, 0, 0, -1, 20, 60});
  std::vector<uint8_t> crop;
  for (int32_t y = 20; y < 20 + kSize; ++y) {
    const auto row = inside.begin() + (y * 2 * kSize + 20) * 3;
    crop.insert(crop.end(), row, row + kSize * 3);
  }
  EXPECT_EQ(alone, crop);
  pixels = alone;
  EXPECT_EQ(at(0, 10), "0,0,255");  // the hairline, one whole pixel
  EXPECT_NE(at(0, 25), "255,255,255");  // the miter tip
  EXPECT_NE(at(20, 39), "255,255,255");  // the wide stroke above the page
}

TEST_F(PagePainterTest, APageAndItsFormsAreRecordedOnceForItsPaintsAndItsBounds) {
  load("0 0 1 rg 5 5 10 10 re f /F1 Do q 1 0 0 1 0 -20 cm /F1 Do Q", "/XObject << /F1 4 0 R >>",
       {stream("/Type /XObject /Subtype /Form /BBox [0 0 40 40]", "1 0 0 rg 20 20 10 10 re f")});
  PaintCaches caches(context);
  const imaging::Matrix device{1, 0, 0, -1, 0, kSize};
  const std::vector<uint8_t> first = draw(kSize, device, &caches);
  const content::ContentParser* recording = caches.programs().findPage(*m_store, m_store->pages().pageDictionary(0)).get();
  EXPECT_EQ(draw(kSize, device, &caches), first);
  const FloatRect bounds = pageContentBounds(*m_store, 0, caches);
  EXPECT_NEAR(bounds.x0, 5, 1);
  EXPECT_NEAR(bounds.x1, 30, 1);
  EXPECT_EQ(caches.programs().findPage(*m_store, m_store->pages().pageDictionary(0)).get(), recording);
  // The page and its form, drawn twice a paint, once each.
  EXPECT_EQ(caches.programs().size(), 2u);
  pixels = first;
  EXPECT_EQ(at(7, 7), "0,0,255");
  EXPECT_EQ(at(25, 25), "255,0,0");
  EXPECT_EQ(at(25, 5), "255,0,0");

  // The form's stream edited in place: the next paint parses it again.
  store::Dictionary form(get(4));
  const std::string green = "0 1 0 rg 20 20 10 10 re f";
  form.setStreamData(green.data(), green.size());
  pixels = draw(kSize, device, &caches);
  EXPECT_EQ(at(25, 25), "0,255,0");
  EXPECT_EQ(at(25, 5), "0,255,0");
  EXPECT_EQ(caches.programs().size(), 2u);
}

TEST_F(PagePainterTest, AFormWithoutResourcesReadsThoseOfEachContentDrawingIt) {
  // Form 4 has no resources: drawn by the page its /Fill is the page's
  // red square, drawn by form 5 (on the right) its /Fill is form 5's blue
  // one, in one paint and in a repaint.
  load("/X Do /Y Do", "/XObject << /X 4 0 R /Y 5 0 R /Fill 6 0 R >>",
       {stream("/Type /XObject /Subtype /Form /BBox [0 0 40 40]", "/Fill Do"),
        stream("/Type /XObject /Subtype /Form /BBox [0 0 40 40] /Resources << /XObject << /X 4 0 R /Fill 7 0 R >> >>",
               "1 0 0 1 20 0 cm /X Do"),
        stream("/Type /XObject /Subtype /Form /BBox [0 0 40 40]", "1 0 0 rg 0 0 10 10 re f"),
        stream("/Type /XObject /Subtype /Form /BBox [0 0 40 40]", "0 0 1 rg 0 0 10 10 re f")});
  PaintCaches caches(context);
  const imaging::Matrix device{1, 0, 0, -1, 0, kSize};
  for (int paint = 0; paint < 2; ++paint) {
    SCOPED_TRACE(paint);
    pixels = draw(kSize, device, &caches);
    EXPECT_EQ(at(5, 5), "255,0,0");
    EXPECT_EQ(at(25, 5), "0,0,255");
  }
}

TEST_F(PagePainterTest, AFormIsReadAgainWhenTheResourcesItReadAreEdited) {
  // Form 4 has no resources: its graphics state /GS comes from the page's,
  // read when the form is recorded. Edited in place, the page's /GS shows
  // in the next paint.
  load("/X Do", "/XObject << /X 4 0 R >> /ExtGState << /GS << /ca 0.5 >> >>",
       {stream("/Type /XObject /Subtype /Form /BBox [0 0 40 40]", "/GS gs 1 0 0 rg 0 0 10 10 re f")});
  PaintCaches caches(context);
  const imaging::Matrix device{1, 0, 0, -1, 0, kSize};
  pixels = draw(kSize, device, &caches);
  EXPECT_NE(at(5, 5), "255,0,0");
  store::Dictionary states(store::Dictionary(m_store->pages().pageDictionary(0).get("Resources")).get("ExtGState"));
  store::Dictionary(states.get("GS")).setReal("ca", 1.0f);
  pixels = draw(kSize, device, &caches);
  EXPECT_EQ(at(5, 5), "255,0,0");
}

// A recording keeps what it read through references: a graphics state's
// values, a nested form's box, a colour space; the rasters of images keep
// what the image read. Each of those objects edited
// in place shows in the next paint with the same caches, while the page
// and its forms themselves are unchanged.
TEST_F(PagePainterTest, EditsOfObjectsReadThroughReferencesShowInTheNextPaint) {
  struct EditCase {
    const char* label;
    std::string content;
    std::string resources;
    std::vector<std::string> extra;
    std::function<void()> edit;
    Probe before;
    Probe after;
  };
  const std::string redSquare = "1 0 0 rg 0 0 10 10 re f";
  const std::string form = "/Type /XObject /Subtype /Form /BBox [0 0 40 40]";
  // Fonts whose glyph "A" fills the left or the right half of the em.
  const std::string boxLeft = testio::readFile(BOOKENGINE_TEST_DATA "/render/box-left.ttf");
  const std::string boxRight = testio::readFile(BOOKENGINE_TEST_DATA "/render/box-right.ttf");
  ASSERT_FALSE(boxLeft.empty() || boxRight.empty());
  const std::vector<EditCase> cases = {
      {"a graphics state of its own",
       "/GS gs " + redSquare,
       "/ExtGState << /GS 4 0 R >>",
       {"<< /ca 0.5 >>"},
       [this] { store::Dictionary(get(4)).setReal("ca", 1.0f); },
       {5, 5, "255,128,128"},
       {5, 5, "255,0,0"}},
      {"the graphics states of a dictionary of their own",
       "/GS gs " + redSquare,
       "/ExtGState 4 0 R",
       {"<< /GS << /ca 0.5 >> >>"},
       [this] { store::Dictionary(store::Dictionary(get(4)).get("GS")).setReal("ca", 1.0f); },
       {5, 5, "255,128,128"},
       {5, 5, "255,0,0"}},
      {"a graphics state read by a form without resources",
       "/X Do",
       "/XObject << /X 4 0 R >> /ExtGState << /GS 5 0 R >>",
       {stream(form, "/GS gs " + redSquare), "<< /ca 0.5 >>"},
       [this] { store::Dictionary(get(5)).setReal("ca", 1.0f); },
       {5, 5, "255,128,128"},
       {5, 5, "255,0,0"}},
      {"a fill colour space of its own",
       "/CS cs 1 sc 0 0 10 10 re f",
       "/ColorSpace << /CS 4 0 R >>",
       {"[/Indexed /DeviceRGB 1 <FF000000FF00>]"},
       [this] { store::Array(get(4)).setString(3, "\xff\0\0\0\0\xff", 6); },
       {5, 5, "0,255,0"},
       {5, 5, "0,0,255"}},
      {"the colour space an inline image names",
       "q 10 0 0 10 0 0 cm BI /W 1 /H 1 /CS /CS /BPC 8 ID \x01 EI Q",
       "/ColorSpace 4 0 R",
       {"<< /CS /DeviceGray >>", "[/Indexed /DeviceRGB 1 <FF00000000FF>]"},
       [this] {
         store::Dictionary spaces(get(4));
         spaces.remove("CS");
         spaces.setReference("CS", store::Reference{5, 0});
       },
       {5, 5, "1,1,1"},
       {5, 5, "0,0,255"}},
      {"the box of a nested form",
       "/X Do",
       "/XObject << /X 4 0 R >>",
       {stream(form + " /Resources << /XObject << /Y 5 0 R >> >>", "/Y Do"), stream(form, redSquare)},
       [this] {
         store::Array box(store::Dictionary(get(5)).get("BBox"));
         box.setReal(2, 5.0f);
         box.setReal(3, 5.0f);
       },
       {7, 7, "255,0,0"},
       {7, 7, "255,255,255"}},
      {"the matrix of a nested form",
       "/X Do",
       "/XObject << /X 4 0 R >>",
       {stream(form + " /Resources << /XObject << /Y 5 0 R >> >>", "/Y Do"),
        stream(form + " /Matrix [1 0 0 1 0 0]", redSquare)},
       [this] { store::Array(store::Dictionary(get(5)).get("Matrix")).setReal(4, 20.0f); },
       {25, 5, "255,255,255"},
       {25, 5, "255,0,0"}},
      {"the program of a font",
       "BT /F1 40 Tf 0 5 Td (A) Tj ET",
       "/Font << /F1 4 0 R >>",
       {"<< /Type /Font /Subtype /TrueType /BaseFont /BoxFixture /FirstChar 65 /LastChar 65 /Widths [1000] "
        "/Encoding /WinAnsiEncoding /FontDescriptor 5 0 R >>",
        "<< /Type /FontDescriptor /FontName /BoxFixture /Flags 32 /FontBBox [0 0 1000 700] /ItalicAngle 0 "
        "/Ascent 800 /Descent -200 /CapHeight 700 /StemV 80 /FontFile2 6 0 R >>",
        stream("", boxLeft)},
       [this, &boxRight] { store::Dictionary(get(6)).setStreamData(boxRight.data(), boxRight.size()); },
       {10, 20, "0,0,0"},
       {30, 20, "0,0,0"}},
      {"the samples of an image",
       kWholePageImage,
       "/XObject << /I 4 0 R >>",
       {imageStream(1, 1, "/ColorSpace /DeviceGray /BitsPerComponent 8", std::string(1, '\0'))},
       [this] { store::Dictionary(get(4)).setStreamData("\xff", 1); },
       {20, 20, "0,0,0"},
       {20, 20, "255,255,255"}},
      {"the colour space of an image",
       kWholePageImage,
       "/XObject << /I 4 0 R >>",
       {imageStream(1, 1, "/ColorSpace 5 0 R /BitsPerComponent 8", "\x01"), "[/Indexed /DeviceRGB 1 <FF000000FF00>]"},
       [this] { store::Array(get(5)).setString(3, "\xff\0\0\0\0\xff", 6); },
       {20, 20, "0,255,0"},
       {20, 20, "0,0,255"}},
      {"the soft mask of an image",
       kWholePageImage,
       "/XObject << /I 4 0 R >>",
       {imageStream(1, 1, "/ColorSpace /DeviceGray /BitsPerComponent 8 /SMask 5 0 R", std::string(1, '\0')),
        imageStream(1, 1, "/ColorSpace /DeviceGray /BitsPerComponent 8", std::string(1, '\0'))},
       [this] { store::Dictionary(get(5)).setStreamData("\xff", 1); },
       {20, 20, "255,255,255"},
       {20, 20, "0,0,0"}},
  };
  const imaging::Matrix device{1, 0, 0, -1, 0, kSize};
  for (const EditCase& c : cases) {
    SCOPED_TRACE(c.label);
    load(c.content, c.resources, c.extra);
    PaintCaches caches(context);
    pixels = draw(kSize, device, &caches);
    EXPECT_EQ(at(c.before.x, c.before.y), c.before.colour);
    c.edit();
    pixels = draw(kSize, device, &caches);
    EXPECT_EQ(at(c.after.x, c.after.y), c.after.colour);
  }
}

// After an edit the recordings that read an edited object are never
// replayed: the next recording that comes in drops them, also those no
// content draws any more. The others stay.
TEST_F(PagePainterTest, RecordingsReadBeforeAnEditGoWithTheNextRecording) {
  load("/X Do /Y Do", "/XObject << /X 4 0 R /Y 5 0 R >>",
       {stream("/Type /XObject /Subtype /Form /BBox [0 0 40 40]", "1 0 0 rg 0 0 10 10 re f"),
        stream("/Type /XObject /Subtype /Form /BBox [0 0 40 40]", "0 1 0 rg 20 20 10 10 re f")});
  PaintCaches caches(context);
  const imaging::Matrix device{1, 0, 0, -1, 0, kSize};
  (void)draw(kSize, device, &caches);
  EXPECT_EQ(caches.programs().size(), 3u);
  // Form X edited and no longer drawn; form Y drawn as before.
  const std::string red = "1 0 0 rg 0 0 5 5 re f";
  store::Dictionary(get(4)).setStreamData(red.data(), red.size());
  const std::string plain = "0 0 1 rg 0 0 10 10 re f /Y Do";
  store::Dictionary(get(6)).setStreamData(plain.data(), plain.size());
  const store::OptionalObject<store::Dictionary> pageResources =
      store::Dictionary(m_store->pages().pageDictionary(0).get("Resources"));
  const content::ContentParser* formY = caches.programs().find(store::Dictionary(get(5)), pageResources).get();
  pixels = draw(kSize, device, &caches);
  EXPECT_EQ(at(5, 5), "0,0,255");
  EXPECT_EQ(at(25, 25), "0,255,0");
  EXPECT_EQ(caches.programs().size(), 2u);
  EXPECT_EQ(caches.programs().find(store::Dictionary(get(5)), pageResources).get(), formY);
}

// Two pages, each with a graphics state of its own; page 1 draws the form
// 8. An edit stales the recordings that read the edited object and leaves
// the others cached: the next paint replays the same recording.
TEST_F(PagePainterTest, AnEditStalesOnlyTheRecordingsThatReadTheEditedObject) {
  struct EditCase {
    const char* label;
    std::function<void()> edit;
    bool firstStale;
    bool secondStale;
  };
  const auto page = [this](int index) { return m_store->pages().pageDictionary(index); };
  // What adding an annotation with an appearance to page 2 writes.
  const auto annotate = [&] {
    const store::Object list = m_store->createObject(store::ObjectType::kArray);
    page(1).setReference("Annots", store::Reference{list.heap()->number, 0});
    store::Dictionary annotation(m_store->createObject(store::ObjectType::kDictionary));
    annotation.setName("Subtype", "Ink");
    annotation.setReference("P", m_store->pages().pageReference(1));
    const store::Reference appearance = m_store->createStreamObject();
    const std::string ink = "0 0 1 RG 2 w 5 5 m 30 30 l S";
    store::Dictionary(m_store->resolveReference(appearance)).setStreamData(ink.data(), ink.size());
    annotation.setReference("AP", appearance);
    store::Array(list).appendReference(store::Reference{annotation.heap()->number, 0});
  };
  const std::vector<EditCase> cases = {
      {"page 1's graphics state", [this] { store::Dictionary(get(7)).setReal("ca", 1.0f); }, true, false},
      {"page 2's graphics state", [this] { store::Dictionary(get(9)).setReal("ca", 1.0f); }, false, true},
      {"the form page 1 draws", [this] { store::Array(store::Dictionary(get(8)).get("BBox")).setReal(2, 5.0f); }, true,
       false},
      {"page 2's content stream",
       [this] {
         const std::string blue = "/GS gs 0 0 1 rg 0 0 10 10 re f";
         store::Dictionary(get(6)).setStreamData(blue.data(), blue.size());
       },
       false, true},
      {"page 1's own resources", [&] { page(0).getDictionary("Resources").setInteger("Unused", 1); }, true, false},
      {"an annotation added to page 2", annotate, false, false},
      {"page 2 turned", [&] { page(1).setInteger("Rotate", 90); }, false, false},
      {"an object created", [this] { (void)m_store->createObject(store::ObjectType::kDictionary); }, false, false},
  };
  for (const EditCase& c : cases) {
    SCOPED_TRACE(c.label);
    PdfBuilder pdf;
    pdf.object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    pdf.object(2, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 /MediaBox [0 0 40 40] >>");
    pdf.object(3,
               "<< /Type /Page /Parent 2 0 R /Contents 5 0 R "
               "/Resources << /ExtGState << /GS 7 0 R >> /XObject << /X 8 0 R >> >> >>");
    pdf.object(4, "<< /Type /Page /Parent 2 0 R /Contents 6 0 R /Resources << /ExtGState << /GS 9 0 R >> >> >>");
    pdf.object(5, stream("", "/GS gs /X Do"));
    pdf.object(6, stream("", "/GS gs 1 0 0 rg 0 0 10 10 re f"));
    pdf.object(7, "<< /ca 0.5 >>");
    pdf.object(8, stream("/Type /XObject /Subtype /Form /BBox [0 0 40 40]", "1 0 0 rg 0 0 10 10 re f"));
    pdf.object(9, "<< /ca 0.5 >>");
    open(pdf.classic("/Root 1 0 R"));
    PaintCaches caches(context);
    const imaging::Matrix device{1, 0, 0, -1, 0, kSize};
    // The pixels of both pages, painted with `with` (null: caches of the
    // paint's own).
    const auto paintBoth = [&](PaintCaches* with) {
      std::vector<std::vector<uint8_t>> pages;
      for (int index = 0; index < 2; ++index) {
        std::vector<uint8_t>& rgb = pages.emplace_back(static_cast<size_t>(kSize * kSize * 3), 255);
        const imaging::PageTarget target{rgb.data(), kSize * 3, kSize, kSize, 3, {0, 1, 2}, false};
        drawPageContent(*m_store, page(index), device, target, with);
      }
      return pages;
    };
    const auto recording = [&](int index) { return caches.programs().findPage(*m_store, page(index)).get(); };
    (void)paintBoth(&caches);
    const content::ContentParser* first = recording(0);
    const content::ContentParser* second = recording(1);
    c.edit();
    EXPECT_EQ(recording(0) != first, c.firstStale);
    EXPECT_EQ(recording(1) != second, c.secondStale);
    // The kept recordings paint what a paint without them does.
    EXPECT_EQ(paintBoth(&caches), paintBoth(nullptr));
  }
}

TEST_F(PagePainterTest, RecordingsPastTheByteBudgetGoFirstUnlessRunning) {
  load("0 0 1 rg 5 5 10 10 re f", "",
       {stream("/Type /XObject /Subtype /Form /BBox [0 0 40 40]", "0 g"),
        stream("/Type /XObject /Subtype /Form /BBox [0 0 40 40]", "1 g")});
  const store::Dictionary page = m_store->pages().pageDictionary(0);
  const store::Dictionary first(get(4));
  const store::Dictionary second(get(5));
  ProgramCache programs(context, 0);
  {
    // A program in use stays, and so does the one just parsed.
    const std::shared_ptr<content::ContentParser> running = programs.findPage(*m_store, page);
    (void)programs.find(first, std::nullopt);
    EXPECT_EQ(programs.size(), 2u);
  }
  (void)programs.find(second, std::nullopt);
  EXPECT_EQ(programs.size(), 1u);
  ProgramCache roomy(context);
  (void)roomy.findPage(*m_store, page);
  (void)roomy.find(first, std::nullopt);
  (void)roomy.find(second, std::nullopt);
  EXPECT_EQ(roomy.size(), 3u);
}

// Forms of many paths each, drawn by one page: their recordings are much
// larger than their content streams.
std::vector<std::string> heavyForms(int count) {
  std::string paths;
  for (int i = 0; i < 4000; ++i) paths += "1 1 m 2 2 l 3 1 l 4 2 l 5 1 l 6 2 l 7 1 l 8 2 l h S\n";
  std::vector<std::string> forms;
  for (int i = 0; i < count; ++i) forms.push_back(stream("/Type /XObject /Subtype /Form /BBox [0 0 40 40]", paths));
  return forms;
}

// What the recordings hold, as the cache charges them.
template <size_t N>
size_t recordedBytes(const std::shared_ptr<content::ContentParser> (&recordings)[N]) {
  size_t bytes = 0;
  for (const auto& recording : recordings) bytes += sizeof(content::ContentParser) + recording->heap().totalBytes();
  return bytes;
}

// The recordings are cached bytes of the context: an allocation past its
// soft limit purges the idle ones when nothing else cached would free
// enough (the forms' recordings are some 2.7 MB, all else cached 13 kB).
TEST_F(PagePainterTest, AnAllocationPastTheSoftLimitPurgesIdleRecordings) {
  load("/F1 Do /F2 Do /F3 Do /F4 Do", "/XObject << /F1 4 0 R /F2 5 0 R /F3 6 0 R /F4 7 0 R >>", heavyForms(4));
  PaintCaches caches(context);
  const imaging::Matrix device{1, 0, 0, -1, 0, kSize};
  const std::vector<uint8_t> first = draw(kSize, device, &caches);
  EXPECT_EQ(caches.programs().size(), 5u);
  const MemoryLimits limits = context.memory().limits();
  const uint32_t inUse = context.memory().inUse();
  context.memory().setLimits({1000000, inUse + 100000, 1000000, 1000});
  void* block = context.memory().alloc(400000);
  EXPECT_NE(block, nullptr);
  context.memory().free(block);
  EXPECT_LT(caches.programs().size(), 5u);
  context.memory().setLimits(limits);
  // The dropped recordings are parsed again for the next paint.
  EXPECT_EQ(draw(kSize, device, &caches), first);
  EXPECT_EQ(caches.programs().size(), 5u);
}

// A paint grows the recordings it replays: once it ends, the context's
// cache accounting charges them what they hold, before any later lookup.
TEST_F(PagePainterTest, APaintLeavesItsRecordingsChargedWhatTheyHold) {
  load("/F1 Do /F2 Do /F1 Do", "/XObject << /F1 4 0 R /F2 5 0 R >>", heavyForms(2));
  const imaging::Matrix device{1, 0, 0, -1, 0, kSize};
  // A paint without the caches first, so that the document's own caches
  // hold what they keep of its objects.
  (void)draw(kSize, device);
  const uint32_t before = context.caches().cachedBytes();
  PaintCaches caches(context);
  (void)draw(kSize, device, &caches);
  const uint32_t charged = context.caches().cachedBytes() - before;
  const store::Dictionary page = m_store->pages().pageDictionary(0);
  const store::OptionalObject<store::Dictionary> pageResources = store::Dictionary(page.get("Resources"));
  const std::shared_ptr<content::ContentParser> recordings[] = {
      caches.programs().findPage(*m_store, page), caches.programs().find(store::Dictionary(get(4)), pageResources),
      caches.programs().find(store::Dictionary(get(5)), pageResources)};
  EXPECT_EQ(caches.programs().size(), 3u);
  EXPECT_EQ(charged, recordedBytes(recordings));
}

// A file whose bytes in [holeStart, holeEnd) have not arrived while `hole`
// is set: reading them raises {"quorrin_dataio", 0}, data not there yet.
class ArrivingSource final : public BlockSource {
 public:
  ArrivingSource(AppContext& context, const std::string& bytes, size_t holeStart, size_t holeEnd)
      : BlockSource(context), m_bytes(bytes), m_holeStart(holeStart), m_holeEnd(holeEnd) {}
  [[nodiscard]] BlockRef getBlockAt(int64_t position) override {
    const auto start = static_cast<size_t>(position);
    if (position < 0 || start >= m_bytes.size()) return BlockRef();
    if (hole && start >= m_holeStart && start < m_holeEnd) raiseError(makeError(kDataIoDomain, 0));
    const size_t end = hole && start < m_holeStart ? m_holeStart : m_bytes.size();
    return makeViewBlock(context(), reinterpret_cast<const uint8_t*>(m_bytes.data()) + start, end - start, nullptr);
  }
  [[nodiscard]] int64_t length() const override { return static_cast<int64_t>(m_bytes.size()); }
  [[nodiscard]] size_t footprint() const override { return sizeof(*this); }

  bool hole = false;

 private:
  const std::string& m_bytes;
  size_t m_holeStart;
  size_t m_holeEnd;
};

// A paint that stops on data not there yet leaves its recordings partial;
// the next paint replays them from the cache and parses on, and once it
// ends the accounting charges them what they hold then.
TEST_F(PagePainterTest, APaintResumingPartialRecordingsLeavesThemChargedWhatTheyHold) {
  m_bytes = std::make_unique<std::string>(squarePageFile(kSize, "/F1 Do", "/XObject << /F1 4 0 R >>", heavyForms(1)));
  // The second half of the form's data arrives late.
  const size_t data = m_bytes->find("stream", m_bytes->find("/Subtype /Form"));
  const size_t dataEnd = m_bytes->find("endstream", data);
  ASSERT_NE(dataEnd, std::string::npos);
  const RCPtr<ArrivingSource> source = RCPtr<ArrivingSource>::adopt(
      context, constructInBlock<ArrivingSource>(context, context, *m_bytes, (data + dataEnd) / 2, dataEnd));
  m_source = source;
  m_file = std::make_unique<store::testing::RecordingSource>(static_cast<int64_t>(m_bytes->size()), false);
  m_store = std::make_unique<store::Store>(*m_source, *m_file);
  m_store->openFileStructure();
  const imaging::Matrix device{1, 0, 0, -1, 0, kSize};
  // A paint without the caches first, so that the document's own caches
  // hold what they keep of its objects.
  (void)draw(kSize, device);
  source->hole = true;
  const uint32_t before = context.caches().cachedBytes();
  PaintCaches caches(context);
  try {
    (void)draw(kSize, device, &caches);
    ADD_FAILURE() << "the paint went past the missing bytes";
  } catch (const ErrorRecord& error) {
    EXPECT_STREQ(error.category, kDataIoDomain);
  }
  EXPECT_EQ(caches.programs().size(), 2u);
  source->hole = false;
  ASSERT_NO_THROW((void)draw(kSize, device, &caches));
  const uint32_t charged = context.caches().cachedBytes() - before;
  const store::Dictionary page = m_store->pages().pageDictionary(0);
  const std::shared_ptr<content::ContentParser> recordings[] = {
      caches.programs().findPage(*m_store, page),
      caches.programs().find(store::Dictionary(get(4)), store::Dictionary(page.get("Resources")))};
  EXPECT_EQ(caches.programs().size(), 2u);
  for (const auto& recording : recordings) EXPECT_TRUE(recording->complete());
  EXPECT_EQ(charged, recordedBytes(recordings));
}

// A purge drops a program only while no paint holds it.
TEST_F(PagePainterTest, PurgesDropOnlyTheProgramsNoPaintHolds) {
  load("/F1 Do", "/XObject << /F1 4 0 R >>", {stream("/Type /XObject /Subtype /Form /BBox [0 0 40 40]", "0 g")});
  ProgramCache programs(context);
  const store::Dictionary page = m_store->pages().pageDictionary(0);
  std::shared_ptr<content::ContentParser> running = programs.findPage(*m_store, page);
  (void)programs.find(store::Dictionary(get(4)), std::nullopt);
  EXPECT_EQ(programs.size(), 2u);
  (void)context.caches().purge(0, false);
  EXPECT_EQ(programs.size(), 1u);
  const content::ContentParser* kept = running.get();
  running.reset();
  EXPECT_EQ(programs.findPage(*m_store, page).get(), kept);
  (void)context.caches().purge(0, false);
  EXPECT_EQ(programs.size(), 0u);
}

// A program still held when its cache goes outlives the cache; letting go
// of it then reaches nothing of the cache.
TEST_F(PagePainterTest, AHeldProgramOutlivesItsCache) {
  load("0 0 1 rg 5 5 10 10 re f");
  std::shared_ptr<content::ContentParser> held;
  {
    ProgramCache programs(context);
    held = programs.findPage(*m_store, m_store->pages().pageDictionary(0));
  }
  EXPECT_TRUE(held->reads().current());
  held.reset();
}

// With limits so small that nearly every allocation purges, the paints
// (the second after an edit, so that its page and form are parsed again
// while purges drop what is idle) match paints without a program cache.
TEST_F(PagePainterTest, PurgesWhileAPaintParsesLeaveItsProgramsAlone) {
  load("/F1 Do /F2 Do /F1 Do", "/XObject << /F1 4 0 R /F2 5 0 R >>", heavyForms(2));
  const imaging::Matrix device{1, 0, 0, -1, 0, kSize};
  const MemoryLimits limits = context.memory().limits();
  PaintCaches caches(context);
  (void)draw(kSize, device, &caches);
  const std::string content = "/F2 Do 0 0 1 rg 5 5 10 10 re f /F1 Do";
  store::Dictionary(get(6)).setStreamData(content.data(), content.size());
  const std::string form = "1 0 0 rg 20 20 10 10 re f";
  store::Dictionary(get(4)).setStreamData(form.data(), form.size());
  const std::vector<uint8_t> alone = draw(kSize, device);
  context.memory().setLimits({1, limits.hardLimit, limits.trackLimit, 1});
  EXPECT_EQ(draw(kSize, device, &caches), alone);
  EXPECT_EQ(draw(kSize, device, &caches), alone);
  context.memory().setLimits(limits);
}

}  // namespace
}  // namespace quorrin::pdf::render
