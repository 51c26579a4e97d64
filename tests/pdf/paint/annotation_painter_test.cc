/*
 * Checks the colours that annotation painting leaves on a page, and the matrix that fits an
 * appearance onto its rectangle. The fixture tests build a small PDF in memory with load(), paint
 * its annotations into a shared pixel buffer with paint(), and read colours back with at(), so the
 * calls must come in that order. The caches are passed into paint() by the caller, which lets a
 * test keep them over several paints and look at the programs they hold. The matrix test needs no
 * document and compares coefficients directly.
 */
#include "pdf/paint/annotation_painter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../../test_pdf_file.h"
#include "../store/pdf_test_support.h"
#include "pdf/paint/page_painter.h"
#include "pdf/paint/paint_caches.h"

namespace quorrin::pdf::render {
namespace {

using store::testing::PdfBuilder;
using store::testing::raisedCode;

// The tests' stream objects, by a shorter name.
constexpr auto& stream = testpdf::streamObject;

// A red appearance filling its box [0 0 10 10].
const std::string kRedForm = stream("/Type /XObject /Subtype /Form /BBox [0 0 10 10]", "1 0 0 rg 0 0 10 10 re f");

// Pixels per unit, and the target's size.
constexpr int32_t kScale = 2;
constexpr int32_t kSize = 40 * kScale;

// 40 x 40 pages whose annotations are painted over an empty page at two
// pixels per unit, y down.
class AnnotationPainterTest : public store::testing::StoreTestBase {
 protected:
  // A page whose "Annots" is `annots`; objects 5.. are `extra`.
  void load(const std::string& annots, const std::vector<std::string>& extra) {
    PdfBuilder pdf;
    pdf.object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    pdf.object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    pdf.object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 40 40] /Contents 4 0 R /Annots " + annots + " >>");
    pdf.object(4, stream("", ""));
    // Numbering starts at 5 because 1 to 4 are the catalog, page tree, page and empty content;
    // extra[0] is therefore "5 0 R" and extra[1] "6 0 R" in the tests' strings.
    for (size_t i = 0; i < extra.size(); ++i) pdf.object(static_cast<int>(5 + i), extra[i]);
    open(pdf.classic("/Root 1 0 R"));
  }
  void paint(PaintCaches& caches) {
    // Starting from white on every paint keeps marks of an earlier paint from satisfying a later
    // check.
    pixels.assign(static_cast<size_t>(kSize * kSize * 3), 255);
    imaging::PageTarget target{pixels.data(), kSize * 3, kSize, kSize, 3, {0, 1, 2}, false};
    // Flips y while scaling: page point (10, 30) lands on device (2 * 10, 80 - 2 * 30) = (20, 20).
    const imaging::Matrix device{kScale, 0, 0, -kScale, 0, kSize};
    drawPageAnnotations(*m_store, m_store->pages().pageDictionary(0), device, device, target, caches);
  }
  // The colour of the first pixel of page unit square (x, y) (y up), as
  // "r,g,b".
  std::string at(int x, int y) const {
    // A unit square covers two rows and two columns of pixels; this takes its lower left one. For
    // (10, 20) that is row 79 - 40 = 39, column 20. Both x and y must stay within 0..39, as
    // nothing checks the index.
    const size_t i = (static_cast<size_t>(kSize - 1 - kScale * y) * kSize + static_cast<size_t>(kScale * x)) * 3;
    return std::to_string(pixels[i]) + "," + std::to_string(pixels[i + 1]) + "," + std::to_string(pixels[i + 2]);
  }

  std::vector<uint8_t> pixels;
};

// An expected colour at a page unit square, written exactly as at() spells it.
struct Probe {
  int x;
  int y;
  const char* colour;
};

TEST_F(AnnotationPainterTest, WhatIsDrawnAndHow) {
  const char* white = "255,255,255";
  const char* red = "255,0,0";
  struct Case {
    const char* label;
    std::string annotation;  // object 5; object 6 is kRedForm unless `extra` says otherwise
    std::vector<Probe> probes;
    // A case that lists its own objects replaces the red form instead of adding to it, so its
    // first entry becomes object 6.
    std::vector<std::string> extra = {kRedForm};
  };
  // Probes sit on both sides of an edge: with Rect 10..30, squares 10 and 29 are the outermost
  // inside and 9 is outside. A border of width 2 covers squares 10 and 11 and leaves 12 white. For
  // C out of range, 1.5 keeps 0.5 and gives 128, while -0.25 wraps to 0.75 and gives 191.
  const std::vector<Case> cases = {
      {"appearance fitted onto Rect", "/Subtype /Square /Rect [10 10 30 30] /AP << /N 6 0 R >>",
       {{11, 11, red}, {29, 29, red}, {9, 20, white}, {31, 20, white}}},
      {"Hidden", "/Subtype /Square /F 2 /Rect [10 10 30 30] /AP << /N 6 0 R >>", {{20, 20, white}}},
      {"NoView", "/Subtype /Square /F 32 /Rect [10 10 30 30] /AP << /N 6 0 R >>", {{20, 20, white}}},
      {"a reply", "/Subtype /Text /IRT 3 0 R /Rect [10 10 30 30] /AP << /N 6 0 R >>", {{20, 20, white}}},
      {"appearance state chosen by AS", "/Subtype /Widget /AS /On /Rect [10 10 30 30] /AP << /N << /On 6 0 R >> >>",
       {{20, 20, red}}},
      {"AS naming a missing state", "/Subtype /Widget /AS /On /Rect [10 10 30 30] /AP << /N << /Off 6 0 R >> >>",
       {{20, 20, white}}},
      {"empty BBox", "/Subtype /Square /Rect [10 10 30 30] /AP << /N 6 0 R >>", {{20, 20, white}},
       {stream("/BBox [0 0 0 10]", "1 0 0 rg 0 0 10 10 re f")}},
      {"collapsing form matrix", "/Subtype /Square /Rect [10 10 30 30] /AP << /N 6 0 R >>", {{20, 20, white}},
       {stream("/BBox [0 0 10 10] /Matrix [1 0 0 0 0 0]", "1 0 0 rg 0 0 10 10 re f")}},
      {"link without appearance: a black frame inside Rect", "/Subtype /Link /Rect [10 10 30 30]",
       {{10, 20, "0,0,0"}, {29, 20, "0,0,0"}, {20, 20, white}, {9, 20, white}}},
      {"red link border of width 2", "/Subtype /Link /Rect [10 10 30 30] /C [1 0 0] /BS << /W 2 >>",
       {{11, 20, red}, {12, 20, white}}},
      {"C out of range keeps the fraction", "/Subtype /Link /Rect [10 10 30 30] /C [1.5 -0.25 0]",
       {{10, 20, "128,191,0"}}},
      {"C with two components: no border", "/Subtype /Link /Rect [10 10 30 30] /C [0 0]", {{10, 20, white}}},
      {"BS width 0: no border", "/Subtype /Link /Rect [10 10 30 30] /BS << /W 0 >>", {{10, 20, white}}},
      {"underline", "/Subtype /Link /Rect [10 10 30 30] /BS << /W 2 /S /U >>",
       {{20, 11, "0,0,0"}, {20, 8, white}, {20, 29, white}, {10, 20, white}}},
      {"Border without a dash array as element 3", "/Subtype /Link /Rect [10 10 30 30] /Border [0 0 1 5]",
       {{10, 20, white}}},
      {"Border of width 0", "/Subtype /Link /Rect [10 10 30 30] /Border [0 0 0]", {{10, 20, white}}},
      {"a non-link without appearance", "/Subtype /Square /Rect [10 10 30 30]", {{10, 20, white}}},
      {"Invisible link with appearance: a border", "/Subtype /Link /F 1 /Rect [10 10 30 30] /AP << /N 6 0 R >>",
       {{10, 20, "0,0,0"}, {20, 20, white}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    std::vector<std::string> extra = {"<< " + c.annotation + " >>"};
    extra.insert(extra.end(), c.extra.begin(), c.extra.end());
    load("[5 0 R]", extra);
    // Every case opens another document that uses object numbers 5 and 6 again, so it gets caches
    // of its own.
    PaintCaches caches(context);
    paint(caches);
    for (const Probe& p : c.probes) EXPECT_EQ(at(p.x, p.y), p.colour) << p.x << "," << p.y;
  }
}

TEST_F(AnnotationPainterTest, MalformedAnnotationsAreSkippedOthersEndThePass) {
  // The first has a Rect that is no array, the second is drawn.
  load("[5 0 R 6 0 R]", {"<< /Subtype /Link /Rect 7 >>", "<< /Subtype /Link /Rect [10 10 30 30] /C [1 0 0] >>"});
  PaintCaches caches(context);
  paint(caches);
  EXPECT_EQ(at(10, 20), "255,0,0");

  // Here Annots is the plain number 5, not a reference to object 5. That, like an array entry that
  // resolves to a number, raises an error instead of being skipped.
  load("5", {"<< >>"});
  EXPECT_EQ(raisedCode([&] { paint(caches); }), kMalformedData);
  load("[5 0 R]", {"12"});
  EXPECT_EQ(raisedCode([&] { paint(caches); }), kMalformedData);
}

TEST_F(AnnotationPainterTest, ProgramsAreParsedOnceAndAgainAfterAnEdit) {
  load("[5 0 R]", {"<< /Subtype /Square /Rect [10 10 30 30] /AP << /N 6 0 R >> >>", kRedForm});
  PaintCaches caches(context);
  paint(caches);
  const store::Dictionary form(get(6));
  // Keeps just the raw address, to be compared and not dereferenced. Holding the returned pointer
  // itself would count as a running program, and the next find would answer with a different one.
  const content::ContentParser* first = caches.programs().find(form, std::nullopt).get();
  paint(caches);
  EXPECT_EQ(caches.programs().find(form, std::nullopt).get(), first);
  EXPECT_EQ(caches.programs().size(), 1u);
  {
    // While it runs, a program is not handed out again.
    const auto running = caches.programs().find(form, std::nullopt);
    // The inner scope ends the hold on the program before the edit below.
    EXPECT_NE(caches.programs().find(form, std::nullopt), running);
  }

  // An edit of the appearance stream in place: the next paint shows it.
  store::Dictionary edited(get(6));
  const std::string blue = "0 0 1 rg 0 0 10 10 re f";
  edited.setStreamData(blue.data(), blue.size());
  paint(caches);
  EXPECT_EQ(at(20, 20), "0,0,255");
  // Still one entry: the program parsed after the edit does not pile up beside the stale one.
  EXPECT_EQ(caches.programs().size(), 1u);
}

TEST(AppearanceMatrixTest, FitZoomAndRotation) {
  // The rectangle is 20 x 40 and the box 10 x 10, so the plain fit scales by 2 and 4 and moves the
  // origin to (10, 20).
  const FloatRect rect{10, 20, 30, 60};
  const FloatRect box{0, 0, 10, 10};
  const imaging::Matrix identity{};
  const imaging::Matrix page{1, 0, 0, -1, 0, 100};
  struct Case {
    const char* label;
    int32_t flags;
    imaging::Matrix form;
    imaging::Matrix base;
    // Zoom is judged by the device matrix against the base: twice the base halves the appearance
    // under NoZoom, but half the base does not enlarge it.
    imaging::Matrix device;
    // The expected matrix includes the form's own. A form that doubles makes the box 20 x 20,
    // leaving a fit of 1 and 2, and the product is again 2 and 4. In the rotated case the box
    // corner (0, 10) goes to (-4 * 10 + 50, 60) = (10, 60), the corner that stays fixed.
    imaging::Matrix want;
  };
  const Case cases[] = {
      {"plain fit", 0, identity, page, page, {2, 0, 0, 4, 10, 20}},
      {"form matrix taken first", 0, {2, 0, 0, 2, 0, 0}, page, page, {2, 0, 0, 4, 10, 20}},
      {"NoZoom at scale 2: half size from the top-left", kAnnotationNoZoom, identity, page, {2, 0, 0, -2, 0, 200},
       {1, 0, 0, 2, 10, 40}},
      {"NoZoom at scale 0.5: full size", kAnnotationNoZoom, identity, page, {0.5f, 0, 0, -0.5f, 0, 50},
       {2, 0, 0, 4, 10, 20}},
      {"NoRotate on an unrotated page changes nothing", kAnnotationNoRotate, identity, page, page,
       {2, 0, 0, 4, 10, 20}},
      // A page turned a quarter (y down): the appearance is turned back
      // about its top-left corner (10, 60).
      {"NoRotate on a rotated page", kAnnotationNoRotate, identity, {0, 1, 1, 0, 0, 0}, {0, 1, 1, 0, 0, 0},
       {0, 2, -4, 0, 50, 60}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    imaging::Matrix m;
    ASSERT_TRUE(appearanceMatrix(c.flags, rect, c.form, box, c.base, c.device, m));
    EXPECT_FLOAT_EQ(m.a, c.want.a);
    EXPECT_FLOAT_EQ(m.b, c.want.b);
    EXPECT_FLOAT_EQ(m.c, c.want.c);
    EXPECT_FLOAT_EQ(m.d, c.want.d);
    EXPECT_FLOAT_EQ(m.e, c.want.e);
    EXPECT_FLOAT_EQ(m.f, c.want.f);
  }
  // Neither a form matrix that flattens the box nor a box without width can be scaled onto the
  // rectangle; the call then returns false and leaves the output as it was.
  imaging::Matrix untouched{7, 0, 0, 7, 0, 0};
  EXPECT_FALSE(appearanceMatrix(0, rect, imaging::Matrix{0, 0, 0, 0, 0, 0}, box, page, page, untouched));
  EXPECT_FALSE(appearanceMatrix(0, rect, identity, FloatRect{0, 0, 0, 10}, page, page, untouched));
  EXPECT_EQ(untouched.a, 7);
}

}  // namespace
}  // namespace quorrin::pdf::render
