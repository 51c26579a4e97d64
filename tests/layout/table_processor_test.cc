// Tables: the cell grid and its caps, the span solver and the column widths,
// collapsed-border conflicts (against chromium), row heights and cell placement, and tables
// laid out by the table processor in a flow, across pages.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "block_layout_harness.h"
#include "foundation/predefined_atoms.h"
#include "foundation/struct_type.h"
#include "layout/area_tree_node.h"
#include "layout/property_ordinals.h"
#include "layout/table_borders.h"
#include "layout/table_records.h"
#include "layout/table_rows.h"
#include "layout/table_widths.h"
#include "layout/value_access.h"

namespace layout {
namespace {

using test::BlockFlow;
using test::LayoutFixture;

uft::Value atom(uft::AtomIndex index) { return uft::predefinedAtom(index); }

Border border(float width, uft::AtomIndex style, const char* color = "black") {
  Border b;
  b.width = width;
  b.style = style != 0 ? atom(style) : uft::Value();
  b.color = uft::String::atomFromCString(color);
  return b;
}

struct Table {
  explicit Table(float spacing = 0)
      : value(newTableRecord(spacing, spacing)), info(*TableLayoutInfo::fromValue(value)) {}
  CellRecord& cell(int32_t row, int32_t column, int32_t rowSpan = 1, int32_t columnSpan = 1) {
    const int32_t at = firstFreeColumn(info, row, column, columnSpan);
    cells.push_back(newCell(info, row, at, column, rowSpan, columnSpan));
    return *CellRecord::fromValue(cells.back());
  }
  uft::Value value;
  TableLayoutInfo& info;
  std::vector<uft::Value> cells;
};

TEST(TableSpanSolverTest, BoundariesMeetEveryRequirementAndColumnsPastTheLastOneGetZero) {
  struct Case {
    const char* name;
    std::vector<std::vector<float>> requirements;  // entry e, element s - 1; negative: none
    int32_t count;
    std::vector<float> widths;
    float total;
  };
  const Case cases[] = {
      {"one column", {{}, {48}}, 1, {48}, 48},
      // The solver reaches boundary 1 only; the two columns after it are
      // asked for all the same.
      {"padded", {{}, {30}}, 3, {30, 0, 0}, 30},
      // A span of 60 over columns that need 10 and 20 is shared 20 : 40.
      {"span over two", {{}, {10}, {20, 60}}, 2, {20, 40}, 60},
      // A column that needs nothing of its own gets nothing of a span.
      {"span over a free column", {{}, {10}, {-1, 50}}, 2, {50, 0}, 50},
      {"empty", {}, 2, {0, 0}, -1},
      {"gap between", {{}, {10}, {}, {20}}, 3, {10, 0, 20}, 30},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SpanRequirements table;
    for (size_t e = 0; e < c.requirements.size(); ++e) {
      for (size_t s = 0; s < c.requirements[e].size(); ++s) {
        if (c.requirements[e][s] >= 0)
          table.require(static_cast<int32_t>(e), static_cast<int32_t>(s) + 1, c.requirements[e][s]);
      }
    }
    float total = -1;
    EXPECT_EQ(table.solve(c.count, &total), c.widths);
    EXPECT_EQ(total, c.total);
  }
}

// One cell of minimum content 40 and maximum 100, paddings 2, borders 1 and
// spacing 2: it requires 48 and 108, the table 50 and 110.
void oneCell(Table& t) {
  CellRecord& cell = t.cell(0, 0);
  cell.minContentWidth = 40;
  cell.maxContentWidth = 100;
  for (int side = 0; side < 4; ++side) {
    cell.padding[side] = 2;
    cell.border[side] = border(1, uft::atoms::k_solid);
  }
  makeBreakTable(t.info);
  computeWidths(t.info);
}

TEST(TableColumnWidthsTest, AutomaticWidthsShareTheAvailableWidth) {
  Table t(2);
  oneCell(t);
  EXPECT_EQ(t.info.minWidth, 50);
  EXPECT_EQ(t.info.maxWidth, 110);
  finalWidths(t.info, 80, false);
  EXPECT_EQ(t.info.columnX, (std::vector<float>{2, 80}));
  EXPECT_EQ(cellContentWidth(t.info, *t.info.cellAt(0, 0)), 70);
  finalWidths(t.info, 200, true);
  EXPECT_EQ(t.info.columnX, (std::vector<float>{2, 200}));
  // No width given and room enough: the table is as wide as its maximum.
  finalWidths(t.info, 500, false);
  EXPECT_EQ(t.info.columnX, (std::vector<float>{2, 110}));
  // Below the minimum every column gets its minimum and the table overflows.
  finalWidths(t.info, 30, false);
  EXPECT_EQ(t.info.columnX, (std::vector<float>{2, 50}));
}

TEST(TableColumnWidthsTest, PercentagesAndFixedLayout) {
  const ColumnInfo thirty{0, 0.3f};
  const ColumnInfo fifty{0, 0.5f};
  Table t;
  t.info.columns = {thirty, fifty};
  for (int32_t c = 0; c < 3; ++c) t.cell(0, c).maxContentWidth = 20;
  makeBreakTable(t.info);
  computeWidths(t.info);
  // The automatic column's 20 is a fifth of the table: 100.
  EXPECT_FLOAT_EQ(t.info.maxWidth, 100);

  Table full;
  full.info.columns = {fifty, fifty};
  for (int32_t c = 0; c < 2; ++c) full.cell(0, c).maxContentWidth = 20;
  makeBreakTable(full.info);
  computeWidths(full.info);
  EXPECT_EQ(full.info.maxWidth, std::numeric_limits<float>::max());
  finalWidths(full.info, 300, false);
  EXPECT_EQ(full.info.columnX, (std::vector<float>{0, 150, 300}));

  // Fixed layout: only row 0 counts, and a later row wider than row 0
  // reaches columns that no requirement covers.
  Table fixed;
  fixed.info.fixedLayout = true;
  CellRecord& first = fixed.cell(0, 0);
  first.minContentWidth = first.maxContentWidth = 40;
  fixed.cell(1, 0).maxContentWidth = 90;
  fixed.cell(1, 1).maxContentWidth = 90;
  makeBreakTable(fixed.info);
  computeWidths(fixed.info);
  EXPECT_EQ(fixed.info.columnMaxWidths, (std::vector<float>{40, 0}));
  finalWidths(fixed.info, 100, true);
  EXPECT_EQ(fixed.info.columnX, (std::vector<float>{0, 70, 100}));
}

TEST(TableColumnWidthsTest, EmptyColumnsDivideNothingByZero) {
  Table t;
  t.cell(0, 0);
  t.cell(0, 1);
  makeBreakTable(t.info);
  computeWidths(t.info);
  finalWidths(t.info, 200, true);
  for (float x : t.info.columnX) EXPECT_TRUE(std::isfinite(x));
  EXPECT_EQ(t.info.columnX.size(), 3u);
}

TEST(TableGridTest, CellsSkipSlotsOfRowSpansAndBreaksStayOutOfSpans) {
  Table t;
  t.cell(0, 0, 2);
  t.cell(0, 1);
  t.cell(0, 2, 2);
  CellRecord& a = t.cell(1, 0);
  CellRecord& b = t.cell(1, 2);
  CellRecord& c = t.cell(1, 4);
  EXPECT_EQ(a.column, 1);
  EXPECT_EQ(b.column, 3);
  EXPECT_EQ(c.column, 4);
  EXPECT_EQ(t.info.columnCount, 5);
  t.cell(2, 0, 3);
  t.cell(4, 1);
  makeBreakTable(t.info);
  EXPECT_EQ(t.info.breakAfterRow, (std::vector<uint8_t>{0, 1, 0, 0, 1}));
  EXPECT_EQ(t.info.rowY.size(), 6u);

  Table none;
  makeBreakTable(none.info);
  EXPECT_TRUE(none.info.breakAfterRow.empty());
  EXPECT_EQ(none.info.rowY.size(), 1u);
}

// Cells entered over slots that others cover take those slots over, also
// from the middle of a wider cell, which keeps its parts on both sides: the
// grid answers for every slot what a plain array of slots, written cell by
// cell, holds.
TEST(TableGridTest, CellsEnteredOverOthersTakeTheirSlotsAsInAPlainArray) {
  struct Cell {
    int32_t row, column, rowSpan, columnSpan;
  };
  // A wide block, then cut at its start, middle and end; a cell past every
  // run of its row over the block's last slot; cells in rows no cell reached
  // yet, across three runs (cutting into the first and last), and over a
  // whole row.
  const std::vector<Cell> cells = {{0, 0, 3, 8}, {1, 0, 1, 2}, {1, 3, 2, 2}, {2, 6, 1, 2},
                                   {0, 7, 1, 1}, {3, 2, 2, 9}, {2, 1, 3, 5}, {4, 0, 1, 12}};

  Table t;
  constexpr int kRows = 6;
  constexpr int kColumns = 12;
  std::vector<std::vector<int>> slots(kRows, std::vector<int>(kColumns, -1));
  for (size_t i = 0; i < cells.size(); ++i) {
    const Cell& c = cells[i];
    t.cells.push_back(newCell(t.info, c.row, c.column, c.column, c.rowSpan, c.columnSpan));
    for (int r = c.row; r < c.row + c.rowSpan; ++r) {
      for (int k = c.column; k < c.column + c.columnSpan; ++k) slots[r][k] = static_cast<int>(i);
    }
    for (int r = 0; r < kRows; ++r) {
      for (int k = 0; k < kColumns; ++k) {
        const CellRecord* held = t.info.cellAt(r, k);
        const int expected = slots[r][k];
        EXPECT_EQ(held, expected < 0 ? nullptr : CellRecord::fromValue(t.cells[expected]))
            << "after cell " << i << " at row " << r << ", column " << k;
      }
    }
  }
}

TEST(TableGridTest, HostileRepeatsAndSpansStopAtTheCapsWithOneWarning) {
  LayoutFixture f("<atf:block/>");
  f.pushPath({0});
  Table t;
  newColumn(t.info, uft::Value::fromFloat(10), 1 << 29, *f.context);
  EXPECT_EQ(t.info.columns.size(), static_cast<size_t>(kMaxTableColumns));
  int32_t rows = 1 << 29;
  int32_t columns = 1 << 29;
  ASSERT_TRUE(clampCellToGrid(t.info, 0, 5, &rows, &columns, *f.context));
  EXPECT_EQ(rows, kMaxTableRows);
  EXPECT_EQ(columns, kMaxTableColumns - 5);
  rows = columns = 1;
  EXPECT_FALSE(clampCellToGrid(t.info, kMaxTableRows, 0, &rows, &columns, *f.context));
  EXPECT_FALSE(clampCellToGrid(t.info, 0, kMaxTableColumns, &rows, &columns, *f.context));
  ASSERT_EQ(f.reporter.warnings.size(), 1u);
  EXPECT_EQ(f.reporter.warnings[0], "W_LYT_BAD_PROPERTY number-columns-repeated 536870911");
}

// Two cells side by side in one row of a collapsing table, then what wins
// the line between them and how wide their edges are.
struct Pair {
  Pair(const Border& left, const Border& right) : value(newCollapsingTableRecord(uft::Value(), uft::Value())) {
    TableLayoutInfo& info = *TableLayoutInfo::fromValue(value);
    cells[0] = newCell(info, 0, 0, 0, 1, 1);
    cells[1] = newCell(info, 0, 1, 1, 1, 1);
    CellRecord::fromValue(cells[0])->border[1] = left;
    CellRecord::fromValue(cells[1])->border[3] = right;
    makeBreakTable(info);
    computeWidths(info);
    info.columnX = {0.5f, 50.5f, 100.5f};
    layoutRows(info, 0, 1, 0, false);
  }
  [[nodiscard]] const TableLayoutInfo& info() const { return *TableLayoutInfo::fromValue(value); }
  // The border drawn on the line between the cells, or the empty record.
  [[nodiscard]] Border between() const {
    for (const CollapsedBorderPiece& piece : info().borderPieces) {
      const int side = piece.box ? 1 : 3;
      const float line =
          piece.box ? piece.x + piece.width + piece.sides[1].width * 0.5f : piece.x - piece.sides[3].width * 0.5f;
      if (std::fabs(line - 50.5f) < 0.01f && piece.sides[side].visible()) return piece.sides[side];
      if (piece.box && piece.sides[3].visible() && std::fabs(piece.x - piece.sides[3].width * 0.5f - 50.5f) < 0.01f) {
        return piece.sides[3];
      }
    }
    return Border{};
  }
  uft::Value value;
  uft::Value cells[2];
};

// The cases of oracle/collapsed_borders.html: the winner of the line
// between the cells against the colour chromium paints there
// (tests/data/layout/chromium_collapsed_borders.txt, written by
// oracle/collapsed_borders.sh); where the engine differs on purpose, the
// case gives the engine's winner and the reason.
TEST(CollapsedBordersTest, ConflictsAreWonByHiddenThenWidthThenStyleAsInChromium) {
  using namespace uft::atoms;
  std::ifstream data(BOOKENGINE_TEST_DATA "/layout/chromium_collapsed_borders.txt");
  ASSERT_TRUE(data.good());
  std::map<std::string, std::string> chromium;
  std::string name;
  std::string colour;
  while (data >> name >> colour) chromium[name] = colour;
  struct Case {
    const char* name;
    Border left;
    Border right;
    const char* engine;  // the engine's winner where it differs on purpose, else null
    float edge;          // each cell's edge on that side
  };
  const Case cases[] = {
      {"wider-wins", border(4, k_solid, "red"), border(2, k_double, "blue"), nullptr, 2},
      {"style-wins-a-tie", border(3, k_solid, "red"), border(3, k_double, "blue"), nullptr, 1.5f},
      {"hidden-suppresses", border(4, k_solid, "red"), border(2, k_hidden, "blue"), nullptr, 0},
      {"none-loses", border(0, k_none, "red"), border(2, k_solid, "blue"), nullptr, 1},
      // Between two cells that are equal in every way the one to the right
      // wins, where chromium takes the one to the left.
      {"equal-borders", border(3, k_dashed, "red"), border(3, k_dashed, "blue"), "blue", 1.5f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(chromium.count(c.name), 1u);
    Pair pair(c.left, c.right);
    const Border drawn = pair.between();
    const std::string got = drawn.color.isNull() ? "none" : uft::String::data(drawn.color);
    EXPECT_EQ(got, c.engine != nullptr ? c.engine : chromium[c.name]);
    if (c.engine != nullptr) EXPECT_NE(got, chromium[c.name]) << "agrees with chromium now";
    EXPECT_EQ(CellRecord::fromValue(pair.cells[0])->edge[1], c.edge);
    EXPECT_EQ(CellRecord::fromValue(pair.cells[1])->edge[3], c.edge);
  }
}

TEST(CollapsedBordersTest, OuterHalvesComeFromTheEdgeCellsAndEmptySlotsShowTheTableBorder) {
  Borders tableBorders;
  for (Border& side : tableBorders.sides) side = border(2, uft::atoms::k_solid, "green");
  const uft::Value borders = uft::makeStruct<Borders>(Borders::descriptor(), tableBorders);
  const uft::Value value = newCollapsingTableRecord(borders, uft::Value());
  TableLayoutInfo& info = *TableLayoutInfo::fromValue(value);
  // Row 0: one cell with a 6px left border; row 1: a cell in column 1 only.
  const uft::Value a = newCell(info, 0, 0, 0, 1, 2);
  CellRecord::fromValue(a)->border[3] = border(6, uft::atoms::k_solid);
  const uft::Value b = newCell(info, 1, 1, 1, 1, 1);
  CellRecord::fromValue(b)->border[3] = border(8, uft::atoms::k_solid);
  makeBreakTable(info);
  computeWidths(info);
  EXPECT_EQ(info.outerHalf[3], 3);  // the first row's left cell only
  EXPECT_EQ(info.outerHalf[0], 1);
  EXPECT_EQ(info.outerHalf[2], 1);
  info.columnX = {3.5f, 50.5f, 100.5f};
  layoutRows(info, 0, 2, 0, false);
  // The empty slot (1, 0) shows the table's left and bottom borders.
  int green = 0;
  for (const CollapsedBorderPiece& piece : info.borderPieces) {
    for (const Border& side : piece.sides) {
      if (side.visible() && std::string(uft::String::data(side.color)) == "green") ++green;
    }
  }
  EXPECT_GE(green, 4);
}

TEST(TableRowsTest, BaselinesSpansAndSpecifiedHeight) {
  Table t;
  CellRecord& a = t.cell(0, 0);
  CellRecord& b = t.cell(0, 1);
  CellRecord& tall = t.cell(1, 0, 2);
  CellRecord& c = t.cell(1, 1);
  CellRecord& d = t.cell(2, 1);
  a.baseline = 12;
  a.extent = 20;
  b.baseline = 20;
  b.extent = 20;
  tall.verticalAlign = atom(uft::atoms::k_top);
  tall.extent = 100;
  c.verticalAlign = d.verticalAlign = atom(uft::atoms::k_top);
  c.extent = d.extent = 10;
  makeBreakTable(t.info);
  computeWidths(t.info);
  finalWidths(t.info, 100, true);
  const float h = layoutRows(t.info, 0, 3, -1, true);
  EXPECT_EQ(a.baselineShift, 8);
  EXPECT_EQ(b.baselineShift, 0);
  EXPECT_EQ(h, 128);
  EXPECT_EQ(t.info.rowY[1], 28);
  // The span of 100 raises the boundary between its rows, not only the last.
  EXPECT_GT(t.info.rowY[2], 38);
  EXPECT_EQ(layoutRows(t.info, 0, 3, 200, true), 200);
  EXPECT_NEAR(t.info.rowY[1], 28 + 24, 1);
}

// A shape node to paint into, in a group so that further shapes follow it.
struct ShapeSlot {
  ShapeSlot()
      : group(makeNode(NodeClass::kContainer, 0)), shape(makeNode(NodeClass::kLeaf, xda::nameIdOf(xda::kRvtShape))) {
    insertChild(nodeOf(group), nodeOf(shape), nullptr);
  }
  [[nodiscard]] int32_t shapes() const { return childCount(nodeOf(group)); }
  [[nodiscard]] bool painted() const { return !attribute(nodeOf(shape), config(kPathDataOrdinal)).isNull(); }
  uft::Value group;
  uft::Value shape;
};

TEST(TableRowsTest, EmptyCellsToHideShowNothingInSeparatedTablesOnly) {
  for (const bool collapse : {false, true}) {
    SCOPED_TRACE(collapse);
    const uft::Value value = collapse ? newCollapsingTableRecord(uft::Value(), uft::Value()) : newTableRecord(2, 2);
    TableLayoutInfo& info = *TableLayoutInfo::fromValue(value);
    ShapeSlot background[2];
    ShapeSlot borders[2];
    for (int32_t c = 0; c < 2; ++c) {
      CellRecord& cell = *CellRecord::fromValue(newCell(info, 0, c, c, 1, 1));
      for (Border& side : cell.border) side = border(1, uft::atoms::k_solid);
      cell.hideEmpty = true;
      cell.contentEmpty = c == 1;
      cell.boxArea = background[c].shape;
      cell.borderArea = borders[c].shape;
    }
    makeBreakTable(info);
    computeWidths(info);
    finalWidths(info, 100, true);
    layoutRows(info, 0, 1, -1, false);
    const uft::Value visibility = attribute(nodeOf(background[1].shape), config(kVisibilityOrdinal));
    EXPECT_EQ(keyword(visibility) == uft::atoms::k_hidden, !collapse);
    EXPECT_TRUE(attribute(nodeOf(background[0].shape), config(kVisibilityOrdinal)).isNull());
    // Separated cells draw their own borders, the hidden one none; a
    // collapsing table draws them all as its own.
    EXPECT_EQ(borders[0].painted(), !collapse);
    EXPECT_FALSE(borders[1].painted());
  }
}

TEST(CollapsedBordersTest, PiecesArePaintedIntoTheTableBorderArea) {
  ShapeSlot area;
  const uft::Value value = newCollapsingTableRecord(uft::Value(), area.shape);
  TableLayoutInfo& info = *TableLayoutInfo::fromValue(value);
  for (int32_t c = 0; c < 3; ++c) {
    CellRecord& cell = *CellRecord::fromValue(newCell(info, 0, c, c, 1, 1));
    for (Border& side : cell.border) side = border(c == 1 ? 3 : 1, c == 1 ? uft::atoms::k_double : uft::atoms::k_solid);
  }
  makeBreakTable(info);
  computeWidths(info);
  finalWidths(info, 100, true);
  layoutRows(info, 0, 1, -1, false);
  ASSERT_FALSE(info.borderPieces.empty());
  EXPECT_TRUE(area.painted());
  EXPECT_GT(area.shapes(), 1);
}

// The cases below are set in the corpus's Ahem face.
#ifdef BOOKENGINE_CORPUS_DIR

// The layout vocabulary's tables in a flow 500px wide, text in square
// glyphs of 10px.
const char* const kTable =
    "<atf:table-block border-spacing='2px'>"
    "<atf:table-row><atf:table-cell padding='2px'>aaaa</atf:table-cell>"
    "<atf:table-cell padding='2px' number-rows-spanned='2'>b</atf:table-cell></atf:table-row>"
    "<atf:table-row><atf:table-cell padding='2px'>cc</atf:table-cell></atf:table-row>"
    "</atf:table-block>";

const TableLayoutInfo* recordOf(const LayoutFixture& fixture, std::initializer_list<int> firstElement) {
  const mdom::Node node = fixture.element(firstElement);
  uft::Value record;
  node.traversal()->getNodeProperty(&record, node, atom(uft::atoms::k_layout));
  static uft::Value kept;
  kept = record;
  return TableLayoutInfo::fromValue(kept);
}

TEST(TableProcessorTest, AutomaticTableOfSpansInAFlow) {
  BlockFlow flow(std::string("<atf:block font-family='Ahem' font-size='10px' line-height='10px'>") + kTable +
                 "</atf:block>");
  EXPECT_EQ(flow.run(), 1);
  const TableLayoutInfo* info = recordOf(flow.fixture, {0, 0, 0, 0});
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->columnCount, 2);
  EXPECT_EQ(info->rowCount(), 2);
  // Columns: 2 + 40 + 4 + 2 and 10 + 4 + 2; rows: 10 + 4 + 2 each.
  EXPECT_EQ(info->columnX, (std::vector<float>{2, 48, 64}));
  EXPECT_EQ(info->rowY, (std::vector<float>{2, 18, 34}));
  const test::AreaWalk walk = flow.areas();
  ASSERT_EQ(walk.texts.size(), 3u);
  EXPECT_EQ(walk.texts[0], "aaaa");
  EXPECT_EQ(walk.textBoxes[0].x, 4);
  EXPECT_EQ(walk.textBoxes[0].y, 4);
  EXPECT_EQ(walk.textBoxes[2].x, 4);
  EXPECT_EQ(walk.textBoxes[2].y, 20);
  // Without a vertical alignment the spanning cell sits on the first row's
  // baseline.
  EXPECT_EQ(walk.textBoxes[1].x, 50);
  EXPECT_TRUE(flow.fixture.reporter.warnings.empty());
}

TEST(TableProcessorTest, ATableInACellIsMeasuredWithItsTableAndLaidOutInTheCell) {
  BlockFlow flow(
      "<atf:block font-family='Ahem' font-size='10px' line-height='10px'><atf:table-block border-spacing='2px'>"
      "<atf:table-row><atf:table-cell>aa</atf:table-cell><atf:table-cell><atf:table-block border-spacing='3px'>"
      "<atf:table-row><atf:table-cell>b</atf:table-cell><atf:table-cell>ccc</atf:table-cell></atf:table-row>"
      "</atf:table-block></atf:table-cell></atf:table-row></atf:table-block></atf:block>",
      500, 200);
  EXPECT_EQ(flow.run(), 1);
  const test::AreaWalk walk = flow.areas();
  ASSERT_EQ(walk.texts, (std::vector<std::string>{"aa", "b", "ccc"}));
  // Outer columns 2 + 20 and 2 + (3 + 10 + 3 + 30 + 3); the inner table
  // starts at the second outer cell's content.
  EXPECT_EQ(walk.textBoxes[0].x, 2);
  EXPECT_EQ(walk.textBoxes[1].x, 24 + 3);
  EXPECT_EQ(walk.textBoxes[2].x, 24 + 3 + 10 + 3);
  EXPECT_EQ(walk.textBoxes[1].y, 2 + 3);
  const TableLayoutInfo* outer = recordOf(flow.fixture, {0, 0, 0, 0});
  ASSERT_NE(outer, nullptr);
  EXPECT_EQ(outer->columnX, (std::vector<float>{2, 24, 75}));
}

TEST(TableProcessorTest, CellsAndCollapsedLinesArePaintedIntoTheirShapes) {
  for (const char* model : {"separate", "collapse"}) {
    SCOPED_TRACE(model);
    BlockFlow flow(std::string("<atf:block font-family='Ahem' font-size='10px' line-height='10px'>"
                               "<atf:table-block border-collapse='") +
                   model +
                   "' border='2px solid'><atf:table-row><atf:table-cell border='1px solid' "
                   "background-color='red'>a</atf:table-cell><atf:table-cell>b</atf:table-cell></atf:table-row>"
                   "</atf:table-block></atf:block>");
    EXPECT_EQ(flow.run(), 1);
    const TableLayoutInfo* info = recordOf(flow.fixture, {0, 0, 0, 0});
    ASSERT_NE(info, nullptr);
    const bool collapse = std::string(model) == "collapse";
    EXPECT_EQ(info->collapse, collapse);
    const CellRecord* first = info->cellAt(0, 0);
    const CellRecord* second = info->cellAt(0, 1);
    auto painted = [](const uft::Value& shape) {
      return nodeOf(shape) != nullptr && !attribute(nodeOf(shape), config(kPathDataOrdinal)).isNull();
    };
    EXPECT_TRUE(painted(first->boxArea));
    // The second cell has neither borders nor background of its own.
    EXPECT_TRUE(second->boxArea.isNull());
    EXPECT_TRUE(second->borderArea.isNull());
    // Separated, the cell draws its borders; collapsed, the table draws
    // every line into its own shape.
    EXPECT_EQ(painted(first->borderArea), !collapse);
    EXPECT_EQ(painted(info->borderArea), collapse);
    if (collapse) EXPECT_FALSE(info->borderPieces.empty());
  }
}

TEST(TableProcessorTest, RowsBreakAcrossPagesAndEachPageStartsAFreshPiece) {
  std::string rows;
  for (int r = 0; r < 10; ++r) {
    rows += "<atf:table-row><atf:table-cell height='20px'>r" + std::to_string(r) + "</atf:table-cell></atf:table-row>";
  }
  BlockFlow flow("<atf:block font-family='Ahem' font-size='10px' line-height='10px'><atf:table-block>" + rows +
                     "</atf:table-block></atf:block>",
                 500, 100);
  // Five rows fill a page exactly.
  const int32_t pages = flow.run();
  EXPECT_EQ(pages, 2);
  std::vector<std::string> all;
  for (int32_t p = 0; p < pages; ++p) {
    const test::AreaWalk walk = flow.areas(p);
    ASSERT_FALSE(walk.texts.empty());
    // Every page starts with a row at its top.
    EXPECT_EQ(walk.textBoxes.front().y, 0) << p;
    for (size_t i = 0; i < walk.texts.size(); ++i) {
      all.push_back(walk.texts[i]);
      EXPECT_LE(walk.textBoxes[i].y + walk.textBoxes[i].height, 100) << walk.texts[i];
    }
  }
  ASSERT_EQ(all.size(), 10u);
  for (int r = 0; r < 10; ++r) EXPECT_EQ(all[static_cast<size_t>(r)], "r" + std::to_string(r));
}

TEST(TableProcessorTest, HostileSizesStopAtTheCaps) {
  BlockFlow flow(
      "<atf:block font-family='Ahem' font-size='10px' line-height='10px'><atf:table-block>"
      "<atf:table-column number-columns-repeated='500000000' column-width='5px'/>"
      "<atf:table-row><atf:table-cell number-columns-spanned='400000000' number-rows-spanned='400000000'>a"
      "</atf:table-cell><atf:table-cell>b</atf:table-cell></atf:table-row>"
      "</atf:table-block></atf:block>");
  EXPECT_EQ(flow.run(), 1);
  const TableLayoutInfo* info = recordOf(flow.fixture, {0, 0, 0, 0});
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->columns.size(), static_cast<size_t>(kMaxTableColumns));
  EXPECT_EQ(info->columnCount, kMaxTableColumns);
  EXPECT_EQ(info->rowCount(), kMaxTableRows);
  // The second cell has no room left in the row: it is left out.
  EXPECT_EQ(info->cells.size(), 1u);
  ASSERT_EQ(flow.fixture.reporter.warnings.size(), 1u);
  EXPECT_EQ(flow.fixture.reporter.warnings[0].rfind("W_LYT_BAD_PROPERTY number-columns-repeated", 0), 0u);
}
#endif  // BOOKENGINE_CORPUS_DIR

}  // namespace
}  // namespace layout
