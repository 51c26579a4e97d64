// The graphics of reflowed pages: a table's rules and cell colours, a
// shaded box behind a paragraph and a rule under a heading show in the
// column with their words; the page's frame does not.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "../../test_surfaces.h"
#include "../text/standard_font_files.h"
#include "document_test_support.h"
#include "pdf/document/pdf_renderer.h"

namespace empdf::testing {
namespace {

std::string text(float x, float y, const std::string& words) {
  char at[64];
  std::snprintf(at, sizeof at, "BT /F 11 Tf %g %g Td (", x, y);
  return at + words + ") Tj ET\n";
}

// A page 400 by 500 in a frame: a heading with a rule under it, a
// paragraph on a light blue box, and a table of three columns whose header
// row is grey, whose rows are parted by rules and whose one cell is yellow.
std::string tablePage() {
  std::string content = "0 0 0 RG 2 w 10 10 380 480 re S\n";
  content += text(40, 450, "Quarterly figures") + "0.6 0 0 rg 40 444 200 1.5 re f\n";
  content += "0.8 0.9 1 rg 36 330 328 92 re f 0 g\n";
  const char* lines[] = {"The figures below count the parts sold in each", "quarter of the year and the price paid for",
                         "them, rounded to whole units of the currency", "used by the shop on the day of the sale"};
  for (int i = 0; i < 4; ++i) content += text(44, 405 - 18.0f * i, lines[i]);
  content += "0.75 g 40 250 160 18 re f 1 1 0 rg 96 214 50 18 re f 0 g\n";
  const char* rows[][3] = {
      {"Item", "Count", "Price"}, {"Bolts", "1200", "0.05"}, {"Nuts", "900", "0.04"}, {"Washers", "450", "0.02"}};
  for (int r = 0; r < 4; ++r) {
    const float y = 255 - 18.0f * r;
    content += text(45, y, rows[r][0]) + text(100, y, rows[r][1]) + text(150, y, rows[r][2]);
  }
  content += "0 0 0.7 rg";
  for (int r = 0; r <= 4; ++r) content += " 40 " + std::to_string(268 - 18 * r) + " 160 1 re f";
  content += "\n";
  PdfBuilder file;
  file.object(1, "<< /Type /Catalog /Pages 2 0 R >>");
  file.object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  file.object(3,
              "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 500] /Contents 4 0 R /Resources << /Font << /F "
              "5 0 R >> >> >>");
  file.object(4, "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream");
  file.object(5, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
  return file.classic("/Root 1 0 R");
}

constexpr int kWidth = 300;
constexpr int kHeight = 600;

bool near(const std::array<int, 3>& a, const std::array<int, 3>& b) {
  return std::abs(a[0] - b[0]) < 24 && std::abs(a[1] - b[1]) < 24 && std::abs(a[2] - b[2]) < 24;
}

// A run of rows of one colour: its first row and its extent along the row.
struct Band {
  int top, bottom, left, right;
};

// The bands of rows in which a run of at least `length` pixels has the
// colour `rgb`, with that run's extent (of its first row).
std::vector<Band> horizontalBands(const PixelSurface& s, const std::array<int, 3>& rgb, int length) {
  std::vector<Band> bands;
  bool open = false;
  for (int y = 0; y < kHeight; ++y) {
    int best = 0, bestLeft = 0, run = 0;
    for (int x = 0; x < kWidth; ++x) {
      run = near(s.rgb(x, y), rgb) ? run + 1 : 0;
      if (run > best) {
        best = run;
        bestLeft = x - run + 1;
      }
    }
    if (best < length) {
      open = false;
    } else if (!open) {
      bands.push_back(Band{y, y, bestLeft, bestLeft + best});
      open = true;
    } else {
      bands.back().bottom = y;
    }
  }
  return bands;
}

// The longest run of dark pixels down one column of the screen.
int longestDarkColumn(const PixelSurface& s) {
  int longest = 0;
  for (int x = 0; x < kWidth; ++x) {
    int run = 0;
    for (int y = 0; y < kHeight; ++y) {
      const std::array<int, 3> p = s.rgb(x, y);
      run = p[0] < 96 && p[1] < 96 && p[2] < 96 ? run + 1 : 0;
      longest = std::max(longest, run);
    }
  }
  return longest;
}

TEST(PDFRendererReflowTest, TableKeepsItsRulesAndCellColours) {
  const quorrin::pdf::text::testing::StandardFontFiles standardFonts;
  OpenedDocument opened(tablePage());
  Held<dpdoc::Renderer> renderer(opened.document->createRenderer(nullptr));
  renderer->setViewport(kWidth, kHeight, 0);
  renderer->setPagingMode(PDFRenderer::kReflowMode);
  PixelSurface surface(kWidth, kHeight);
  renderer->paint(0, 0, kWidth, kHeight, &surface);
  // The heading's dark red rule, under it.
  const std::vector<Band> heading = horizontalBands(surface, {153, 0, 0}, 100);
  ASSERT_EQ(heading.size(), 1u);
  // The paragraph's box, light blue from the column's left to its right
  // between the lines, from the heading's rule down (its margin above the
  // paragraph reaches under the rule, which the column brings closer).
  const std::vector<Band> box = horizontalBands(surface, {204, 230, 255}, kWidth - 10);
  ASSERT_FALSE(box.empty());
  EXPECT_GE(box.front().top, heading.front().top - 3);
  EXPECT_GT(box.back().bottom - box.front().top, 30) << "the box spans the paragraph's three column lines";
  // The table's five rules, one length, rows of text between them; the grey
  // header row between the first two.
  const std::vector<Band> rules = horizontalBands(surface, {0, 0, 179}, 60);
  ASSERT_EQ(rules.size(), 5u);
  for (const Band& rule : rules) {
    SCOPED_TRACE(rule.top);
    EXPECT_EQ(rule.left, rules.front().left);
    EXPECT_EQ(rule.right, rules.front().right);
    EXPECT_LE(rule.bottom - rule.top, 2);
  }
  EXPECT_GE(rules.front().top, box.back().bottom - 2) << "the table follows the paragraph";
  for (size_t k = 1; k < rules.size(); ++k) EXPECT_GT(rules[k].top - rules[k - 1].bottom, 10) << "a row between";
  const std::vector<Band> header = horizontalBands(surface, {191, 191, 191}, 60);
  ASSERT_FALSE(header.empty());
  EXPECT_GT(header.front().top, rules[0].bottom - 2);
  EXPECT_LT(header.back().bottom, rules[1].top + 2);
  // The yellow cell behind the third row's count, cut short of the words
  // beside it.
  const std::vector<Band> cell = horizontalBands(surface, {255, 255, 0}, 3);
  ASSERT_FALSE(cell.empty());
  EXPECT_GT(cell.front().top, rules[2].bottom - 2);
  EXPECT_LT(cell.back().bottom, rules[3].top + 2);
  EXPECT_GT(cell.front().left, 20);
  EXPECT_LT(cell.front().right - cell.front().left, 40);
  // The page's frame is left out: no line runs down the screen.
  EXPECT_LT(longestDarkColumn(surface), 20);
}

}  // namespace
}  // namespace empdf::testing
