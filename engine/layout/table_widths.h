#pragma once

// Column widths of a table: the minimum and maximum widths of its columns
// from the measured cells, the span solver that places the boundaries
// between columns (and rows) so that every requirement over a range is met,
// and the final widths, which share out the available width.

#include <cstdint>
#include <vector>

namespace layout {

struct CellRecord;
struct TableLayoutInfo;

// Widths required over ranges of columns (or rows): entry e holds, at
// element s - 1, the largest width required by anything covering the s
// columns e - s .. e - 1; a negative element is no requirement.
class SpanRequirements {
 public:
  // Raises the requirement over the span columns that end at boundary end.
  void require(int32_t end, int32_t span, float width);
  [[nodiscard]] bool empty() const { return m_entries.empty(); }
  // The width of each of count columns (or rows); total receives their sum.
  // Columns after the last boundary with a requirement get 0. An empty
  // table gives count zeros and leaves total alone.
  [[nodiscard]] std::vector<float> solve(int32_t count, float* total) const;

 private:
  std::vector<std::vector<float>> m_entries;
};

// Applies the HTML attributes to the cells, gives each cell its edge
// widths, and fills the columns' and the table's minimum and maximum widths.
void computeWidths(TableLayoutInfo& info);
// Shares the available width out over the columns: the column edges.
void finalWidths(TableLayoutInfo& info, float available, bool useFullWidth);
// The width a cell's content has between its paddings and borders.
[[nodiscard]] float cellContentWidth(const TableLayoutInfo& info, const CellRecord& cell);

}  // namespace layout
