#include "pdf/text/reflow_graphics.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pdf/text/reflow.h"

namespace quorrin::pdf::text {
namespace {

// A horizontal line of `text` (spaces part words) at (x, y) in block
// `block`, each character 5 units wide at size 10.
TextLine lineOf(const std::string& text, float x, float y, int32_t block) {
  TextLine line;
  line.size = 10;
  line.block = block;
  for (char c : text) {
    line.chars.push_back(PageChar{static_cast<uint32_t>(c), x, y, x + 5, y});
    x += 5;
  }
  return line;
}

// Two blocks side by side (columns at x 100 and 300), then a table of two
// rows below them, one block: its rows' text from x 100 to 200.
PageLines twoColumnsAndATable() {
  PageLines page;
  page.lines = {lineOf("left column", 100, 700, 0),     lineOf("text here", 100, 685, 0),
                lineOf("right column", 300, 700, 1),    lineOf("more text", 300, 685, 1),
                lineOf("Item Count Cost", 100, 600, 2), lineOf("Bolts 1200 5.00", 100, 580, 2)};
  return page;
}

// The words of the items a graphic goes with.
std::vector<std::string> wordsOf(const ReflowGraphic& graphic, const std::vector<ReflowItem>& items) {
  std::vector<std::string> words;
  for (const size_t k : graphic.words) words.push_back(items[k].text);
  return words;
}

TEST(ReflowGraphicsTest, GraphicsGoWithTheWordsTheyBelongTo) {
  struct Case {
    const char* name;
    FloatRect box;
    // The words it goes with; none: left out.
    std::vector<std::string> words;
    bool rule;
  };
  const Case kCases[] = {
      // Behind words of one block: a cell, a row, a box with its padding.
      {"cell behind a word", {125, 597, 150, 611}, {"Count"}, false},
      {"header row", {95, 597, 205, 611}, {"Item", "Count", "Cost"}, false},
      {"box around a column", {95, 680, 165, 712}, {"left", "column", "text", "here"}, false},
      // Rules: under the words of the line above them, or above the first
      // line, in reach of one block.
      {"rule between rows", {95, 591, 205, 592}, {"Item", "Count", "Cost"}, true},
      {"rule above the table", {95, 613, 205, 614}, {"Item", "Count", "Cost"}, true},
      {"rule under one word", {100, 578, 125, 579}, {"Bolts"}, true},
      {"bar beside a column", {93, 682, 95, 711}, {"left", "column", "text", "here"}, false},
      // Left out: what spans the columns, a frame, a border between cells.
      {"background of both columns", {90, 680, 400, 712}, {}, false},
      {"rule under both columns", {95, 678, 380, 679}, {}, false},
      {"frame around the table", {90, 520, 210, 615}, {}, false},
      {"border between cells", {122, 576, 123, 612}, {}, false},
      // Far from the text, or a shape beside it: art, not the words'.
      {"art away from text", {100, 300, 200, 400}, {}, false},
      {"shape next to a column", {100, 640, 160, 675}, {}, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    PageLines page = twoColumnsAndATable();
    page.graphics = {c.box};
    std::vector<ReflowItem> items = reflowItems(page);
    const std::vector<ReflowGraphic> graphics = reflowGraphics(page, items);
    if (c.words.empty()) {
      EXPECT_TRUE(graphics.empty());
      continue;
    }
    ASSERT_EQ(graphics.size(), 1u);
    EXPECT_EQ(wordsOf(graphics[0], items), c.words);
    EXPECT_EQ(graphics[0].rule, c.rule);
  }
}

TEST(ReflowGraphicsTest, ARuleBetweenRowsKeepsThemOnLinesOfTheirOwn) {
  PageLines page = twoColumnsAndATable();
  // Rules above, between and below the table's rows; a cell of the second
  // row painted before them.
  page.graphics = {{125, 577, 150, 591}, {95, 613, 205, 614}, {95, 591, 205, 592}, {95, 575, 205, 576}};
  std::vector<ReflowItem> items = reflowItems(page);
  std::vector<ReflowGraphic> graphics = reflowGraphics(page, items);
  ASSERT_EQ(graphics.size(), 4u);
  // Rules after the rest.
  EXPECT_FALSE(graphics[0].rule);
  EXPECT_TRUE(graphics[1].rule && graphics[2].rule && graphics[3].rule);
  size_t bolts = 0;
  while (items[bolts].text != "Bolts") ++bolts;
  EXPECT_TRUE(items[bolts].newLine);
  EXPECT_FLOAT_EQ(items[bolts].ruleDepth, 600 - 591);
  // A column wide enough for both rows on one line still breaks between
  // them, below the rule.
  layoutReflowColumn(items, 400);
  placeReflowGraphics(graphics, items, 400);
  const ReflowItem& item = items[bolts - 1];  // "Cost"
  EXPECT_GT(items[bolts].placed.y1, item.placed.y1);
  EXPECT_FLOAT_EQ(items[bolts].placed.x0, 0);
  const ReflowGraphic& between = graphics[2];
  // 8 below the first row's baseline, 1 thick, and as wide as the table's
  // words in the column (the rows' widths as one) and its margins.
  EXPECT_FLOAT_EQ(between.placed.y0, item.placed.y1 + 8);
  EXPECT_FLOAT_EQ(between.placed.y1, item.placed.y1 + 9);
  EXPECT_LT(between.placed.y1, reflowInkBox(items[bolts]).y0);
  EXPECT_FLOAT_EQ(between.placed.x0, 0);  // cut at the column's side
  EXPECT_FLOAT_EQ(graphics[3].placed.x1, between.placed.x1);
  // The placement maps the page box onto the placed box.
  FloatRect mapped;
  imaging::transformRect(mapped, between.box, between.placement);
  EXPECT_FLOAT_EQ(mapped.y0, between.placed.y0);
  EXPECT_FLOAT_EQ(mapped.x1, between.placed.x1);
  // The cell stays behind "1200", short of the words beside it.
  const ReflowGraphic& cell = graphics[0];
  size_t count = 0;
  while (items[count].text != "1200") ++count;
  EXPECT_LE(cell.placed.x0, items[count].placed.x0);
  EXPECT_GE(cell.placed.x0, reflowInkBox(items[count - 1]).x1);
  EXPECT_LE(cell.placed.x1, reflowInkBox(items[count + 1]).x0);
}

TEST(ReflowGraphicsTest, ArtStandsAsFiguresOfItsOwn) {
  struct Case {
    const char* name;
    std::vector<FloatRect> graphics;
    std::vector<FloatRect> want;
  };
  const FloatRect picture{100, 200, 200, 300};
  const Case kCases[] = {
      {"none", {}, {picture}},
      {"a frame around the picture joins it", {{98, 198, 202, 302}}, {{98, 198, 202, 302}}},
      {"art touching it joins it", {{200, 250, 260, 280}}, {{100, 200, 260, 300}}},
      {"a chart of its own",
       {{300, 100, 310, 150}, {311, 100, 321, 170}, {322, 100, 332, 120}},
       {picture, {300, 100, 332, 170}}},
      {"apart art makes two figures",
       {{300, 100, 350, 150}, {300, 400, 350, 450}},
       {picture, {300, 100, 350, 150}, {300, 400, 350, 450}}},
      {"a lone line is left out", {{20, 20, 590, 21}, {20, 20, 21, 770}}, {picture}},
      {"graphics of the words are none", {{95, 597, 205, 611}}, {picture}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    PageLines page = twoColumnsAndATable();
    page.imageRegions = {PageRegion{{}, {}, picture}};
    page.graphics = c.graphics;
    const std::vector<FloatRect> boxes = reflowFigureBoxes(page);
    ASSERT_EQ(boxes.size(), c.want.size());
    for (size_t k = 0; k < boxes.size(); ++k) {
      EXPECT_FLOAT_EQ(boxes[k].x0, c.want[k].x0);
      EXPECT_FLOAT_EQ(boxes[k].y0, c.want[k].y0);
      EXPECT_FLOAT_EQ(boxes[k].x1, c.want[k].x1);
      EXPECT_FLOAT_EQ(boxes[k].y1, c.want[k].y1);
    }
  }
  // The figures go into the column.
  PageLines page = twoColumnsAndATable();
  page.graphics = {{300, 100, 350, 150}};
  size_t figures = 0;
  for (const ReflowItem& item : reflowItems(page)) figures += item.figure ? 1 : 0;
  EXPECT_EQ(figures, 1u);
}

}  // namespace
}  // namespace quorrin::pdf::text
