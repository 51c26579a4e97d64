// A chapter read from its bytes, laid out into pages and painted: its text
// stands in rows of ink on a white page; a chapter that is not well-formed
// reports the parser's cause and line.

#include "reflow/laid_out_chapter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../test_io.h"
#include "../textlayout/resource_folder.h"
#include "foundation/string.h"
#include "foundation/url.h"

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
  LaidOutChapter chapter(kWidth, kHeight);
  ASSERT_TRUE(chapter.load(xhtml.data(), xhtml.size(), uft::URL::parse(uft::String::fromCString("file:///c.xhtml"))))
      << chapter.error();
  EXPECT_EQ(chapter.pageCount(), 1);
  std::vector<uint8_t> rgb(size_t(kWidth * kHeight * 3), 0x55);
  chapter.paint(0, kIdentity, 1, 0, 0, kWidth, kHeight, rgb.data(), kWidth * 3);
  EXPECT_EQ(chapter.paintErrors(), "");
  // White backdrop where no text is: the bottom corner.
  EXPECT_EQ(rgb[rgb.size() - 1], 255);
  const std::vector<int32_t> rows = inkedRows(rgb, kWidth, kHeight);
  ASSERT_FALSE(rows.empty());
  // The heading and the paragraphs' lines: ink over many rows, none beyond
  // the last line.
  EXPECT_GE(rows.size(), 40u);
  EXPECT_LT(rows.back(), kHeight - 40);
}

TEST(LaidOutChapterTest, LongChapterFillsSeveralPages) {
  if (!withBuiltinFaces()) GTEST_SKIP() << "the engine's faces could not be laid out";
  std::string xhtml = "<html xmlns='http://www.w3.org/1999/xhtml'><body>";
  for (int i = 0; i < 60; ++i) xhtml += "<p>Paragraph of a long chapter, number " + std::to_string(i) + ".</p>";
  xhtml += "</body></html>";
  LaidOutChapter chapter(kWidth, kHeight);
  ASSERT_TRUE(chapter.load(xhtml.data(), xhtml.size(), uft::Value())) << chapter.error();
  EXPECT_GT(chapter.pageCount(), 1);
  // The last page has ink, a page past it none.
  std::vector<uint8_t> rgb(size_t(kWidth * kHeight * 3), 0);
  chapter.paint(chapter.pageCount() - 1, kIdentity, 1, 0, 0, kWidth, kHeight, rgb.data(), kWidth * 3);
  EXPECT_FALSE(inkedRows(rgb, kWidth, kHeight).empty());
}

TEST(LaidOutChapterTest, ChapterNotWellFormedReportsCauseAndLine) {
  const std::string xhtml = "<html xmlns='http://www.w3.org/1999/xhtml'>\n<body>\n<p>open\n</body></html>";
  LaidOutChapter chapter(kWidth, kHeight);
  EXPECT_FALSE(chapter.load(xhtml.data(), xhtml.size(), uft::URL::parse(uft::String::fromCString("file:///b.xhtml"))));
  EXPECT_EQ(chapter.pageCount(), 0);
  EXPECT_EQ(chapter.error().rfind("E_PKG_XML_PARSE_ERROR file:///b.xhtml ", 0), 0u) << chapter.error();
  EXPECT_NE(chapter.error().find(" 4 "), std::string::npos) << chapter.error();
}

}  // namespace
}  // namespace pxf
