// Tables broken across pages against weasyprint's pages of the same tables
// (tests/data/layout/weasyprint_table_pages.txt, written by
// oracle/table_pages.sh): rows that fill a page exactly, rows that do not,
// and rows held together by a cell spanning them, on pages of 500 x 100 px
// in the square face. Every line of the cells is compared by its page and
// its baseline on the page; where the engine differs on purpose, the case
// gives the engine's lines and the reason.

#include <gtest/gtest.h>

#ifdef BOOKENGINE_CORPUS_DIR

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "xhtml_layout_harness.h"

namespace layout {
namespace {

struct Line {
  int page;
  std::string text;
  float x;
  float baseline;
  bool operator==(const Line& o) const {
    return page == o.page && text == o.text && std::abs(x - o.x) <= 0.5f && std::abs(baseline - o.baseline) <= 0.5f;
  }
};

std::ostream& operator<<(std::ostream& out, const Line& line) {
  return out << line.page << " " << line.text << " " << line.x << " " << line.baseline;
}

std::string rows(int first, int count, int height) {
  std::string out;
  for (int n = first; n < first + count; ++n) {
    out += "<tr><td style='height:" + std::to_string(height) + "px'>r" + std::to_string(n) + "</td></tr>";
  }
  return out;
}

struct Case {
  const char* name;
  std::string table;
  std::vector<Line> engine;  // where the engine differs on purpose
};

// The lines of every page: text areas on one baseline joined left to right.
std::vector<Line> linesOf(const test::XhtmlFlow& flow) {
  std::vector<Line> lines;
  for (int32_t p = 0; p < flow.pageCount; ++p) {
    const test::AreaWalk walk = flow.page(p);
    std::vector<Line> page;
    for (size_t i = 0; i < walk.texts.size(); ++i) {
      if (walk.textBoxes[i].width <= 0) continue;
      page.push_back({p, walk.texts[i], walk.textBoxes[i].x, walk.textBoxes[i].y + 8});
    }
    std::sort(page.begin(), page.end(), [](const Line& a, const Line& b) {
      return a.baseline != b.baseline ? a.baseline < b.baseline : a.x < b.x;
    });
    for (const Line& line : page) {
      if (!lines.empty() && lines.back().page == p && lines.back().baseline == line.baseline) {
        lines.back().text += line.text;
      } else {
        lines.push_back(line);
      }
    }
  }
  return lines;
}

TEST(TablePagesTest, RowsBreakAcrossPagesAsWeasyprintBreaksThem) {
  std::ifstream data(BOOKENGINE_TEST_DATA "/layout/weasyprint_table_pages.txt");
  ASSERT_TRUE(data.good());
  std::map<std::string, std::vector<Line>> weasyprint;
  std::string text;
  while (std::getline(data, text)) {
    std::istringstream fields(text);
    std::string name;
    Line line{};
    if (fields >> name >> line.page >> line.text >> line.x >> line.baseline) weasyprint[name].push_back(line);
  }
  const Case cases[] = {
      {"exact-fit", rows(0, 10, 20), {}},
      {"rows-30", rows(0, 10, 30), {}},
      // No page break is taken inside a row span: rows 2 and 3 move to the
      // next page together, where weasyprint splits the spanning cell; and
      // the span's 70 is shared by its rows by what each needs, where
      // weasyprint gives the rest to the first.
      {"rowspan",
       rows(0, 2, 30) +
           "<tr><td style='height:70px' rowspan='2'>r2</td><td style='height:10px'>s2</td></tr><tr><td "
           "style='height:30px'>s3"
           "</td></tr>" +
           rows(4, 4, 30),
       {{0, "r0", 0, 8},
        {0, "r1", 0, 38},
        {1, "r2s2", 0, 8},
        {1, "s3", 20, 22},
        {1, "r4", 0, 78},
        {2, "r5", 0, 8},
        {2, "r6", 0, 38},
        {2, "r7", 0, 68}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(weasyprint.count(c.name), 1u);
    const std::string xhtml =
        "<html xmlns='http://www.w3.org/1999/xhtml'><head><title>t</title></head><body style='margin:0'>"
        "<div style='font:10px/10px Ahem'><table style='border-spacing:0'>" +
        std::regex_replace(c.table, std::regex("<td style='"), "<td style='padding:0;vertical-align:top;") +
        "</table></div></body></html>";
    test::XhtmlFlow flow(xhtml, 500, 100);
    ASSERT_TRUE(flow.found);
    const std::vector<Line> got = linesOf(flow);
    const std::vector<Line>& want = c.engine.empty() ? weasyprint[c.name] : c.engine;
    EXPECT_EQ(got, want);
    if (!c.engine.empty()) EXPECT_NE(got, weasyprint[c.name]) << "agrees with weasyprint now";
    EXPECT_TRUE(flow.reporter.warnings.empty()) << flow.reporter.warnings.front();
  }
}

}  // namespace
}  // namespace layout

#endif  // BOOKENGINE_CORPUS_DIR
