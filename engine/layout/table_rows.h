#pragma once

// Row heights of a piece of a table (the rows from the record's firstRow up
// to a limit, laid out on one page) and the placement of its cells: cells
// aligned on the row's baseline or centred or at the bottom, their content
// areas moved into place, and empty cells to hide hidden.

#include <cstdint>

namespace layout {

struct TableLayoutInfo;

// The row edges of rows firstRow .. limit - 1 measured from the piece's top,
// which lies at y0 in the table's box; the extra height up to minHeight is
// shared by the rows. Returns the bottom row edge, the piece's height.
// With measureOnly only the row edges and the cells' baseline shifts change.
float layoutRows(TableLayoutInfo& info, float y0, int32_t limit, float minHeight, bool measureOnly);

}  // namespace layout
