#pragma once

// The records a table is laid out from: one TableLayoutInfo per table, one
// ColumnInfo per declared column and one CellRecord per cell, and the grid
// that places the cells on rows and columns. The table processor makes them
// while it walks the table; the width, border and row code read and fill
// them. A table record is shared by reference and never copied.

#include <algorithm>
#include <cstdint>
#include <vector>

#include "foundation/value.h"
#include "layout/box_records.h"
#include "layout/table_borders.h"

namespace uft {
struct StructDescriptor;
}

namespace layout {

class LayoutContext;

// Grids stop growing here: columns and spans past these are dropped with a
// warning, and nothing is allocated for them.
constexpr int32_t kMaxTableColumns = 1000;
constexpr int32_t kMaxTableRows = 65534;

struct ColumnInfo {
  float width = 0;    // absolute width, 0 = none
  float percent = 0;  // fraction 0..1 of the table width, 0 = none
};

struct CellRecord {
  int32_t row = 0;
  int32_t column = 0;
  int32_t declaredColumn = 0;  // the walk's column before occupied slots were skipped
  int32_t rowSpan = 1;
  int32_t columnSpan = 1;
  bool hideEmpty = false;  // empty-cells is "hide"
  uft::Value contentArea;  // the box of the cell's content; the row code places it
  float padding[4] = {0, 0, 0, 0};
  Border border[4];          // declared borders; the HTML attributes fill unset sides
  uft::Value borderArea;     // receives the cell's border shapes (separated model)
  uft::Value boxArea;        // receives the background, or the hidden visibility
  uft::Value boxBackground;  // the background record for the painter
  uft::Value clipArea;       // hidden overflow: takes the padding-box clip (null: none)
  uft::Value verticalAlign;  // vertical-align, else table-cell-valign
  float minContentWidth = 0;
  float maxContentWidth = 0;
  bool contentEmpty = false;     // no line was made in the cell
  float edge[4] = {0, 0, 0, 0};  // width the borders take on each side
  float baseline = 0;
  float extent = 0;
  float contentExtent = 0;
  float baselineShift = 0;
  bool alignRight = false;  // table-cell-align is "right"

  [[nodiscard]] static const uft::StructDescriptor* descriptor();
  [[nodiscard]] static CellRecord* fromValue(const uft::Value& value);
};

struct TableLayoutInfo {
  TableLayoutInfo(float spacingH, float spacingV);
  TableLayoutInfo(const TableLayoutInfo&) = delete;
  TableLayoutInfo& operator=(const TableLayoutInfo&) = delete;

  bool collapse = false;
  bool fixedLayout = false;
  float htmlBorder = 0;  // the border attribute reduced to 0 or 1
  float cellPadding = 0;
  uft::Value rules;  // the rules attribute as an atom; the empty string when absent
  float spacingH;
  float spacingV;
  Border tableBorder[4];  // the table's own borders (collapsing model)
  float outerHalf[4] = {0, 0, 0, 0};
  uft::Value borderArea;  // the table box collapsed borders are drawn into
  std::vector<ColumnInfo> columns;
  int32_t columnCount = 0;
  // The grid: one entry per row (empty for a row no cell reaches), each
  // the runs of slots that cells cover, in column order, holding the index
  // + 1 of the cell in cells. Slots outside every run are empty. Runs keep
  // a cell that spans many rows and columns small.
  struct Run {
    int32_t column;
    int32_t span;
    uint32_t cell;
  };
  std::vector<std::vector<Run>> rows;
  std::vector<uft::Value> cells;  // every CellRecord, in the order made
  std::vector<float> columnMinWidths;
  std::vector<float> columnMaxWidths;
  float minWidth = 0;
  float maxWidth = 0;
  std::vector<float> columnX;  // columnCount + 1 edges once laid out
  std::vector<float> rowY;     // row count + 1 edges once the grid is complete
  int32_t firstRow = 0;        // first row of the piece on the current page
  std::vector<uint8_t> breakAfterRow;
  bool stretchLast = false;
  // The collapsed borders of the piece laid out last, drawn into
  // borderArea when the table has one.
  std::vector<CollapsedBorderPiece> borderPieces;
  bool capWarned = false;  // a grid cap was reported

  [[nodiscard]] static const uft::StructDescriptor* descriptor();
  [[nodiscard]] static TableLayoutInfo* fromValue(const uft::Value& value);

  [[nodiscard]] int32_t rowCount() const { return static_cast<int32_t>(rows.size()); }
  // The cell covering a slot, or null when the row or slot is missing.
  [[nodiscard]] CellRecord* cellAt(int32_t row, int32_t column) const;
  [[nodiscard]] uft::Value cellValueAt(int32_t row, int32_t column) const;
  // Calls visit(cell) once for every cell, at its first row, row by row and
  // left to right.
  template <typename Visit>
  void forEachCell(int32_t fromRow, int32_t toRow, Visit visit) const {
    for (int32_t r = std::max(fromRow, 0); r < toRow && r < rowCount(); ++r) {
      for (const Run& run : rows[static_cast<size_t>(r)]) {
        CellRecord* cell = CellRecord::fromValue(cells[run.cell - 1]);
        if (cell->row == r && cell->column == run.column) visit(*cell);
      }
    }
  }
  // The end of the last covered slot of a row: the length of its slots.
  [[nodiscard]] int32_t rowLength(int32_t row) const;
};

// A new table record with these spacings.
[[nodiscard]] uft::Value newTableRecord(float spacingH, float spacingV);
// A new collapsing record: no spacing, the table's borders (a Borders
// value, or null) and the area its collapsed borders go into.
[[nodiscard]] uft::Value newCollapsingTableRecord(const uft::Value& borders, const uft::Value& borderArea);
// Appends a declared column repeat times: width a float, or a percentage
// length. Columns past kMaxTableColumns are reported through context and
// dropped.
void newColumn(TableLayoutInfo& info, const uft::Value& width, int32_t repeat, const LayoutContext& context);
// Enters a new cell into the grid and returns it. The caller keeps row,
// column and the spans inside the caps (clampCellToGrid).
uft::Value newCell(TableLayoutInfo& info, int32_t row, int32_t column, int32_t declaredColumn, int32_t rowSpan,
                   int32_t columnSpan);
// Shortens the spans of a cell at (row, column) to the caps; false when the
// cell starts outside them and is dropped. The first cap met is reported.
bool clampCellToGrid(TableLayoutInfo& info, int32_t row, int32_t column, int32_t* rowSpan, int32_t* columnSpan,
                     const LayoutContext& context);
// The first column from column on where a cell of span columns fits in row.
[[nodiscard]] int32_t firstFreeColumn(const TableLayoutInfo& info, int32_t row, int32_t column, int32_t span);
// Once the grid is complete: the row edges and the rows after which a page
// may break (none inside a row span), and whether the last column stretches.
void makeBreakTable(TableLayoutInfo& info);

}  // namespace layout
