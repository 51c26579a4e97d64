// Tables against chromium's boxes of the same tables
// (tests/data/layout/chromium_table_boxes.txt, written by
// oracle/table_boxes.sh from oracle/table_boxes.html): automatic and fixed
// column widths, column and row spans, collapsed borders in conflict,
// captions and empty cells, widths and margins of the table, as XHTML
// expanded through the built-in definitions and laid out in the square face.
// Each case compares the box of the first line of every text in document
// order, and the table's box (its caption included) with the box of the
// table-and-caption, whose table block must be as wide; where the engine
// differs on purpose, the case gives the engine's boxes and the reason.

#include <gtest/gtest.h>

#ifdef BOOKENGINE_CORPUS_DIR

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

using test::Rect;

struct Case {
  const char* name;
  int width;          // of the box the table stands in
  const char* table;  // as in table_boxes.html
  // The engine's text boxes where it differs from chromium on purpose.
  std::vector<Rect> engine;
  // The engine's height of the table's box where it differs on purpose, else
  // negative.
  float tableHeight = -1;
};

const Case kCases[] = {
    {"auto-narrow",
     80,
     "<table style=\"border-spacing:2px\"><tr><td style=\"padding:2px;border:1px solid\">aaaa bb cc</td></tr></table>",
     {}},
    {"auto-wide",
     500,
     "<table style=\"border-spacing:2px\"><tr><td style=\"padding:2px;border:1px solid\">aaaa bb cc</td></tr></table>",
     {}},
    {"auto-full",
     200,
     "<table style=\"border-spacing:2px;width:200px\"><tr><td style=\"padding:2px;border:1px solid\">aaaa bb cc</td>"
     "</tr></table>",
     {}},
    {"auto-below-minimum",
     30,
     "<table style=\"border-spacing:2px\"><tr><td style=\"padding:2px;border:1px solid\">aaaa bb cc</td></tr></table>",
     {}},
    {"auto-two-columns",
     500,
     "<table style=\"border-spacing:0\"><tr><td style=\"padding:0\">aaa aaa aaa</td><td style=\"padding:0\">b</td></tr>"
     "<tr><td style=\"padding:0\">c</td><td style=\"padding:0\">dddddd dd</td></tr></table>",
     {}},
    {"fixed",
     500,
     "<table style=\"table-layout:fixed;width:300px;border-spacing:0\"><tr><td style=\"padding:0\">a</td>"
     "<td style=\"padding:0\">b</td></tr><tr><td style=\"padding:0\">cccccccccccc</td>"
     "<td style=\"padding:0\">d</td></tr></table>",
     {}},
    {"colspan-rowspan",
     500,
     "<table style=\"border-spacing:0\"><tr><td style=\"padding:0\" rowspan=\"2\">aa</td><td style=\"padding:0\" "
     "colspan=\"2\">bbbbbb</td></tr><tr><td style=\"padding:0\">c</td><td style=\"padding:0\">dd</td></tr><tr>"
     "<td style=\"padding:0\" colspan=\"3\">eeeeeeeeeeee</td></tr></table>",
     // The span solver places the boundary between the last two columns by
     // what each side needs (10 : 20 of the 90 left), not by sharing the
     // span's excess out equally.
     {{0, 0, 20, 10}, {30, 0, 60, 10}, {30, 10, 10, 10}, {72, 10, 20, 10}, {0, 20, 120, 10}}},
    {"rowspan-tall",
     500,
     "<table style=\"border-spacing:0\"><tr><td style=\"padding:0\">a</td><td style=\"padding:0\" "
     "rowspan=\"2\">b<br/>b<br/>b<br/>b<br/>b</td></tr><tr><td style=\"padding:0\">c</td></tr></table>",
     {}},
    // The box of a collapsing table ends at its last row: the outer half of
    // its bottom border lies below, in the table's margin (chromium's box
    // holds the whole border).
    {"collapse-widths",
     500,
     "<table style=\"border-collapse:collapse;border:4px solid\"><tr><td style=\"padding:0;border:2px solid\">aa</td>"
     "<td style=\"padding:0;border:6px solid\">bb</td></tr><tr><td style=\"padding:0;border:2px solid\">cc</td>"
     "<td style=\"padding:0;border:2px solid\">dd</td></tr></table>",
     {},
     34},
    {"collapse-hidden",
     500,
     "<table style=\"border-collapse:collapse;border:4px solid\"><tr><td style=\"padding:0;border:8px hidden\">aa</td>"
     "<td style=\"padding:0;border:2px solid\">bb</td></tr></table>",
     {},
     16},
    {"collapse-none",
     500,
     "<table style=\"border-collapse:collapse\"><tr><td style=\"padding:0;border:none\">aa</td>"
     "<td style=\"padding:0;border:4px solid\">bb</td></tr></table>",
     {},
     16},
    {"caption",
     500,
     "<table style=\"border-spacing:0;width:300px\"><caption>cc</caption><tr><td style=\"padding:0\">a</td></tr>"
     "</table>",
     {}},
    {"empty-cells-hide",
     500,
     "<table style=\"border-spacing:2px;empty-cells:hide\"><tr><td style=\"padding:2px;border:1px solid\">a</td>"
     "<td style=\"padding:2px;border:1px solid\"></td></tr></table>",
     {}},
    // A table's margins place it and leave its width alone.
    {"width-margin-left",
     500,
     "<table style=\"border-spacing:0;width:100px;margin-left:20px\"><tr><td style=\"padding:0\">a</td></tr></table>",
     {}},
    {"width-margin-right",
     110,
     "<table style=\"border-spacing:0;width:100px;margin-right:20px\"><tr><td style=\"padding:0\">a</td></tr>"
     "</table>",
     {}},
    {"width-margins-both",
     500,
     "<table style=\"border-spacing:2px;width:100px;margin:10px 30px 0 20px;border:3px solid\"><tr>"
     "<td style=\"padding:0\">a</td></tr></table>",
     {}},
    {"width-margins-auto",
     500,
     "<table style=\"border-spacing:0;width:100px;margin:0 auto\"><tr><td style=\"padding:0\">a</td></tr></table>",
     {}},
    {"shrink-margins-auto",
     500,
     "<table style=\"border-spacing:2px;margin:0 auto\"><tr><td style=\"padding:2px;border:1px solid\">aaaa bb cc"
     "</td></tr></table>",
     {}},
    {"shrink-margin-right",
     120,
     "<table style=\"border-spacing:2px;margin-right:20px\"><tr><td style=\"padding:2px;border:1px solid\">"
     "aaaa bb cc</td></tr></table>",
     {}},
    {"percent-margin-left",
     500,
     "<table style=\"border-spacing:0;width:50%;margin-left:20px\"><tr><td style=\"padding:0\">a</td></tr></table>",
     {}},
    {"caption-margin-left",
     500,
     "<table style=\"border-spacing:0;width:100px;margin-left:20px\"><caption>cc</caption><tr>"
     "<td style=\"padding:0\">a</td></tr></table>",
     {}},
    // An inline table: the inline box that holds it takes the margins.
    {"inline-width-margin-left",
     500,
     "<table style=\"display:inline-table;border-spacing:0;width:100px;margin-left:20px\"><tr>"
     "<td style=\"padding:0\">a</td></tr></table>",
     {}},
};

// The border boxes, in page coordinates, of the areas below node made for
// source elements of kind, in document order.
void boxesOf(AreaTreeNode* node, const mdom::Node& sourceRoot, uint32_t kind, float x, float y,
             std::vector<Rect>* out) {
  x += node->x;
  y += node->y;
  if (const BoxNode* box = asBox(node)) {
    const mdom::Node source = sourcePosition(node, sourceRoot);
    if (!source.isNull() && static_cast<uint32_t>(source.traversal()->nodeType(source)) == kind)
      out->push_back(test::borderBox(box, x, y));
  }
  for (int32_t i = 0; i < childCount(node); ++i) boxesOf(childAt(node, i), sourceRoot, kind, x, y, out);
}

// The case as XHTML: the cells top-aligned as the oracle page's style sheet
// makes them.
std::string document(const Case& c) {
  const std::string table = std::regex_replace(c.table, std::regex("<td style=\""), "<td style=\"vertical-align:top;");
  return "<html xmlns='http://www.w3.org/1999/xhtml'><head><title>t</title></head><body style='margin:0'><div "
         "style='width:" +
         std::to_string(c.width) + "px;font:10px/10px Ahem'>" + table + "</div></body></html>";
}

TEST(TableOracleTest, TablesAgreeWithChromiumWhereTheyDoNotDifferOnPurpose) {
  std::ifstream table(BOOKENGINE_TEST_DATA "/layout/chromium_table_boxes.txt");
  ASSERT_TRUE(table.good());
  std::map<std::string, std::vector<Rect>> chromium;
  std::map<std::string, std::vector<Rect>> tables;
  std::string line;
  while (std::getline(table, line)) {
    std::istringstream fields(line);
    std::string name;
    std::string kind;
    Rect r{};
    if (!(fields >> name >> kind >> r.x >> r.y >> r.width >> r.height)) continue;
    if (kind == "text") chromium[name].push_back(r);
    if (kind == "table") tables[name].push_back(r);
  }
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(chromium.count(c.name), 1u);
    test::XhtmlFlow flow(document(c), 600, 800);
    ASSERT_TRUE(flow.found);
    EXPECT_EQ(flow.pageCount, 1);
    // The empty areas that end lines at a line break show nothing.
    std::vector<Rect> boxes;
    std::vector<std::string> texts;
    const test::AreaWalk walk = flow.page(0);
    for (size_t i = 0; i < walk.textBoxes.size(); ++i) {
      if (walk.textBoxes[i].width <= 0) continue;
      boxes.push_back(walk.textBoxes[i]);
      texts.push_back(walk.texts[i]);
    }
    const std::vector<Rect>& want = c.engine.empty() ? chromium[c.name] : c.engine;
    std::string shown;
    for (size_t i = 0; i < boxes.size(); ++i) {
      const Rect& r = boxes[i];
      shown += texts[i] + " " + std::to_string(r.x) + " " + std::to_string(r.y) + " " + std::to_string(r.width) + "\n";
    }
    SCOPED_TRACE(shown);
    ASSERT_EQ(boxes.size(), want.size());
    bool same = true;
    for (size_t i = 0; i < want.size(); ++i) {
      SCOPED_TRACE(i);
      const Rect& got = boxes[i];
      EXPECT_NEAR(got.x, want[i].x, 0.5);
      EXPECT_NEAR(got.y, want[i].y, 0.5);
      EXPECT_NEAR(got.width, want[i].width, 0.5);
      same = same && std::fabs(got.x - chromium[c.name][i].x) <= 0.5 && std::fabs(got.y - chromium[c.name][i].y) <= 0.5;
    }
    // A listed difference must still be one.
    if (!c.engine.empty()) EXPECT_FALSE(same) << "agrees with chromium now";
    // The table's box with its caption is the table-and-caption's border
    // box; the table block inside it is as wide.
    std::vector<Rect> wrappers;
    std::vector<Rect> blocks;
    boxesOf(childAt(nodeOf(flow.pages), 0), flow.sourceRoot, xda::nameIdOf(xda::kAtfTableAndCaption), 0, 0, &wrappers);
    boxesOf(childAt(nodeOf(flow.pages), 0), flow.sourceRoot, xda::nameIdOf(xda::kAtfTableBlock), 0, 0, &blocks);
    ASSERT_EQ(tables[c.name].size(), 1u);
    ASSERT_EQ(wrappers.size(), 1u);
    ASSERT_EQ(blocks.size(), 1u);
    const Rect& box = tables[c.name][0];
    EXPECT_NEAR(wrappers[0].x, box.x, 0.5) << "table box";
    EXPECT_NEAR(wrappers[0].y, box.y, 0.5) << "table box";
    EXPECT_NEAR(wrappers[0].width, box.width, 0.5) << "table box";
    EXPECT_NEAR(wrappers[0].height, c.tableHeight < 0 ? box.height : c.tableHeight, 0.5) << "table box";
    if (c.tableHeight >= 0) EXPECT_GT(std::fabs(c.tableHeight - box.height), 0.5) << "agrees with chromium now";
    EXPECT_NEAR(blocks[0].x, box.x, 0.5) << "table block";
    EXPECT_NEAR(blocks[0].width, box.width, 0.5) << "table block";
    EXPECT_TRUE(flow.reporter.warnings.empty()) << flow.reporter.warnings.front();
  }
}

}  // namespace
}  // namespace layout

#endif  // BOOKENGINE_CORPUS_DIR
