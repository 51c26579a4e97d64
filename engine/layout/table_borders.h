#pragma once

// Collapsed table borders: adjacent cells share one border line, and the
// table's own borders share its outer lines with the cells at the edge. For
// every piece of line between two grid slots one border wins; the winners
// give the cells their edge widths and become the pieces the border painter
// draws into the table's border area.

#include <cstdint>
#include <vector>

#include "layout/box_records.h"

namespace layout {

struct CellRecord;
struct TableLayoutInfo;

// One piece of the collapsed borders of a table, in the coordinates of the
// table's rows and columns. A stripe is one border along a grid line: its
// side (mask 8 left for a vertical stripe, 1 top for a horizontal one) lies
// outside the rectangle, which is placed so that the stripe is centred on
// the line. A box is a cell that won every segment of some sides: those
// sides (the others have no style) drawn around the rectangle together, so
// that their corners join.
struct CollapsedBorderPiece {
  bool box = false;
  int32_t sideMask = 0;  // stripe: 8 or 1
  Border sides[4];       // stripe: the border in the side of the mask; box: top, right, bottom, left
  float x = 0;
  float y = 0;
  float width = 0;
  float height = 0;
};

// Sets the cell's four edge widths (half the winning border on each side)
// and raises the table's outer half widths.
void resolveCollapsedEdges(TableLayoutInfo& info, CellRecord& cell);
// The pieces of the borders of the cells whose first row lies in firstRow ..
// limit - 1; none unless the table collapses. The cells at the piece's ends
// take the halves of their own borders there as their edges.
[[nodiscard]] std::vector<CollapsedBorderPiece> collapsedBorderPieces(TableLayoutInfo& info, int32_t limit);

}  // namespace layout
