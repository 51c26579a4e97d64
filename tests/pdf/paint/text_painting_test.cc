// Text painted by the rendering consumer: the rendering modes (fill,
// stroke, invisible and the clipping modes, whose clip lasts until the Q of
// the group), Type 3 glyphs run as content, and fonts that are missing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../../test_io.h"
#include "../../test_pdf_file.h"
#include "../store/pdf_test_support.h"
#include "pdf/paint/page_painter.h"
#include "pdf/paint/paint_caches.h"

namespace quorrin::pdf::render {
namespace {

using store::testing::PdfBuilder;

// The tests' stream objects, by a shorter name.
constexpr auto& stream = testpdf::streamObject;

constexpr int32_t kSize = 60;
constexpr const char* kTrueType = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// A Type 3 font whose "a" is a unit square and whose "b" shows "b" again
// (a glyph drawing itself).
const std::string kType3Font =
    "<< /Type /Font /Subtype /Type3 /FontBBox [0 0 1000 1000] /FontMatrix [0.001 0 0 0.001 0 0] "
    "/CharProcs << /a 7 0 R /b 8 0 R >> /Encoding << /Differences [97 /a /b] >> /FirstChar 97 /LastChar 98 "
    "/Widths [1000 1000] /Resources << /Font << /T3 6 0 R >> >> >>";

// 60 x 60 pages at one pixel per unit (y down) with a TrueType font /F
// (DejaVu Sans, embedded) and the Type 3 font /T3.
class TextPaintingTest : public store::testing::StoreTestBase {
 protected:
  void SetUp() override {
    m_program = testio::readFile(kTrueType);
    if (m_program.empty()) GTEST_SKIP() << kTrueType << " is not installed";
  }

  void paint(const std::string& content) {
    PdfBuilder pdf;
    pdf.object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    pdf.object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    pdf.object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 60 60] /Contents 4 0 R "
                  "/Resources << /Font << /F 5 0 R /T3 6 0 R >> "
                  "/ExtGState << /A << /ca 0.5 >> /N << /TK false >> >> >> >>");
    pdf.object(4, stream("", content));
    std::string widths;
    for (int code = 32; code < 127; ++code) widths += " 600";
    pdf.object(5, "<< /Type /Font /Subtype /TrueType /BaseFont /DejaVuSans /FirstChar 32 /LastChar 126 /Widths [" +
                      widths + "] /Encoding /WinAnsiEncoding /FontDescriptor 9 0 R >>");
    pdf.object(6, kType3Font);
    pdf.object(7, stream("", "1000 0 0 0 1000 1000 d1 0 0 1000 1000 re f"));
    pdf.object(8, stream("", "1000 0 0 0 1000 1000 d1 BT /T3 1 Tf (b) Tj ET 0 0 500 500 re f"));
    pdf.object(9, "<< /Type /FontDescriptor /FontName /DejaVuSans /Flags 32 /FontBBox [-1021 -463 1793 1232] "
                  "/ItalicAngle 0 /Ascent 928 /Descent -236 /CapHeight 729 /StemV 80 /FontFile2 10 0 R >>");
    pdf.object(10, stream("", m_program));
    open(pdf.classic("/Root 1 0 R"));
    pixels.assign(static_cast<size_t>(kSize * kSize * 3), 255);
    imaging::PageTarget target{pixels.data(), kSize * 3, kSize, kSize, 3, {0, 1, 2}, false};
    PaintCaches caches(context);
    drawPageContent(*m_store, m_store->pages().pageDictionary(0), imaging::Matrix{1, 0, 0, -1, 0, kSize}, target, &caches);
  }

  // Pixels darker than mid-gray.
  [[nodiscard]] int dark() const {
    int count = 0;
    for (size_t i = 0; i < pixels.size(); i += 3) count += pixels[i] < 128 ? 1 : 0;
    return count;
  }
  // The red channel at page point (x, y) (y up).
  [[nodiscard]] int red(int x, int y) const { return pixels[(static_cast<size_t>(kSize - 1 - y) * kSize + x) * 3]; }

  std::string m_program;
  std::vector<uint8_t> pixels;
};

TEST_F(TextPaintingTest, RenderingModes) {
  // A bold "H" of 50 units: Tr 0 fills it, Tr 1 strokes its outline only.
  paint("BT /F 50 Tf 5 10 Td (H) Tj ET");
  const int filled = dark();
  EXPECT_GT(filled, 300);
  EXPECT_LT(red(30, 30), 128);  // the crossbar
  paint("BT /F 50 Tf 5 10 Td 1 Tr 1.5 w (H) Tj ET");
  EXPECT_GT(dark(), 50);
  EXPECT_LT(dark(), filled);
  paint("BT /F 50 Tf 5 10 Td 3 Tr (H) Tj ET");
  EXPECT_EQ(dark(), 0);
  // Tr 2 paints the fill and the stroke: more than the fill alone. A
  // hairline stroke that looks like the fill is left out; one in another
  // colour is drawn.
  paint("BT /F 50 Tf 5 10 Td 2 Tr 2 w (H) Tj ET");
  EXPECT_GT(dark(), filled);
  paint("BT /F 50 Tf 5 10 Td 2 Tr 0.01 w (H) Tj ET");
  EXPECT_EQ(dark(), filled);
  paint("BT /F 50 Tf 5 10 Td 2 Tr 0.01 w 0 0 0.5 RG (H) Tj ET");
  EXPECT_GT(dark(), filled);
}

TEST_F(TextPaintingTest, ClippingModesClipUntilTheGroupEnds) {
  paint("BT /F 50 Tf 5 10 Td (H) Tj ET");
  const int glyph = dark();
  // Tr 7 paints nothing; the rectangle after ET fills the glyph's shape.
  paint("q BT /F 50 Tf 5 10 Td 7 Tr (H) Tj ET 0 g 0 0 60 60 re f Q");
  EXPECT_NEAR(dark(), glyph, glyph / 50);
  // Tr 4 fills and clips: the same; after Q the clip is gone.
  paint("q BT /F 50 Tf 5 10 Td 4 Tr (H) Tj ET Q 0 g 0 0 1 1 re f");
  EXPECT_NEAR(dark(), glyph + 1, glyph / 50);
  // A clipping text object without glyphs clips everything away.
  paint("q BT /F 50 Tf 7 Tr () Tj ET 0 g 0 0 60 60 re f Q");
  EXPECT_EQ(dark(), 0);
  // The clip takes effect at ET, not before.
  paint("q BT /F 50 Tf 5 10 Td 7 Tr (H) Tj 0 g 0 0 60 60 re f ET Q");
  EXPECT_EQ(dark(), kSize * kSize);
}

TEST_F(TextPaintingTest, Type3GlyphsRunAsContentAndSelfDrawingStops) {
  // "a" is a unit square: 10 x 10 pixels at size 10, in the fill colour.
  paint("BT /T3 10 Tf 20 20 Td 1 0 0 rg (aa) Tj ET");
  EXPECT_EQ(dark(), 0);
  EXPECT_EQ(red(25, 25), 255);
  EXPECT_EQ(pixels[(static_cast<size_t>(kSize - 1 - 25) * kSize + 25) * 3 + 1], 0);
  EXPECT_EQ(pixels[(static_cast<size_t>(kSize - 1 - 25) * kSize + 35) * 3 + 1], 0);
  EXPECT_EQ(pixels[(static_cast<size_t>(kSize - 1 - 25) * kSize + 45) * 3 + 1], 255);
  // "b" shows itself: the nesting stops at its limit, nothing is raised,
  // and what follows the text still paints.
  paint("BT /T3 10 Tf 20 20 Td (b) Tj ET 0 g 0 0 5 5 re f");
  EXPECT_LT(red(2, 2), 128);
}

TEST_F(TextPaintingTest, TranslucentTextKnocksOutItsOwnOverlaps) {
  // Unit squares of 10 pixels overlapping by half, red at ca 0.5: with text
  // knockout (the default) the glyphs of one text object are one shape, so
  // their overlap composites once, whether one TJ or two shows draw them;
  // without knockout, or across two text objects, twice. Each composites
  // over the page as it was where the object began to knock out.
  const auto green = [&](int x) { return pixels[(static_cast<size_t>(kSize - 1 - 25) * kSize + x) * 3 + 1]; };
  struct Case {
    const char* name;
    std::string content;
    int overlap;
  };
  const std::string text = "BT /T3 10 Tf 20 20 Td 1 0 0 rg ";
  const Case cases[] = {
      {"one array", "/A gs " + text + "[(a) 500 (a)] TJ ET", 128},
      {"two shows", "/A gs " + text + "(a) Tj -5 0 Td (a) Tj ET", 128},
      {"no knockout", "/N gs /A gs " + text + "[(a) 500 (a)] TJ ET", 64},
      {"two objects", "/A gs " + text + "(a) Tj ET " + text + "5 0 Td (a) Tj ET", 64},
      {"alpha set inside", text + "/A gs (a) Tj -5 0 Td (a) Tj ET", 128},
      // The first square under a clip ended inside the object: the second
      // composites over the page where the first was clipped away.
      {"clip ended inside", "/A gs " + text + "q 20 0 5 60 re W n (a) Tj Q 1 0 0 1 25 20 Tm (a) Tj ET", 128},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    paint(c.content);
    EXPECT_EQ(green(22), 128);
    EXPECT_EQ(green(27), c.overlap);
  }
}

TEST_F(TextPaintingTest, MissingFontsShowNothing) {
  // A Tf name without a font entry leaves the earlier font; text without
  // any font draws nothing and raises nothing.
  paint("BT (H) Tj ET 0 g 0 0 5 5 re f");
  EXPECT_EQ(dark(), 25);
  paint("BT /F 50 Tf /Nothing 20 Tf 5 10 Td (H) Tj ET");
  EXPECT_GT(dark(), 300);
}

}  // namespace
}  // namespace quorrin::pdf::render
