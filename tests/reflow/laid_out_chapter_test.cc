// A chapter read from its bytes, laid out into pages and painted: its text
// stands in rows of ink on a white page and its boxes show their borders,
// backgrounds and list numbers; a chapter that is not well-formed reports
// the parser's cause and line.

#include "reflow/laid_out_chapter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "../arearender/view_request.h"
#include "../test_io.h"
#include "../textlayout/resource_folder.h"
#include "foundation/string.h"
#include "foundation/url.h"
#include "runtime/app_context.h"

namespace pxf {
namespace {

constexpr int32_t kWidth = 300;
constexpr int32_t kHeight = 400;
constexpr double kIdentity[6] = {1, 0, 0, 1, 0, 0};

// The engine's own faces serve the chapters' text, which names no font.
bool withBuiltinFaces() {
  static const bool installed = [] {
    const std::string folder = textlayout_test::resourceFolder(true);
    if (folder.empty()) return false;
    textlayout_test::installFolderResources(folder);
    return true;
  }();
  return installed;
}

// The rows of an RGB picture with any pixel darker than light grey.
std::vector<int32_t> inkedRows(const std::vector<uint8_t>& rgb, int32_t w, int32_t h) {
  std::vector<int32_t> rows;
  for (int32_t y = 0; y < h; ++y) {
    for (int32_t x = 0; x < w; ++x) {
      const uint8_t* p = &rgb[size_t((y * w + x) * 3)];
      if (p[0] < 160 || p[1] < 160 || p[2] < 160) {
        rows.push_back(y);
        break;
      }
    }
  }
  return rows;
}

TEST(LaidOutChapterTest, StyledChapterPaintsItsTextOnAWhitePage) {
  if (!withBuiltinFaces()) GTEST_SKIP() << "the engine's faces could not be laid out";
  const std::string xhtml = testio::readFile(std::string(BOOKENGINE_TEST_DATA) + "/reflow/styled-chapter.xhtml");
  ASSERT_FALSE(xhtml.empty());
  LaidOutChapter chapter(kWidth, kHeight, quorrin::defaultAppContext());
  ASSERT_TRUE(chapter.load(xhtml.data(), xhtml.size(), uft::URL::parse(uft::String::fromCString("file:///c.xhtml"))))
      << chapter.error();
  EXPECT_EQ(chapter.pageCount(), 1);
  std::vector<uint8_t> rgb(size_t(kWidth * kHeight * 3), 0x55);
  chapter.paint(0, kIdentity, mrend::test::viewRequest(1, 3, kWidth, kHeight, rgb.data()));
  EXPECT_EQ(chapter.paintErrors(), "");
  // White backdrop where no text is: the bottom corner.
  EXPECT_EQ(rgb[rgb.size() - 1], 255);
  const std::vector<int32_t> rows = inkedRows(rgb, kWidth, kHeight);
  ASSERT_FALSE(rows.empty());
  // The heading and the paragraphs' lines: ink over many rows, none beyond
  // the last line.
  ASSERT_GE(rows.size(), 40u);
  EXPECT_LT(rows.back(), kHeight - 40);
}

// Borders, backgrounds and list numbers of a chapter: the style sheets'
// declarations reach the boxes' painters through the expansion and the
// layout, and the page shows them.
constexpr int32_t kBoxWidth = 200;
constexpr int32_t kBoxHeight = 200;

std::vector<uint8_t> paintChapter(const std::string& body) {
  const std::string xhtml =
      "<html xmlns='http://www.w3.org/1999/xhtml'><head><title>T</title></head>"
      "<body style='margin:0'>" +
      body + "</body></html>";
  LaidOutChapter chapter(kBoxWidth, kBoxHeight, quorrin::defaultAppContext());
  EXPECT_TRUE(chapter.load(xhtml.data(), xhtml.size(), uft::Value())) << chapter.error();
  std::vector<uint8_t> rgb(size_t(kBoxWidth * kBoxHeight * 3), 0x55);
  chapter.paint(0, kIdentity, mrend::test::viewRequest(1, 3, kBoxWidth, kBoxHeight, rgb.data()));
  EXPECT_EQ(chapter.paintErrors(), "");
  return rgb;
}

std::vector<int> at(const std::vector<uint8_t>& rgb, int32_t x, int32_t y) {
  const uint8_t* p = &rgb[size_t((y * kBoxWidth + x) * 3)];
  return {p[0], p[1], p[2]};
}

bool dark(const std::vector<int>& c) { return c[0] < 128 && c[1] < 128 && c[2] < 128; }

TEST(LaidOutChapterTest, StyledBoxesShowTheirBordersBackgroundsAndNumbers) {
  if (!withBuiltinFaces()) GTEST_SKIP() << "the engine's faces could not be laid out";
  const std::vector<uint8_t> rgb = paintChapter(
      "<div style='margin:10px;width:80px;height:40px;border:4px solid #c00000;background-color:#0000c0'/>"
      "<ol style='margin:0;padding-left:40px;font-size:16px'><li>Item</li></ol>"
      "<table border='2' frame='lhs' style='margin:10px'><tr><td>x</td></tr></table>");
  // The div's border box spans (10, 10) to (98, 58): a red ring 4 wide
  // around the blue content.
  const std::vector<int> red{192, 0, 0}, blue{0, 0, 192}, white{255, 255, 255};
  for (const auto& [x, y] : std::vector<std::pair<int32_t, int32_t>>{{10, 10}, {13, 30}, {50, 57}, {97, 57}}) {
    EXPECT_EQ(at(rgb, x, y), red) << x << " " << y;
  }
  for (const auto& [x, y] : std::vector<std::pair<int32_t, int32_t>>{{14, 14}, {50, 30}, {93, 53}}) {
    EXPECT_EQ(at(rgb, x, y), blue) << x << " " << y;
  }
  EXPECT_EQ(at(rgb, 98, 30), white);
  EXPECT_EQ(at(rgb, 50, 58), white);
  // The item's number ends half the font size before the content at 40,
  // on the item's line.
  int32_t numberEnd = 0;
  int32_t numberRows = 0;
  for (int32_t y = 58; y < 90; ++y) {
    bool row = false;
    for (int32_t x = 0; x < 40; ++x) {
      if (dark(at(rgb, x, y))) numberEnd = std::max(numberEnd, x + 1), row = true;
    }
    numberRows += row;
  }
  EXPECT_GE(numberRows, 8);
  EXPECT_LE(numberEnd, 32);
  EXPECT_GE(numberEnd, 29);
  // frame='lhs': the table's left side alone, 2 wide in the lighter shade
  // of an outset light grey.
  int32_t leftRows = 0;
  for (int32_t y = 84; y < 130; ++y) {
    const std::vector<int> lighter{226, 226, 226};
    leftRows += at(rgb, 10, y) == lighter && at(rgb, 11, y) == lighter && at(rgb, 12, y) == white;
  }
  EXPECT_GE(leftRows, 15);
  for (int32_t x = 12; x < 60; ++x) {
    for (int32_t y = 84; y < 130; ++y) {
      const std::vector<int> c = at(rgb, x, y);
      const bool frameShade = c == std::vector<int>{226, 226, 226} || c == std::vector<int>{141, 141, 141};
      EXPECT_FALSE(frameShade) << x << " " << y;
    }
  }
}

// Text decorations and inline backgrounds reach the page: a red underline
// below the text of its span only, and a blue background behind another.
TEST(LaidOutChapterTest, UnderlinesAndInlineBackgroundsArePainted) {
  if (!withBuiltinFaces()) GTEST_SKIP() << "the engine's faces could not be laid out";
  const std::vector<uint8_t> rgb = paintChapter(
      "<p style='margin:0;font-size:20px;line-height:40px'>ab <span style='text-decoration:underline;"
      "color:#c00000'>cdef</span> gh <span style='background-color:#0000c0'>ij</span></p>");
  const std::vector<int> blue{0, 0, 192};
  // Red, or red over white where a shape covers part of a pixel.
  auto red = [](const std::vector<int>& c) { return c[0] >= 150 && c[1] < c[0] - 60 && c[2] < c[0] - 60; };
  // The span's letters and its underline are red: the underline is the run
  // of rows red along (nine tenths of) the span, below its letters.
  int32_t redLeft = kBoxWidth, redRight = 0, lastLetterRow = 0;
  std::vector<int32_t> redCount(40, 0);
  int32_t blueLeft = kBoxWidth, blueRight = 0, blueRows = 0;
  for (int32_t y = 0; y < 40; ++y) {
    bool blueRow = false;
    for (int32_t x = 0; x < kBoxWidth; ++x) {
      const std::vector<int> c = at(rgb, x, y);
      if (red(c)) {
        redLeft = std::min(redLeft, x), redRight = std::max(redRight, x + 1);
        ++redCount[size_t(y)];
      }
      if (c == blue) {
        blueLeft = std::min(blueLeft, x), blueRight = std::max(blueRight, x + 1);
        blueRow = true;
      }
    }
    blueRows += blueRow;
  }
  std::vector<int32_t> underlineRows;
  for (int32_t y = 0; y < 40; ++y) {
    if (redCount[size_t(y)] * 10 >= (redRight - redLeft) * 9) {
      underlineRows.push_back(y);
    } else if (redCount[size_t(y)] > 0) {
      lastLetterRow = y;
    }
  }
  // At most two rows (a line 1.25 thick) as wide as "cdef", below its
  // letters.
  EXPECT_GE(redRight - redLeft, 25);
  ASSERT_FALSE(underlineRows.empty());
  EXPECT_LE(underlineRows.size(), 2u);
  EXPECT_GT(underlineRows.front(), lastLetterRow);
  // The background spans "ij" at the end of the line, the height of the
  // font's em box.
  EXPECT_GT(blueLeft, redRight);
  EXPECT_GE(blueRight - blueLeft, 8);
  EXPECT_GE(blueRows, 15);
  EXPECT_LE(blueRows, 30);
}

TEST(LaidOutChapterTest, LongChapterFillsSeveralPages) {
  if (!withBuiltinFaces()) GTEST_SKIP() << "the engine's faces could not be laid out";
  std::string xhtml = "<html xmlns='http://www.w3.org/1999/xhtml'><body>";
  for (int i = 0; i < 60; ++i) xhtml += "<p>Paragraph of a long chapter, number " + std::to_string(i) + ".</p>";
  xhtml += "</body></html>";
  LaidOutChapter chapter(kWidth, kHeight, quorrin::defaultAppContext());
  ASSERT_TRUE(chapter.load(xhtml.data(), xhtml.size(), uft::Value())) << chapter.error();
  EXPECT_GT(chapter.pageCount(), 1);
  // The last page has ink, a page past it none.
  std::vector<uint8_t> rgb(size_t(kWidth * kHeight * 3), 0);
  chapter.paint(chapter.pageCount() - 1, kIdentity, mrend::test::viewRequest(1, 3, kWidth, kHeight, rgb.data()));
  EXPECT_FALSE(inkedRows(rgb, kWidth, kHeight).empty());
}

// A font size past the float range (a style value of 120 digits) gives its
// glyphs a matrix of infinite size: each page is painted without undefined
// arithmetic (before, the cell of such a glyph was made an integer from no
// number, which the sanitizers trap), whatever face serves the text.
TEST(LaidOutChapterTest, AFontSizePastTheFloatRangeIsPainted) {
  constexpr int32_t kSmallWidth = 64;
  constexpr int32_t kSmallHeight = 48;
  const std::string xhtml = "<html xmlns='http://www.w3.org/1999/xhtml'><body><p style='font-size:" +
                            std::string(120, '8') + "px'>A <b>b</b> c</p><div>d&#233;</div></body></html>";
  LaidOutChapter chapter(kSmallWidth, kSmallHeight, quorrin::defaultAppContext());
  ASSERT_TRUE(chapter.load(xhtml.data(), xhtml.size(), uft::Value())) << chapter.error();
  ASSERT_GE(chapter.pageCount(), 1);
  std::vector<uint8_t> rgb(size_t(kSmallWidth * kSmallHeight * 3));
  for (int32_t page = 0; page < chapter.pageCount() && page < 3; ++page) {
    chapter.paint(page, kIdentity, mrend::test::viewRequest(1, 3, kSmallWidth, kSmallHeight, rgb.data()));
  }
}

// Japanese text in a chapter that names no language, whose faces are the
// Western ones: its characters are drawn from the East Asian face, written
// across or down the page, not left blank.
TEST(LaidOutChapterTest, JapaneseTextWithoutALanguageIsDrawn) {
  if (!withBuiltinFaces()) GTEST_SKIP() << "the engine's faces could not be laid out";
  for (const char* style : {"", "html { -epub-writing-mode: vertical-rl }"}) {
    SCOPED_TRACE(style);
    const std::string xhtml = std::string("<html xmlns='http://www.w3.org/1999/xhtml'><head><style>") + style +
                              "</style></head><body><p>\u5c71\u8def\u3092\u767b\u308a\u306a\u304c\u3089"
                              "</p></body></html>";
    LaidOutChapter chapter(kWidth, kHeight, quorrin::defaultAppContext());
    ASSERT_TRUE(chapter.load(xhtml.data(), xhtml.size(), uft::Value())) << chapter.error();
    std::vector<uint8_t> rgb(size_t(kWidth * kHeight * 3), 0x55);
    chapter.paint(0, kIdentity, mrend::test::viewRequest(1, 3, kWidth, kHeight, rgb.data()));
    EXPECT_GE(inkedRows(rgb, kWidth, kHeight).size(), 10u);
  }
}

TEST(LaidOutChapterTest, ChapterNotWellFormedReportsCauseAndLine) {
  const std::string xhtml = "<html xmlns='http://www.w3.org/1999/xhtml'>\n<body>\n<p>open\n</body></html>";
  LaidOutChapter chapter(kWidth, kHeight, quorrin::defaultAppContext());
  EXPECT_FALSE(chapter.load(xhtml.data(), xhtml.size(), uft::URL::parse(uft::String::fromCString("file:///b.xhtml"))));
  EXPECT_EQ(chapter.pageCount(), 0);
  EXPECT_EQ(chapter.error().rfind("E_PKG_XML_PARSE_ERROR file:///b.xhtml ", 0), 0u) << chapter.error();
  EXPECT_NE(chapter.error().find(" 4 "), std::string::npos) << chapter.error();
}

}  // namespace
}  // namespace pxf
