#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include <string>
#include <vector>

#include "../../test_io.h"
#include "../../test_pdf_file.h"
#include "../store/pdf_test_support.h"
#include "pdf/content/content_parser.h"
#include "pdf/fonts/font_cache.h"
#include "pdf/paint/page_painter.h"
#include "pdf/paint/paint_caches.h"
#include "pdf/paint/program_cache.h"
#include "pdf/text/page_text_cache.h"
#include "pdf/text/page_text_consumer.h"
#include "pdf/text/text_only_font.h"
#include "runtime/try_frame.h"

namespace quorrin::pdf::text {
namespace {

using store::testing::PdfBuilder;

// A Type 3 font whose 256 codes are 500 units wide and read through its
// ToUnicode as themselves, except 1 (the fi ligature), 2 (a soft hyphen),
// 3 and 4 (two ideographs), 5 (a surrogate pair), 6 and 7 (the angle
// quotation marks) and 0x95 (a bullet).
const char* const kToUnicode =
    "/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
    "1 begincodespacerange <00> <FF> endcodespacerange\n"
    "1 beginbfrange <20> <7E> <0020> endbfrange\n"
    "8 beginbfchar <01> <FB01> <02> <00AD> <03> <4E2D> <04> <6587> <05> <D83DDE00> <06> <00AB> <07> <00BB>\n"
    "<95> <2022> endbfchar\n"
    "endcmap CMapName currentdict /CMap defineresource pop end end\n";

using testpdf::streamObject;

class PageTextTest : public store::testing::StoreTestBase {
 protected:
  // The text of a 600 x 800 page showing `content` in font /T; its form /X
  // (at 100 100, which may draw itself) shows `form`.
  void load(const std::string& content, const std::string& form, const std::string& annots = "[]") {
    std::string widths;
    for (int i = 0; i < 256; ++i) widths += " 500";
    PdfBuilder pdf;
    pdf.object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    pdf.object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    pdf.object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 600 800] /Annots " + annots + " /Contents 4 0 R /Resources << /Font << /T 5 0 R "
                  ">> /XObject << /X 8 0 R >> >> >>");
    pdf.object(4, streamObject("", content));
    pdf.object(5, "<< /Type /Font /Subtype /Type3 /FontBBox [0 0 500 700] /FontMatrix [0.001 0 0 0.001 0 0] "
                  "/CharProcs << /g 6 0 R >> /Encoding << /Differences [0 /g] >> /FirstChar 0 /LastChar 255 /Widths [" +
                      widths + "] /ToUnicode 7 0 R >>");
    pdf.object(6, streamObject("", "500 0 0 0 500 700 d1 0 0 500 700 re f"));
    pdf.object(7, streamObject("", kToUnicode));
    pdf.object(8, streamObject("/Subtype /Form /BBox [0 0 500 500] /Matrix [1 0 0 1 100 100] /Resources << /Font << "
                               "/T 5 0 R >> /XObject << /X 8 0 R >> >>",
                               form));
    open(pdf.classic("/Root 1 0 R"));
  }
  PageLines lines(const std::string& content, const std::string& form = "") {
    load(content, form);
    FontCache fonts(context);
    render::ProgramCache programs(context);
    return extractPageLines(*m_store, m_store->pages().pageDictionary(0), fonts, programs);
  }
};

TEST_F(PageTextTest, LinesWordsAndCharacters) {
  struct Case {
    const char* label;
    std::string content;
    std::string want;
  };
  const Case cases[] = {
      {"one word", "BT /T 10 Tf 72 700 Td (Hello) Tj ET", "Hello\n"},
      {"words apart by position", "BT /T 10 Tf 72 700 Td (Hello) Tj 30 0 Td (World) Tj ET", "Hello World\n"},
      {"space character", "BT /T 10 Tf 72 700 Td (Hello World) Tj ET", "Hello World\n"},
      {"kerning is no space", "BT /T 10 Tf 72 700 Td [(Wo) -50 (rld)] TJ ET", "World\n"},
      {"a wide gap is a space", "BT /T 10 Tf 72 700 Td [(Hello) -300 (World)] TJ ET", "Hello World\n"},
      {"two lines of a block", "BT /T 10 Tf 72 700 Td (one) Tj 0 -12 Td (two) Tj ET", "one\ntwo\n"},
      {"a run-in label set narrower", "BT /T 10 Tf 90 Tz 72 700 Td (Label:) Tj 100 Tz ( one) Tj 0 -12 Td (two) Tj ET",
       "Label: one\ntwo\n"},
      {"list items", "BT /T 10 Tf 72 700 Td (\\225 one) Tj 0 -12 Td (\\225 two) Tj 0 -12 Td (more) Tj ET",
       "\xE2\x80\xA2 one\n\n\xE2\x80\xA2 two\nmore\n"},
      {"a quoted sentence stands alone", "BT /T 10 Tf 72 700 Td (one) Tj 0 -12 Td (\\006Non!\\007) Tj ET",
       "one\n\n\xC2\xABNon!\xC2\xBB\n"},
      {"a quoted line stands alone", "BT /T 10 Tf 72 700 Td (one) Tj 0 -12 Td (\\006Non\\007) Tj ET",
       "one\n\n\xC2\xABNon\xC2\xBB\n"},
      {"a quotation the line does not close joins", "BT /T 10 Tf 72 700 Td (one two) Tj 0 -12 Td (\\006Non) Tj ET",
       "one two\n\xC2\xABNon\n"},
      {"blocks apart", "BT /T 10 Tf 72 700 Td (one) Tj 0 -100 Td (two) Tj ET", "one\n\ntwo\n"},
      {"hyphen joined", "BT /T 10 Tf 72 700 Td (to co-) Tj 0 -12 Td (operate) Tj ET", "to cooperate\n"},
      {"hyphen before a capital kept", "BT /T 10 Tf 72 700 Td (well-) Tj 0 -12 Td (Known) Tj ET", "well-\nKnown\n"},
      {"lone dash kept", "BT /T 10 Tf 72 700 Td (a -) Tj 0 -12 Td (b) Tj ET", "a -\nb\n"},
      {"ligature as letters", "BT /T 10 Tf 72 700 Td (\\001x) Tj ET", "fix\n"},
      {"soft hyphen dropped", "BT /T 10 Tf 72 700 Td (ab\\002c) Tj ET", "abc\n"},
      {"surrogate pair", "BT /T 10 Tf 72 700 Td (\\005) Tj ET", "\xF0\x9F\x98\x80\n"},
      {"ideographs without spaces", "BT /T 10 Tf 72 700 Td (\\003\\004) Tj 20 0 Td (\\003) Tj ET",
       "\xE4\xB8\xAD\xE6\x96\x87\xE4\xB8\xAD\n"},
      {"faked bold drawn twice", "BT /T 10 Tf 72 700 Td (B) Tj ET BT /T 10 Tf 72.4 700 Td (B) Tj ET", "B\n"},
      {"superscript on the line", "BT /T 10 Tf 72 700 Td (x) Tj 3 Ts (2) Tj ET", "x2\n"},
      {"rotated text", "BT /T 10 Tf 0 1 -1 0 300 300 Tm (Up) Tj 15 0 Td (Text) Tj ET", "Up Text\n"},
      {"upside down", "BT /T 10 Tf -1 0 0 -1 300 300 Tm (ab) Tj ET", "ab\n"},
      {"text of a form", "BT /T 10 Tf 72 700 Td (Page) Tj ET /X Do", "Page\n\nForm\n"},
      {"going back starts a block", "BT /T 10 Tf 72 700 Td (right) Tj -60 0 Td (left) Tj ET", "left\n\nright\n"},
      {"a column gap starts a block", "BT /T 10 Tf 72 700 Td (left) Tj 300 0 Td (right) Tj ET", "left\n\nright\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(lines(c.content, "BT /T 10 Tf 0 0 Td (Form) Tj ET").utf8(), c.want) << c.label;
  }
}

// Two columns under a title, shown line by line across both columns,
// with a footer shown first: read title, left column, right column,
// footer.
TEST_F(PageTextTest, ColumnsReadInOrder) {
  const std::string content =
      "BT /T 10 Tf 72 50 Td (footer) Tj ET "
      "BT /T 10 Tf 72 700 Td (title) Tj 0 -24 Td (left1) Tj 250 0 Td (right1) Tj -250 -12 Td (left2) Tj 250 0 Td "
      "(right2) Tj -250 -12 Td (left3) Tj ET";
  EXPECT_EQ(lines(content).utf8(), "title\n\nleft1\nleft2\nleft3\n\nright1\nright2\n\nfooter\n");
}

// A running head in the page's top tenth comes first and a page number
// below the text last, wherever they are shown; a title below the top
// tenth is text of the page.
TEST_F(PageTextTest, HeaderAndFooter) {
  const std::string content =
      "BT /T 10 Tf 300 30 Td (7) Tj ET "
      "BT /T 10 Tf 72 700 Td (title) Tj 0 -24 Td (a line of text) Tj 0 -12 Td (a line of text) Tj ET "
      "BT /T 10 Tf 72 780 Td (running head) Tj ET";
  EXPECT_EQ(lines(content).utf8(), "running head\n\ntitle\n\na line of text\na line of text\n\n7\n");
}

// Rules painted before a run that cross its middle and stand wider than
// high are its decoration lines: a filled bar and a stroked line are; a
// vertical bar, a white bar, a bar beside the run and a bar painted after
// it are not.
TEST_F(PageTextTest, DecorationLines) {
  const PageLines page = lines(
      "0 g 72 703 100 1 re f 80 690 1 100 re f 1 g 72 705 100 1 re f 0 g 300 703 100 1 re f "
      "0 G 1 w 60 706 m 160 706 l S "
      "BT /T 10 Tf 72 700 Td (strike) Tj ET 72 704 100 1 re f");
  ASSERT_EQ(page.decorations.size(), 2u);
  EXPECT_FLOAT_EQ(page.decorations[0].x0, 72);
  EXPECT_FLOAT_EQ(page.decorations[0].y, 704);
  EXPECT_FLOAT_EQ(page.decorations[0].x1, 172);
  EXPECT_FLOAT_EQ(page.decorations[1].x0, 60 - 0.707f);
  EXPECT_FLOAT_EQ(page.decorations[1].y, 706 + 0.707f);
}

// Text of a font without Unicode values never shares a line with mapped
// text, even on one baseline.
// Fonts that cannot be drawn still give their text: a Type 3 font the
// painter refuses, fonts without a program and without the engine's
// faces, Symbol and ZapfDingbats through their built-in encodings, glyph
// names through the uni forms. One font a page, shown at 72 700; a page of
// good text before it shows that a bad font loses only its own runs.
TEST_F(PageTextTest, FontsThatCannotBeDrawnKeepTheirText) {
  const std::string map = streamObject("", kToUnicode);
  const std::string proc = "/CharProcs << /g 7 0 R >> /FontBBox [0 0 500 700] ";
  std::string widths;
  for (int i = 0; i < 256; ++i) widths += " 500";
  struct Case {
    const char* label;
    std::string font;
    std::string shown;
    std::string want;
  };
  const Case cases[] = {
      {"Type 3 without Widths",
       "/Subtype /Type3 " + proc +
           "/FontMatrix [0.001 0 0 0.001 0 0] /Encoding << /Differences [0 /g] >> /ToUnicode 6 0 R",
       "(Hi!)", "Hi!"},
      {"Type 3 without FontMatrix",
       "/Subtype /Type3 " + proc +
           "/Encoding << /Differences [0 /g] >> /FirstChar 72 /LastChar 73 /Widths [500 500] /ToUnicode 6 0 R",
       "(Hi)", "Hi"},
      {"Type 3 without Encoding",
       "/Subtype /Type3 " + proc +
           "/FontMatrix [0.001 0 0 0.001 0 0] /FirstChar 72 /LastChar 73 /Widths [500 500] /ToUnicode 6 0 R",
       "(Hi)", "Hi"},
      {"Type 3 names of no character keep the codes",
       "/Subtype /Type3 " + proc +
           "/FontMatrix [0.001 0 0 0.001 0 0] /Encoding << /Differences [97 /x1 /square] >> /FirstChar 97 /LastChar 98 "
           "/Widths [500 500]",
       "(abba)", "abba"},
      {"uni glyph names",
       "/Subtype /Type3 " + proc +
           "/FontMatrix [0.001 0 0 0.001 0 0] /Encoding << /Differences [97 /uni05D0 /uni05D1.alt] >> /FirstChar 97 "
           "/LastChar 98 /Widths [500 500]",
       "(ba)", "\xD7\x90\xD7\x91"},
      {"Helvetica without a face", "/Subtype /Type1 /BaseFont /Helvetica", "(Hello world)", "Hello world"},
      {"Symbol without a program", "/Subtype /Type1 /BaseFont /Symbol", "(abg \\245)",
       "\xCE\xB1\xCE\xB2\xCE\xB3 \xE2\x88\x9E"},
      {"ZapfDingbats without a program", "/Subtype /Type1 /BaseFont /ZapfDingbats", "(34\\254n)",
       "\xE2\x9C\x93\xE2\x9C\x94\xE2\x91\xA0\xE2\x96\xA0"},
      {"Symbol under Differences", "/Subtype /Type1 /BaseFont /Symbol /Encoding << /Differences [98 /gamma] >>", "(ab)",
       "\xCE\xB1\xCE\xB3"},
  };
  for (const Case& c : cases) {
    PdfBuilder pdf;
    pdf.object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    pdf.object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    pdf.object(3,
               "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 600 800] /Contents 4 0 R /Resources << /Font << "
               "/T 8 0 R /F 5 0 R >> >> >>");
    pdf.object(4, streamObject("", "BT /T 10 Tf 72 750 Td (Before) Tj ET BT /F 10 Tf 72 700 Td " + c.shown + " Tj ET"));
    pdf.object(5, "<< /Type /Font " + c.font + " >>");
    pdf.object(6, map);
    pdf.object(7, streamObject("", "500 0 0 0 500 700 d1 0 0 500 700 re f"));
    pdf.object(8,
               "<< /Type /Font /Subtype /Type3 /FontBBox [0 0 500 700] /FontMatrix [0.001 0 0 0.001 0 0] "
               "/CharProcs << /g 7 0 R >> /Encoding << /Differences [0 /g] >> /FirstChar 0 /LastChar 255 "
               "/Widths [" +
                   widths + "] /ToUnicode 6 0 R >>");
    open(pdf.classic("/Root 1 0 R"));
    FontCache fonts(context);
    render::ProgramCache programs(context);
    EXPECT_EQ(extractPageLines(*m_store, m_store->pages().pageDictionary(0), fonts, programs).utf8(),
              "Before\n\n" + c.want + "\n")
        << c.label;
  }
}

// An operation that fails on the file's data loses only its own text, as
// it loses only its own paint: here a form whose operator names a missing
// ExtGState, drawn before the page's text (pdftotext reads the text).
TEST_F(PageTextTest, AFailingOperationLosesOnlyItsOwnText) {
  const PageLines page =
      lines("/X Do BT /T 20 Tf 100 700 Td (After the form) Tj ET", "0 0 m 10 10 l S /Missing gs BT /T 20 Tf (In it) Tj ET");
  EXPECT_EQ(page.utf8(), "After the form\n\nIn it\n");
}

// A form that draws itself three times reaches the nesting limit at once
// and ends the text there: the text before it stays.
TEST_F(PageTextTest, AFormThatDrawsItselfEndsTheText) {
  const PageLines page = lines("BT /T 20 Tf 100 700 Td (Before) Tj ET /X Do BT /T 20 Tf 100 600 Td (After) Tj ET",
                               "/X Do /X Do /X Do");
  EXPECT_EQ(page.utf8(), "Before\n");
  EXPECT_TRUE(page.partial);
}

// The text-only font made for a dictionary stays the one its later runs
// get, even when an error passed after it was made.
TEST_F(PageTextTest, ATextOnlyFontOutlivesAnErrorAfterIt) {
  PdfBuilder pdf;
  pdf.object(1, "<< /Type /Catalog >>");
  pdf.object(2,
             "<< /Type /Font /Subtype /Type3 /CharProcs << >> /FontBBox [0 0 500 700] "
             "/FontMatrix [0.001 0 0 0.001 0 0] /Encoding << /Differences [0 /g] >> >>");
  open(pdf.classic("/Root 1 0 R"));
  FontCache fonts(context);
  TextFontSource source(fonts);
  const store::Dictionary dictionary(get(2));
  const Font* made = nullptr;
  withTryFrame(
      context,
      [&] {
        const RCPtr<Font> font = source.get(dictionary);
        made = font.get();
        ASSERT_TRUE(font && !font->usable());
        raiseRuntimeError(kMalformedData);
      },
      [](const ErrorRecord&) {});
  EXPECT_EQ(source.get(dictionary).get(), made);
}

// Hebrew shown in visual order (left to right as it appears) and in
// reading order (each glyph left of the one before) reads in reading order;
// digits and Latin words keep theirs. Codes a, b, c and d are alef, bet,
// gimel and dalet; the glyphs are 10 units wide at size 20.
TEST_F(PageTextTest, RightToLeftTextReadsInLogicalOrder) {
  const std::string alefBetGimel = "\xD7\x90\xD7\x91\xD7\x92";
  const std::string dalet = "\xD7\x93";
  struct Case {
    const char* label;
    std::string content;
    std::string want;
  };
  const Case cases[] = {
      {"visual order", "BT /H 20 Tf 100 700 Td (cba dc) Tj ET", "\xD7\x92" + dalet + " " + alefBetGimel},
      {"placed leftwards",
       "BT /H 20 Tf 300 700 Td (a) Tj -10 0 Td (b) Tj -10 0 Td (c) Tj -20 0 Td (c) Tj -10 0 Td (d) Tj ET",
       alefBetGimel + " \xD7\x92" + dalet},
      {"leftwards in one string", "BT /H 20 Tf 300 700 Td [(a) 1000 (b) 1000 (c)] TJ ET", alefBetGimel},
      {"digits keep their order", "BT /H 20 Tf 100 700 Td (21 cba) Tj ET", alefBetGimel + " 21"},
      {"a Hebrew word in a Latin line", "BT /H 20 Tf 100 700 Td (see cba now) Tj ET", "see " + alefBetGimel + " now"},
      {"Latin words in a Hebrew line", "BT /H 20 Tf 100 700 Td (ba ok go cba) Tj ET",
       alefBetGimel + " ok go \xD7\x90\xD7\x91"},
      {"one letter stays", "BT /H 20 Tf 100 700 Td (a 12) Tj ET", "\xD7\x90 12"},
  };
  std::string widths;
  for (int i = 0; i < 256; ++i) widths += " 500";
  for (const Case& c : cases) {
    PdfBuilder pdf;
    pdf.object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    pdf.object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    pdf.object(3,
               "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 600 800] /Contents 4 0 R /Resources << /Font << "
               "/H 5 0 R >> >> >>");
    pdf.object(4, streamObject("", c.content));
    pdf.object(5,
               "<< /Type /Font /Subtype /Type3 /FontBBox [0 0 500 700] /FontMatrix [0.001 0 0 0.001 0 0] "
               "/CharProcs << /g 6 0 R >> /Encoding << /Differences [97 /afii57664 /afii57665 /afii57666 "
               "/afii57667] >> /FirstChar 0 /LastChar 255 /Widths [" +
                   widths + "] >>");
    pdf.object(6, streamObject("", "500 0 0 0 500 700 d1 0 0 500 700 re f"));
    open(pdf.classic("/Root 1 0 R"));
    FontCache fonts(context);
    render::ProgramCache programs(context);
    EXPECT_EQ(extractPageLines(*m_store, m_store->pages().pageDictionary(0), fonts, programs).utf8(), c.want + "\n") << c.label;
  }
}

TEST(PageTextBuilderTest, UnmappedTextStartsALine) {
  PageTextBuilder builder;
  builder.beginRun(1, 0, 10);
  builder.addChar('a', 72, 700, 77, 700);
  builder.beginRun(1, 0, 10, 0, nullptr, false);
  builder.addChar('b', 77, 700, 82, 700);
  const PageLines page = builder.finish({0, 0, 600, 800});
  ASSERT_EQ(page.lines.size(), 2u);
  EXPECT_TRUE(page.lines[1].unmapped);
}

TEST_F(PageTextTest, LineSizes) {
  struct Case {
    const char* label;
    std::string content;
    float size;
  };
  const Case cases[] = {
      {"one size", "BT /T 10 Tf 72 700 Td (line) Tj ET", 10},
      {"large initial letter", "BT /T 30 Tf 72 700 Td (W) Tj /T 10 Tf (ords) Tj ET", 10},
      {"smaller text after 12 characters", "BT /T 30 Tf 72 700 Td (Heading-of-it) Tj /T 10 Tf (ords) Tj ET", 30},
      {"a run less than twice as small", "BT /T 15 Tf 72 700 Td (W) Tj /T 10 Tf (ords) Tj ET", 15},
  };
  for (const Case& c : cases) {
    const PageLines page = lines(c.content);
    ASSERT_EQ(page.lines.size(), 1u) << c.label;
    EXPECT_FLOAT_EQ(page.lines[0].size, c.size) << c.label;
  }
}

TEST_F(PageTextTest, CharactersKeepTheirBaselines) {
  const PageLines page = lines("BT /T 10 Tf 0 1 -1 0 300 300 Tm (ab) Tj ET");
  ASSERT_EQ(page.lines.size(), 1u);
  const TextLine& line = page.lines[0];
  EXPECT_FLOAT_EQ(line.dx, 0);
  EXPECT_FLOAT_EQ(line.dy, 1);
  EXPECT_FLOAT_EQ(line.size, 10);
  ASSERT_EQ(line.chars.size(), 2u);
  EXPECT_FLOAT_EQ(line.chars[1].x0, 300);
  EXPECT_FLOAT_EQ(line.chars[1].y0, 305);
  EXPECT_FLOAT_EQ(line.chars[1].y1, 310);
}

// The page's link rectangles, one per annotation, and the glyphs on them.
TEST_F(PageTextTest, GlyphsOnLinks) {
  load("BT /T 10 Tf 72 700 Td (ab) Tj 0 -20 Td [(c) -1000 (d)] TJ ET", "",
       "[<< /Subtype /Widget /Rect [0 0 9 9] >> << /Subtype /Link /Rect [80 710 70 690] >> "
       "<< /S /URI /Rect [90 675 100 685] >>]");
  FontCache fonts(context);
  render::ProgramCache programs(context);
  const PageLines page = extractPageLines(*m_store, m_store->pages().pageDictionary(0), fonts, programs);
  ASSERT_EQ(page.linkRects.size(), 3u);
  EXPECT_TRUE(page.linkRects[0].empty());
  EXPECT_FLOAT_EQ(page.linkRects[1].x0, 70);
  EXPECT_FLOAT_EQ(page.linkRects[1].y1, 710);
  // "a" (72 to 77) and "b" (77 to 82) meet link 1 (70 to 80); "c" at 72 on
  // the line below meets nothing; "d" (87 to 92) meets the action 2.
  EXPECT_EQ(page.links, (std::vector<GlyphLink>{{0, 1}, {1, 1}, {3, 2}}));
}

// Reading order takes up to 4000 blocks; a page of more keeps the order
// shown. A "z" shown first below a grid of one-letter blocks comes last,
// and then first.
// The form /X as an annotation's normal appearance: its text follows the
// page's where the annotation shows it; a hidden or invisible annotation,
// or one without appearances, adds none.
TEST_F(PageTextTest, AnnotationAppearancesAddTheirText) {
  struct Case {
    const char* annotation;
    const char* want;
  };
  const Case cases[] = {
      {"<< /Subtype /FreeText /Rect [100 100 600 600] /AP << /N 8 0 R >> >>", "Page\n\nNote\n"},
      {"<< /Subtype /FreeText /F 2 /Rect [100 100 600 600] /AP << /N 8 0 R >> >>", "Page\n"},
      {"<< /Subtype /FreeText /F 1 /Rect [100 100 600 600] /AP << /N 8 0 R >> >>", "Page\n"},
      {"<< /Subtype /FreeText /Rect [100 100 600 600] >>", "Page\n"},
      // A malformed annotation adds no text; the next one does.
      {"<< /Subtype /FreeText /Rect 5 /AP << /N 8 0 R >> >> << /Subtype /Text /Rect [100 100 600 600] "
       "/AP << /N 8 0 R >> >>",
       "Page\n\nNote\n"},
  };
  for (const Case& c : cases) {
    load("BT /T 10 Tf 72 700 Td (Page) Tj ET", "BT /T 10 Tf 0 0 Td (Note) Tj ET",
         std::string("[") + c.annotation + "]");
    FontCache fonts(context);
    render::ProgramCache programs(context);
    EXPECT_EQ(extractPageLines(*m_store, m_store->pages().pageDictionary(0), fonts, programs).utf8(), c.want) << c.annotation;
  }
}

// Equal requests share one build; another rotation or text state is
// another entry.
TEST_F(PageTextTest, CacheBuildsEachRequestOnce) {
  load("BT /T 10 Tf 72 700 Td (cached) Tj ET", "");
  FontCache fonts(context);
  render::ProgramCache programs(context);
  PageTextCache cache(*m_store, fonts, programs);
  PageTextRequest request;
  const RCPtr<CachedPageText> first = cache.get(request);
  EXPECT_EQ(first->lines().utf8(), "cached\n");
  EXPECT_EQ(cache.get(request).get(), first.get());
  request.rotation = -270;
  const RCPtr<CachedPageText> turned = cache.get(request);
  EXPECT_NE(turned.get(), first.get());
  request.rotation = 90;
  EXPECT_EQ(cache.get(request).get(), turned.get());
  request.textState[1] = 1;
  EXPECT_NE(cache.get(request).get(), turned.get());
}

// A page's text follows the objects it read through references: the font
// a name stands for (swapped in the Font dictionary both the page and its
// form /X share), the form's own stream, the form's matrix. Each edited in
// place shows in the next text of the page from the same caches.
TEST_F(PageTextTest, EditsOfObjectsReadThroughReferencesShowInTheNextText) {
  std::string widths;
  for (int i = 0; i < 256; ++i) widths += " 500";
  const auto font = [&](int toUnicode) {
    return "<< /Type /Font /Subtype /Type3 /FontBBox [0 0 500 700] /FontMatrix [0.001 0 0 0.001 0 0] "
           "/CharProcs << /g 6 0 R >> /Encoding << /Differences [0 /g] >> /FirstChar 0 /LastChar 255 /Widths [" +
           widths + "] /ToUnicode " + std::to_string(toUnicode) + " 0 R >>";
  };
  // Font 10 reads each code as the next character.
  std::string shifted = kToUnicode;
  shifted.replace(shifted.find("<20> <7E> <0020>"), 16, "<20> <7E> <0021>");
  struct Case {
    const char* label;
    std::function<void()> edit;
    const char* want;
  };
  const Case cases[] = {
      {"the font swapped",
       [this] {
         store::Dictionary(get(9)).setReference("T", store::Reference{10, 0});
       },
       "Qbhf\n\nGpsn\n"},
      {"the form's stream",
       [this] {
         const std::string content = "BT /T 10 Tf 0 0 Td (Edited) Tj ET";
         store::Dictionary(get(8)).setStreamData(content.data(), content.size());
       },
       "Page\n\nEdited\n"},
      {"the form's matrix", [this] { store::Array(store::Dictionary(get(8)).get("Matrix")).setReal(5, 750.0f); },
       "Form\n\nPage\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    PdfBuilder pdf;
    pdf.object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    pdf.object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    pdf.object(3,
               "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 600 800] /Contents 4 0 R /Resources << /Font 9 0 R "
               "/XObject << /X 8 0 R >> >> >>");
    pdf.object(4, streamObject("", "BT /T 10 Tf 72 700 Td (Page) Tj ET /X Do"));
    pdf.object(5, font(7));
    pdf.object(6, streamObject("", "500 0 0 0 500 700 d1 0 0 500 700 re f"));
    pdf.object(7, streamObject("", kToUnicode));
    pdf.object(8,
               streamObject("/Subtype /Form /BBox [0 0 500 500] /Matrix [1 0 0 1 100 100] /Resources << /Font 9 0 R >>",
                            "BT /T 10 Tf 0 0 Td (Form) Tj ET"));
    pdf.object(9, "<< /T 5 0 R >>");
    pdf.object(10, font(11));
    pdf.object(11, streamObject("", shifted));
    open(pdf.classic("/Root 1 0 R"));
    FontCache fonts(context);
    render::ProgramCache programs(context);
    PageTextCache cache(*m_store, fonts, programs);
    EXPECT_EQ(cache.get(PageTextRequest{})->lines().utf8(), "Page\n\nForm\n");
    c.edit();
    EXPECT_EQ(cache.get(PageTextRequest{})->lines().utf8(), c.want);
  }
}

// Two pages in one font: an edit builds again the texts that read the
// edited object and leaves the other page's text cached.
TEST_F(PageTextTest, AnEditBuildsAgainOnlyTheTextsThatReadTheEditedObject) {
  struct Case {
    const char* label;
    std::function<void()> edit;
    bool firstBuilt;
    const char* second;
  };
  const auto annotate = [this] {
    // What adding a free-text annotation with its appearance to page 2
    // writes.
    store::Dictionary page = m_store->pages().pageDictionary(1);
    const store::Object list = m_store->createObject(store::ObjectType::kArray);
    page.setReference("Annots", store::Reference{list.heap()->number, 0});
    store::Dictionary annotation(m_store->createObject(store::ObjectType::kDictionary));
    annotation.setName("Subtype", "FreeText");
    annotation.setReference("P", m_store->pages().pageReference(1));
    const store::Reference form = m_store->createStreamObject();
    store::Dictionary appearance(m_store->resolveReference(form));
    appearance.setName("Subtype", "Form");
    appearance.setReference("Resources", store::Reference{11, 0});
    const std::string shown = "BT /T 10 Tf 0 0 Td (Note) Tj ET";
    appearance.setStreamData(shown.data(), shown.size());
    store::Array(list).appendReference(store::Reference{annotation.heap()->number, 0});
    store::Dictionary ap(m_store->createObject(store::ObjectType::kDictionary));
    ap.setReference("N", form);
    annotation.setReference("AP", store::Reference{ap.heap()->number, 0});
    store::Array rect = annotation.getOrCreateArray("Rect");
    store::Array box = appearance.getOrCreateArray("BBox");
    for (const float corner : {100.0f, 100.0f, 600.0f, 600.0f}) {
      rect.setReal(rect.count(), corner);
      box.setReal(box.count(), corner - 100.0f);
    }
  };
  const Case cases[] = {
      {"an annotation added to page 2", annotate, false, "Two\n\nNote\n"},
      {"page 2's content",
       [this] {
         const std::string content = "BT /T 10 Tf 72 700 Td (Second) Tj ET";
         store::Dictionary(get(10)).setStreamData(content.data(), content.size());
       },
       false, "Second\n"},
      {"the map of the font both pages use",
       [this] {
         std::string shifted = kToUnicode;
         shifted.replace(shifted.find("<20> <7E> <0020>"), 16, "<20> <7E> <0021>");
         store::Dictionary(get(7)).setStreamData(shifted.data(), shifted.size());
       },
       true, "Uxp\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    std::string widths;
    for (int i = 0; i < 256; ++i) widths += " 500";
    PdfBuilder pdf;
    pdf.object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    pdf.object(2, "<< /Type /Pages /Kids [3 0 R 9 0 R] /Count 2 /MediaBox [0 0 600 800] >>");
    pdf.object(3, "<< /Type /Page /Parent 2 0 R /Contents 4 0 R /Resources 11 0 R >>");
    pdf.object(4, streamObject("", "BT /T 10 Tf 72 700 Td (One) Tj ET"));
    pdf.object(5,
               "<< /Type /Font /Subtype /Type3 /FontBBox [0 0 500 700] /FontMatrix [0.001 0 0 0.001 0 0] "
               "/CharProcs << /g 6 0 R >> /Encoding << /Differences [0 /g] >> /FirstChar 0 /LastChar 255 /Widths [" +
                   widths + "] /ToUnicode 7 0 R >>");
    pdf.object(6, streamObject("", "500 0 0 0 500 700 d1 0 0 500 700 re f"));
    pdf.object(7, streamObject("", kToUnicode));
    pdf.object(9, "<< /Type /Page /Parent 2 0 R /Contents 10 0 R /Resources 11 0 R >>");
    pdf.object(10, streamObject("", "BT /T 10 Tf 72 700 Td (Two) Tj ET"));
    pdf.object(11, "<< /Font << /T 5 0 R >> >>");
    open(pdf.classic("/Root 1 0 R"));
    FontCache fonts(context);
    render::ProgramCache programs(context);
    PageTextCache cache(*m_store, fonts, programs);
    PageTextRequest request;
    const RCPtr<CachedPageText> first = cache.get(request);
    request.pageIndex = 1;
    const RCPtr<CachedPageText> second = cache.get(request);
    EXPECT_EQ(second->lines().utf8(), "Two\n");
    c.edit();
    request.pageIndex = 0;
    const RCPtr<CachedPageText> firstNext = cache.get(request);
    EXPECT_EQ(firstNext.get() != first.get(), c.firstBuilt);
    EXPECT_EQ(firstNext->lines().utf8(), c.firstBuilt ? "Pof\n" : "One\n");
    request.pageIndex = 1;
    const RCPtr<CachedPageText> secondNext = cache.get(request);
    EXPECT_NE(secondNext.get(), second.get());
    EXPECT_EQ(secondNext->lines().utf8(), c.second);
  }
}

// The recordings in the program cache serve page text and paints alike:
// page text records the page, the form /X it draws and its annotation's
// appearance (the same stream, read with no parent resources) when no paint
// did, the paint replays them, and text replayed from the recordings is the
// text parsed anew.
TEST_F(PageTextTest, PageTextReplaysThePagesRecording) {
  load("BT /T 10 Tf 72 700 Td (recorded) Tj ET q 0 0 100 100 re W n 10 10 200 5 re f Q /X Do",
       "BT /T 10 Tf 0 0 Td (form) Tj ET", "[<< /Subtype /FreeText /Rect [300 300 400 400] /AP << /N 8 0 R >> >>]");
  FontCache fonts(context);
  render::ProgramCache programs(context);
  const PageLines parsed = extractPageLines(*m_store, m_store->pages().pageDictionary(0), fonts, programs);
  ASSERT_EQ(programs.size(), 3u);
  const content::ContentParser* recording = programs.findPage(*m_store, m_store->pages().pageDictionary(0)).get();
  EXPECT_TRUE(recording->complete());
  render::PaintCaches caches(context, programs);
  std::vector<uint8_t> pixels(60 * 80);
  const quorrin::imaging::PageTarget target{pixels.data(), 60, 60, 80, 1, {0, 0, 0}, true};
  render::drawPageContent(*m_store, m_store->pages().pageDictionary(0), imaging::Matrix{0.1f, 0, 0, -0.1f, 0, 80}, target,
                          &caches);
  EXPECT_EQ(programs.findPage(*m_store, m_store->pages().pageDictionary(0)).get(), recording) << "the paint replays it";
  const PageLines replayed = extractPageLines(*m_store, m_store->pages().pageDictionary(0), fonts, programs);
  EXPECT_EQ(programs.findPage(*m_store, m_store->pages().pageDictionary(0)).get(), recording);
  EXPECT_EQ(programs.size(), 3u) << "the paint drew the form text recorded";
  EXPECT_EQ(replayed.utf8(), "recorded\n\nform\n\nform\n");
  EXPECT_EQ(replayed.utf8(), parsed.utf8());
  ASSERT_EQ(replayed.graphics.size(), parsed.graphics.size());
  ASSERT_EQ(replayed.keys.size(), parsed.keys.size());
  for (size_t i = 0; i < parsed.keys.size(); ++i) {
    EXPECT_EQ(compareContentLocations(replayed.keys[i].location, parsed.keys[i].location), 0) << i;
  }
}

// The paths and shadings of the page become graphics cut to the clip in
// force: the clip paths' boxes until the Q of their group, and a form's
// BBox (the form /X is placed at 100 100 with the BBox 0 0 500 500) while
// the form runs. What a form draws outside its BBox does not show and is
// no graphic; its text stays page text, as pdftotext keeps it.
TEST_F(PageTextTest, GraphicsAreCutToTheClipInForce) {
  struct Case {
    const char* label;
    std::string content;
    std::string form;
    std::vector<FloatRect> want;
  };
  const Case cases[] = {
      {"unclipped path", "10 10 50 50 re f", "", {{10, 10, 60, 60}}},
      {"clip path until its Q",
       "q 0 0 30 30 re W n 10 10 50 50 re f Q 10 10 5 5 re f",
       "",
       {{10, 10, 30, 30}, {10, 10, 15, 15}}},
      {"shading in a clip path", "q 0 0 30 40 re W n /S sh Q /S sh", "", {{0, 0, 30, 40}}},
      {"form path across its BBox",
       "/X Do 0 0 600 20 re f",
       "0 0 600 10 re f",
       {{100, 100, 600, 110}, {0, 0, 600, 20}}},
      {"form path outside its BBox", "/X Do", "0 550 10 10 re f", {}},
      {"shading of a form fills its BBox", "/X Do", "/S sh", {{100, 100, 600, 600}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const PageLines page = lines(c.content, c.form);
    ASSERT_EQ(page.graphics.size(), c.want.size());
    for (size_t i = 0; i < c.want.size(); ++i) {
      EXPECT_FLOAT_EQ(page.graphics[i].x0, c.want[i].x0) << i;
      EXPECT_FLOAT_EQ(page.graphics[i].y0, c.want[i].y0) << i;
      EXPECT_FLOAT_EQ(page.graphics[i].x1, c.want[i].x1) << i;
      EXPECT_FLOAT_EQ(page.graphics[i].y1, c.want[i].y1) << i;
    }
  }
  EXPECT_EQ(lines("/X Do", "BT /T 10 Tf 0 450 Td (in) Tj 0 100 Td (out) Tj ET").utf8(), "out\n\nin\n");
}

// A page too heavy to read block by block keeps all its text, laid out
// plainly: its lines in the order shown, as one block. Its regions stop at
// the most.
TEST_F(PageTextTest, HeavyPagesAreLaidOutPlainly) {
  const auto repeat = [](const std::string& one, int count) {
    std::string out;
    for (int i = 0; i < count; ++i) out += one;
    return out;
  };
  // Blocks of "ab" set apart on a grid, row by row up the page.
  const auto blocks = [](size_t count) {
    std::string out;
    for (size_t i = 0; i < count; ++i) {
      out += "BT /T 1 Tf 1 0 0 1 " + std::to_string(5 + 9 * (i % 60)) + " " + std::to_string(200 + 9 * (i / 60)) +
             " Tm (ab) Tj ET ";
    }
    return out;
  };
  // Runs of "a", rows of 80 down the page (all on the page).
  const auto runs = [](int count) {
    std::string out = "BT /T 10 Tf 4 TL 72 700 Td ";
    for (int i = 0; i < count; ++i) out += i % 80 == 79 ? "(a) Tj T* " : "(a) Tj ";
    return out + "ET";
  };
  // The right column shown before the left.
  const std::string columns = "BT /T 10 Tf 300 100 Td (right) Tj ET BT /T 10 Tf 72 100 Td (left) Tj ET ";
  const std::string image = "BI /W 1 /H 1 /BPC 8 /CS /G ID x EI ";
  struct Case {
    const char* label;
    std::string content;
    bool plain;
    size_t regions;
  };
  const Case cases[] = {
      {"runs at the limit", columns + runs(PageTextBuilder::kMaxRuns - 2), false, 0},
      {"one run more", columns + runs(PageTextBuilder::kMaxRuns - 1), true, 0},
      {"regions at the limit", columns + repeat(image, PageTextBuilder::kMaxRegions), false,
       PageTextBuilder::kMaxRegions},
      {"one region more", columns + repeat(image, PageTextBuilder::kMaxRegions + 1), true,
       PageTextBuilder::kMaxRegions},
      {"blocks at the limit", columns + blocks(PageTextBuilder::kMaxBlocks - 2), false, 0},
      {"one block more", columns + blocks(PageTextBuilder::kMaxBlocks - 1), true, 0},
  };
  for (const Case& c : cases) {
    const PageLines page = lines(c.content);
    EXPECT_EQ(page.plain, c.plain) << c.label;
    EXPECT_FALSE(page.partial) << c.label;
    EXPECT_EQ(page.regions.size(), c.regions) << c.label;
    const std::string text = page.utf8();
    // Read in detail the left column comes first; plainly the order shown.
    EXPECT_EQ(text.find("right") < text.find("left"), c.plain) << c.label;
    if (c.plain) {
      for (const TextLine& line : page.lines) EXPECT_EQ(line.block, 0) << c.label;
    }
    // No text is lost.
    EXPECT_EQ(std::count(text.begin(), text.end(), 'a'), std::count(c.content.begin(), c.content.end(), 'a'))
        << c.label;
  }
}

// A ToUnicode program of one codespace range and `body`.
std::string toUnicodeProgram(const std::string& codespace, const std::string& body) {
  return "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CMapName /Adobe-Identity-UCS def\n"
         "1 begincodespacerange " + codespace + " endcodespacerange\n" + body +
         "\nendcmap CMapName currentdict /CMap defineresource pop end end\n";
}

// The page text with its runs of white space made one space and its ends
// trimmed.
std::string squeezed(const std::string& text) {
  std::string out;
  for (char c : text) {
    const bool white = c == ' ' || c == '\n' || c == '\t' || c == '\f';
    if (white && (out.empty() || out.back() == ' ')) continue;
    out += white ? ' ' : c;
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

// Fonts whose ToUnicode fails otherwise than by being unreadable: written
// for codes of another length, a range past its codespace, empty, damaged,
// or leaving codes out. Each page's text is pdftotext's of the same file
// or, where pdftotext reads no text (Japan1 codes without a usable
// ToUnicode, which it and mutool read as other characters), the text the
// font's encoding gives.
TEST_F(PageTextTest, FontsWhoseToUnicodeFailsKeepTheirEncodingsText) {
  if (testio::runCommand("command -v pdftotext").output.empty()) GTEST_SKIP() << "pdftotext is not installed";
  const std::string simple = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding "
                             "/ToUnicode 6 0 R >>";
  const std::string descendant =
      "/DescendantFonts [<< /Type /Font /Subtype /CIDFontType2 /BaseFont /Unnamed /CIDSystemInfo << /Registry "
      "(Adobe) /Ordering (Identity) /Supplement 0 >> /DW 600 /FontDescriptor << /Type /FontDescriptor /FontName "
      "/Unnamed /Flags 32 /FontBBox [0 -200 1000 900] /ItalicAngle 0 /Ascent 900 /Descent -200 /CapHeight 700 "
      "/StemV 80 >> >>] /ToUnicode 6 0 R >>";
  const std::string identity = "<< /Type /Font /Subtype /Type0 /BaseFont /Unnamed /Encoding /Identity-H " + descendant;
  const std::string wideCMap = "<< /Type /Font /Subtype /Type0 /BaseFont /Unnamed /Encoding 7 0 R " + descendant;
  const std::string japan1 =
      "<< /Type /Font /Subtype /Type0 /BaseFont /MS-Mincho /Encoding /90ms-RKSJ-H /DescendantFonts [<< /Type /Font "
      "/Subtype /CIDFontType0 /BaseFont /MS-Mincho /CIDSystemInfo << /Registry (Adobe) /Ordering (Japan1) "
      "/Supplement 2 >> /FontDescriptor << /Type /FontDescriptor /FontName /MS-Mincho /Flags 6 /FontBBox [0 -141 "
      "1000 859] /ItalicAngle 0 /Ascent 859 /Descent -141 /CapHeight 709 /StemV 69 >> >>] /ToUnicode 6 0 R >>";
  const std::string oneByte = "1 beginbfrange <20> <7E> <0020> endbfrange";
  const std::string twoByte = "1 beginbfrange <0020> <007E> <0020> endbfrange";
  const std::string hello = "(Hello World) Tj";
  const std::string helloCodes = "<00480065006C006C006F00200057006F0072006C0064> Tj";
  const std::string damaged = testpdf::streamObject("/Filter /FlateDecode", "x\x9c\xff\xfe garbage");
  const auto program = [](const std::string& codespace, const std::string& body) {
    return testpdf::streamObject("", toUnicodeProgram(codespace, body));
  };
  struct Case {
    const char* label;
    std::string font;
    std::string shown;
    std::string toUnicode;
    std::string encoding;  // object 7, when the font names one
    const char* want;      // null: pdftotext's text
  };
  const Case cases[] = {
      {"a one-byte ToUnicode of a simple font", simple, hello, program("<00> <FF>", oneByte), "", nullptr},
      {"a simple font's range past its codespace", simple, hello, program("<00> <FF>", twoByte), "", nullptr},
      {"a simple font's empty ToUnicode", simple, hello, program("<00> <FF>", ""), "", nullptr},
      {"a simple font's damaged ToUnicode", simple, hello, damaged, "", nullptr},
      {"a two-byte ToUnicode of two-byte codes", identity, helloCodes, program("<0000> <FFFF>", twoByte), "", nullptr},
      {"one-byte ToUnicode codes for two-byte codes", identity, helloCodes, program("<00> <FF>", oneByte), "", nullptr},
      {"one-byte mappings in a two-byte codespace", identity, helloCodes, program("<0000> <FFFF>", oneByte), "",
       nullptr},
      {"four-byte ToUnicode codes for two-byte codes", identity, helloCodes,
       program("<00000000> <FFFFFFFF>", "1 beginbfrange <00000020> <0000007E> <0020> endbfrange"), "", nullptr},
      {"a two-byte range past a one-byte codespace", identity, helloCodes, program("<00> <FF>", twoByte), "",
       nullptr},
      {"a codespace of every four-byte code over one-byte text", wideCMap, "(Hello ABCD) Tj",
       program("<00> <FF>", oneByte),
       testpdf::streamObject("/Type /CMap", "/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
                                            "1 begincodespacerange <00000000> <FFFFFFFF> endcodespacerange\n"
                                            "1 begincidrange <00000020> <0000007E> 32 endcidrange\n"
                                            "endcmap CMapName currentdict /CMap defineresource pop end end"),
       nullptr},
      {"a Japan1 font's ToUnicode of one code", japan1, hello, program("<00> <FF>", "1 beginbfchar <48> <004A> endbfchar"),
       "", "Jello World"},
      {"a Japan1 font's empty ToUnicode", japan1, hello, program("<00> <FF>", ""), "", "Hello World"},
      {"a Japan1 font's empty ToUnicode stream", japan1, hello, testpdf::streamObject("", ""), "", "Hello World"},
      {"a Japan1 font's damaged ToUnicode", japan1, hello, damaged, "", "Hello World"},
  };
  const std::string path = testio::scratchPath("page_text_tounicode.pdf");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    PdfBuilder pdf;
    pdf.object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    pdf.object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    pdf.object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << /Font << /F1 4 0 R >> >> "
                  "/Contents 5 0 R >>");
    pdf.object(4, c.font);
    pdf.object(5, streamObject("", "BT /F1 18 Tf 72 700 Td " + c.shown + " ET\n"));
    pdf.object(6, c.toUnicode);
    if (!c.encoding.empty()) pdf.object(7, c.encoding);
    const std::string file = pdf.classic("/Root 1 0 R");
    testio::writeFile(path, file);
    const std::string peer = squeezed(testio::runCommand("pdftotext -enc UTF-8 '" + path + "' - 2>/dev/null").output);
    open(file);
    FontCache fonts(context);
    render::ProgramCache programs(context);
    const std::string ours = squeezed(extractPageLines(*m_store, m_store->pages().pageDictionary(0), fonts, programs).utf8());
    if (c.want == nullptr) {
      EXPECT_FALSE(peer.empty());
      EXPECT_EQ(ours, peer);
    } else {
      EXPECT_NE(peer, c.want) << "pdftotext reads this text now: compare with it";
      EXPECT_EQ(ours, c.want);
    }
  }
}

}  // namespace
}  // namespace quorrin::pdf::text
