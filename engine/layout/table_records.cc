/*
 * Builds the grid of table cells and answers lookups on it. Columns are appended with newColumn;
 * for a cell the spans are first cut by clampCellToGrid, then newCell stores the record and writes
 * its slots as runs into each row it spans. firstFreeColumn, cellAt and cellValueAt read those
 * runs back. Once no more cells will be added, makeBreakTable sizes the per-row arrays from the
 * finished grid, so cells must not be added after it. Table and cell records live inside uft
 * values, and their descriptors identify them when they are read back.
 */
#include "layout/table_records.h"

#include <algorithm>
#include <new>
#include <string>

#include "foundation/predefined_atoms.h"
#include "foundation/struct_type.h"
#include "layout/layout_context.h"
#include "style/css_length.h"

namespace layout {
namespace {

// A table record is never copied: a copy made anyway is an empty table.
void copyAsEmptyTable(const uft::StructDescriptor*, void* destination, const void*) {
  // The copy constructor is deleted, so the object is constructed directly in the given storage
  // with zero spacing and the source is ignored.
  new (destination) TableLayoutInfo(0, 0);
}

uft::StructDescriptor tableDescriptor() {
  uft::StructDescriptor d;
  uft::StructDescriptor::init(&d, sizeof(TableLayoutInfo), "layout::TableLayoutInfo",
                              uft::StructTypeOps<TableLayoutInfo>::destroy, copyAsEmptyTable);
  d.toString = uft::StructTypeOps<TableLayoutInfo>::typeName;
  return d;
}

// One flag serves rows and columns alike, so a table warns at most once, whichever cap it meets
// first.
void reportCap(TableLayoutInfo& info, const LayoutContext& context, const char* what, int32_t asked) {
  if (info.capWarned) return;
  info.capWarned = true;
  context.warn((std::string(what) + " ").c_str(), uft::Value::fromInt(std::min(asked, (1 << 29) - 1)));
}

}  // namespace

TableLayoutInfo::TableLayoutInfo(float h, float v)
    : rules(uft::predefinedAtom(uft::atoms::kEmptyString)), spacingH(h), spacingV(v) {}

const uft::StructDescriptor* TableLayoutInfo::descriptor() {
  // Built once on first use and kept at one address, which both newTableRecord and fromValue pass
  // on.
  static const uft::StructDescriptor record = tableDescriptor();
  return &record;
}

TableLayoutInfo* TableLayoutInfo::fromValue(const uft::Value& value) {
  return uft::structPayload<TableLayoutInfo>(value, descriptor());
}

const uft::StructDescriptor* CellRecord::descriptor() {
  static const uft::StructDescriptor record = uft::StructTypeOps<CellRecord>::make("layout::CellRecord");
  return &record;
}

CellRecord* CellRecord::fromValue(const uft::Value& value) {
  return uft::structPayload<CellRecord>(value, descriptor());
}

uft::Value TableLayoutInfo::cellValueAt(int32_t row, int32_t column) const {
  if (row < 0 || row >= rowCount() || column < 0) return uft::Value();
  const std::vector<Run>& runs = rows[static_cast<size_t>(row)];
  // The last run that starts at or before the column.
  auto after =
      std::upper_bound(runs.begin(), runs.end(), column, [](int32_t c, const Run& run) { return c < run.column; });
  // The column lies before the first run, so there is no earlier run to step back to.
  if (after == runs.begin()) return uft::Value();
  const Run& run = *(after - 1);
  // The run found may end before the column: with runs at 0 to 1 and 4 to 5, column 3 finds the
  // first run, fails this test and gives null.
  return column < run.column + run.span ? cells[run.cell - 1] : uft::Value();
}

// The row must exist, as the index is not checked here. Runs are in column order, so the last one
// has the furthest end.
int32_t TableLayoutInfo::rowLength(int32_t row) const {
  const std::vector<Run>& runs = rows[static_cast<size_t>(row)];
  return runs.empty() ? 0 : runs.back().column + runs.back().span;
}

CellRecord* TableLayoutInfo::cellAt(int32_t row, int32_t column) const {
  return CellRecord::fromValue(cellValueAt(row, column));
}

uft::Value newTableRecord(float spacingH, float spacingV) {
  return uft::makeStruct<TableLayoutInfo>(TableLayoutInfo::descriptor(), spacingH, spacingV);
}

uft::Value newCollapsingTableRecord(const uft::Value& borders, const uft::Value& borderArea) {
  uft::Value record = newTableRecord(0, 0);
  TableLayoutInfo& info = *TableLayoutInfo::fromValue(record);
  info.collapse = true;
  info.borderArea = borderArea;
  // Without a Borders value the four sides keep their default Border.
  if (const Borders* given = Borders::fromValue(borders)) {
    for (int side = 0; side < 4; ++side) info.tableBorder[side] = given->sides[side];
  }
  return record;
}

void newColumn(TableLayoutInfo& info, const uft::Value& width, int32_t repeat, const LayoutContext& context) {
  ColumnInfo column;
  if (width.isFloat()) {
    column.width = static_cast<float>(width.toDouble());
  } else if (const css::Length* length = css::Length::fromValue(width)) {
    // 25% is stored as 0.25. A length in another unit leaves both width and percent at 0, the same
    // as no width.
    if (length->unit.atomIndex() == uft::atoms::kPercent) column.percent = length->magnitude / 100;
  }
  // With 998 columns present and a repeat of 5, room is 2 and three columns are dropped.
  const int32_t room = kMaxTableColumns - static_cast<int32_t>(info.columns.size());
  if (repeat > room) {
    reportCap(info, context, "number-columns-repeated", repeat);
    repeat = room;
  }
  if (repeat > 0) info.columns.insert(info.columns.end(), static_cast<size_t>(repeat), column);
}

bool clampCellToGrid(TableLayoutInfo& info, int32_t row, int32_t column, int32_t* rowSpan, int32_t* columnSpan,
                     const LayoutContext& context) {
  if (row >= kMaxTableRows) {
    reportCap(info, context, "number-rows-spanned", row + *rowSpan);
    return false;
  }
  if (column >= kMaxTableColumns) {
    reportCap(info, context, "number-columns-spanned", column + *columnSpan);
    return false;
  }
  // The row is already known to be below the cap, so the subtraction stays positive and a huge
  // span cannot overflow it. A cell at row 65530 spanning 10 rows keeps 4.
  if (*rowSpan > kMaxTableRows - row) {
    reportCap(info, context, "number-rows-spanned", *rowSpan);
    *rowSpan = kMaxTableRows - row;
  }
  if (*columnSpan > kMaxTableColumns - column) {
    reportCap(info, context, "number-columns-spanned", *columnSpan);
    *columnSpan = kMaxTableColumns - column;
  }
  return true;
}

uft::Value newCell(TableLayoutInfo& info, int32_t row, int32_t column, int32_t declaredColumn, int32_t rowSpan,
                   int32_t columnSpan) {
  uft::Value value = uft::makeStruct<CellRecord>(CellRecord::descriptor());
  CellRecord& cell = *CellRecord::fromValue(value);
  cell.row = row;
  cell.column = column;
  cell.declaredColumn = declaredColumn;
  cell.rowSpan = rowSpan;
  cell.columnSpan = columnSpan;
  info.cells.push_back(value);
  // Taken after the push, so it is the cell's position plus one, as Run::cell expects.
  const uint32_t index = static_cast<uint32_t>(info.cells.size());
  const size_t end = static_cast<size_t>(row + rowSpan);
  // Rows are only ever added. A row span creates its lower rows now, before the walk reaches them.
  if (info.rows.size() < end) info.rows.resize(end);
  info.columnCount = std::max(info.columnCount, column + columnSpan);
  const int32_t last = column + columnSpan;
  for (size_t r = static_cast<size_t>(row); r < end; ++r) {
    // The cell takes its slots over from the runs that covered them, which
    // keep only their parts before and after it. Runs are in column order,
    // so those are a stretch found by search; a cell past the row's end is
    // appended.
    std::vector<TableLayoutInfo::Run>& runs = info.rows[r];
    // Runs do not overlap, so their ends ascend as their starts do and the search by end is valid.
    const auto first =
        std::upper_bound(runs.begin(), runs.end(), column,
                         [](int32_t c, const TableLayoutInfo::Run& run) { return c < run.column + run.span; });
    auto past = std::lower_bound(first, runs.end(), last,
                                 [](const TableLayoutInfo::Run& run, int32_t c) { return run.column < c; });
    // At most three pieces arise: a left remainder, the new cell and a right remainder. A run over
    // columns 0 to 3 met by a cell at column 1 spanning 2 becomes 0, 1 to 2, and 3. They are
    // copied out before the erase, which invalidates first and tail.
    TableLayoutInfo::Run pieces[3];
    int count = 0;
    if (first != past && first->column < column) pieces[count++] = {first->column, column - first->column, first->cell};
    pieces[count++] = {column, columnSpan, index};
    if (first != past) {
      const TableLayoutInfo::Run& tail = *(past - 1);
      const int32_t tailEnd = tail.column + tail.span;
      if (tailEnd > last) pieces[count++] = {last, tailEnd - last, tail.cell};
    }
    const auto at = runs.erase(first, past);
    runs.insert(at, pieces, pieces + count);
  }
  return value;
}

int32_t firstFreeColumn(const TableLayoutInfo& info, int32_t row, int32_t column, int32_t span) {
  if (row >= info.rowCount() || column >= info.columnCount) return column;
  // Slots at or beyond columnCount are free: the walk starts below them.
  auto lastSlot = [&info, span](int32_t b) { return std::min(b + span - 1, info.columnCount - 1); };
  int32_t b = column;
  // Scanned from the right, so the first blocker found rules out every start up to it. For column
  // 1, span 2 and slot 2 taken in a grid of 4 columns, b moves straight to 3, slot 3 is free, and
  // 3 is returned.
  for (int32_t k = lastSlot(b); k >= b;) {
    const CellRecord* held = info.cellAt(row, k);
    // The same cell met again in the layout pass does not block itself.
    if (held == nullptr || (held->row == row && held->declaredColumn == column)) {
      --k;
      continue;
    }
    b = k + 1;
    if (span == 0) return b;
    k = lastSlot(b);
  }
  return b;
}

void makeBreakTable(TableLayoutInfo& info) {
  // rowY gets at least one entry even for a table without rows, so a filled rowY marks the work as
  // done and a second call changes nothing.
  if (!info.rowY.empty()) return;
  info.rowY.assign(info.rows.size() + 1, 0);
  info.breakAfterRow.assign(info.rows.size(), 1);
  info.forEachCell(0, info.rowCount(), [&info](const CellRecord& cell) {
    // The last spanned row keeps its break: a cell at row 2 spanning 3 rows clears rows 2 and 3
    // but not 4. newCell has already grown the grid to cover the span, so the index is in range.
    for (int32_t r = cell.row; r < cell.row + cell.rowSpan - 1; ++r) info.breakAfterRow[static_cast<size_t>(r)] = 0;
    if (cell.alignRight && cell.column + 1 == info.rowLength(cell.row)) info.stretchLast = true;
  });
}

}  // namespace layout
