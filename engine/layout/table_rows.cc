/*
 * Row edges come from one run of the span solver over the cells' needed heights, after the cells
 * of each row that sit on the baseline have been shifted to a common one. The edges land in the
 * table record, which is the state shared by all steps here. Unless the call only measures, the
 * collapsed borders are then built from those edges and painted, and each cell gets its content
 * position, background, clip and own borders. Placing reads the column edges too, so these must be
 * filled before a call that places.
 */
#include "layout/table_rows.h"

#include <algorithm>
#include <cmath>

#include "foundation/predefined_atoms.h"
#include "layout/area_tree_node.h"
#include "layout/background_painter.h"
#include "layout/border_painter.h"
#include "layout/property_ordinals.h"
#include "layout/table_borders.h"
#include "layout/table_records.h"
#include "layout/table_widths.h"
#include "layout/value_access.h"
#include "style/svg_path.h"

namespace layout {
namespace {

// The values index the edge, padding, border and outerHalf arrays, so their order must stay as it
// is.
enum Side { kTop = 0, kRight = 1, kBottom = 2, kLeft = 3 };

// A cell without a vertical-align value counts as baseline aligned. The same test decides which
// cells set the row's baseline and which are shifted to it.
bool alignsOnBaseline(const CellRecord& cell) {
  return cell.verticalAlign.isNull() || keyword(cell.verticalAlign) == uft::atoms::k_baseline;
}

// How far down the free height of a cell its content moves: 0.5 centred,
// 1 at the bottom, 0 at the top.
float alignFactor(const CellRecord& cell) {
  switch (keyword(cell.verticalAlign)) {
    case uft::atoms::k_center:
    case uft::atoms::k_middle:
    case uft::atoms::k_html_default:
      return 0.5f;
    case uft::atoms::k_bottom:
      return 1;
    default:
      return 0;
  }
}

// Works from the finished column and row edges. Only the content position includes y0; the
// background, clip and borders are given relative to the content area.
void placeCell(TableLayoutInfo& info, CellRecord& cell, float y0, int32_t limit) {
  const float x = info.columnX[static_cast<size_t>(cell.column)];
  const float y = info.rowY[static_cast<size_t>(cell.row)];
  const float w = info.columnX[static_cast<size_t>(cell.column + cell.columnSpan)] - x - info.spacingH;
  // A cell that spans past the piece ends at the piece's last edge: row 3 with span 4 and limit 5
  // ends at rowY[5]. The gap after the cell belongs to the distance between edges and is taken
  // off.
  const float h = info.rowY[static_cast<size_t>(std::min(cell.row + cell.rowSpan, limit))] - y - info.spacingV;
  const float innerWidth = w - (cell.edge[kLeft] + cell.edge[kRight]);
  const float innerHeight = h - (cell.edge[kTop] + cell.edge[kBottom]);
  float contentY = cell.baselineShift + cell.padding[kTop];
  // With an inner height of 50, content of 20, paddings of 5 and 5 and no shift, 20 is free;
  // centred content then starts at 5 + 10 = 15.
  if (!cell.verticalAlign.isNull()) {
    const float used = cell.contentExtent + cell.baselineShift + cell.padding[kTop] + cell.padding[kBottom];
    contentY += (innerHeight - used) * alignFactor(cell);
  }
  if (AreaTreeNode* content = nodeOf(cell.contentArea)) {
    content->x = x + cell.edge[kLeft] + cell.padding[kLeft];
    content->y = y0 + y + cell.edge[kTop] + contentY;
  }
  // The padding box in the content area's coordinates takes the cell's
  // background, and its borders around it. An empty cell to hide shows
  // neither.
  const BorderRect paddingBox{-cell.padding[kLeft], -contentY, innerWidth, innerHeight};
  const bool hidden = cell.hideEmpty && cell.contentEmpty && !info.collapse;
  AreaTreeNode* box = nodeOf(cell.boxArea);
  const Background* background = Background::fromValue(cell.boxBackground);
  if (box != nullptr && hidden) {
    setAttribute(box, config(kVisibilityOrdinal), uft::predefinedAtom(uft::atoms::k_hidden));
  } else if (box != nullptr && background != nullptr) {
    paintBackground(box, false, *background, paddingBox.x, paddingBox.y, paddingBox.width, paddingBox.height);
  }
  if (AreaTreeNode* clip = nodeOf(cell.clipArea)) {
    // Hidden overflow cuts the content at the padding box (its clip
    // container keeps the borders outside).
    setAttribute(clip, config(kClipPathOrdinal),
                 svg::Path::rectPath(paddingBox.x, paddingBox.y, paddingBox.width, paddingBox.height));
  }
  // On collapsed tables the borders belong to the table's border area and are drawn by
  // paintPieces, so a cell draws none of its own.
  if (AreaTreeNode* area = nodeOf(cell.borderArea); area != nullptr && !info.collapse && !hidden) {
    Borders borders;
    for (int side = 0; side < 4; ++side) borders.sides[side] = cell.border[side];
    paintBorderBox(area, paddingBox, borders, nullptr);
  }
}

// Draws the collapsed borders of a piece into the table's border area.
void paintPieces(const TableLayoutInfo& info) {
  AreaTreeNode* area = nodeOf(info.borderArea);
  if (area == nullptr) return;
  // One flag is handed to the paint calls of all pieces, so what one call records in it reaches
  // the next.
  bool shapeUsed = false;
  for (const CollapsedBorderPiece& piece : info.borderPieces) {
    const BorderRect rect{piece.x, piece.y, piece.width, piece.height};
    if (piece.box) {
      Borders borders;
      for (int side = 0; side < 4; ++side) borders.sides[side] = piece.sides[side];
      paintBorderBox(area, rect, borders, &shapeUsed);
      continue;
    }
    // A piece that is no box has one side to draw. Any mask other than the left one takes the
    // style, colour and width of the top side.
    const int side = piece.sideMask == kLeftSide ? kLeft : kTop;
    float widths[4] = {0, 0, 0, 0};
    widths[side] = piece.sides[side].width;
    paintBorderSides(area, &shapeUsed, piece.sides[side].style, piece.sides[side].color, piece.sideMask, rect, widths);
  }
}

}  // namespace

float layoutRows(TableLayoutInfo& info, float y0, int32_t limit, float minHeight, bool measureOnly) {
  limit = std::min(limit, info.rowCount());
  if (info.rowY.size() < static_cast<size_t>(info.rowCount()) + 1) info.rowY.resize(info.rows.size() + 1, 0);
  // When firstRow is at or past the limit the range is empty, and only the edge at limit is
  // written.
  const int32_t first = std::min(info.firstRow, limit);
  // Row requirements by row boundary, counted from the piece's first row.
  SpanRequirements required;
  for (int32_t r = first; r < limit; ++r) {
    // The deepest baseline must be known before any cell is shifted, hence two passes over the
    // row. Baselines of 12 and 20 give shifts of 8 and 0.
    float rowBaseline = 0;
    info.forEachCell(r, r + 1, [&rowBaseline](const CellRecord& cell) {
      if (alignsOnBaseline(cell)) rowBaseline = std::max(rowBaseline, cell.baseline);
    });
    info.forEachCell(r, r + 1, [&](CellRecord& cell) {
      if (alignsOnBaseline(cell)) cell.baselineShift = rowBaseline - cell.baseline;
      const float need = cell.padding[kTop] + cell.baselineShift + cell.padding[kBottom] + cell.edge[kTop] +
                         cell.edge[kBottom] + cell.extent + info.spacingV;
      // A span that reaches past the limit is filed at its own end. Its whole need still counts in
      // the total, and the last row edge, taken from the height, makes room for it.
      required.require(r - first + cell.rowSpan, cell.rowSpan, std::ceil(need));
    });
  }
  // The solver leaves the total alone when nothing was required, so it has to start at 0.
  float total = 0;
  const std::vector<float> heights = required.solve(limit - first, &total);
  // Each need already holds the gap below its row; what is added here is the gap above the first
  // row and the outer border halves.
  const float natural = std::ceil(info.spacingV + total + info.outerHalf[kTop] + info.outerHalf[kBottom]);
  const float height = std::max(natural, minHeight);
  if (first < limit) {
    // A natural height of 100 with a minimum of 130 gives each of three rows 10 more.
    const float slack = (height - natural) / static_cast<float>(limit - first);
    float y = info.spacingV + info.outerHalf[kTop];
    for (int32_t r = first; r < limit; ++r) {
      // Only the stored edge is rounded; y runs on unrounded, so rounding does not add up over the
      // rows. A y of 10.3 is stored as 10.5 on collapsed tables and as 11 on others.
      info.rowY[static_cast<size_t>(r)] = info.collapse ? std::floor(y) + 0.5f : std::ceil(y);
      y += slack + heights[static_cast<size_t>(r - first)];
    }
  }
  info.rowY[static_cast<size_t>(limit)] = height - info.outerHalf[kBottom];
  if (!measureOnly) {
    // The row edges must be complete by now, including the one at limit, since the placing below
    // reads them.
    info.borderPieces = collapsedBorderPieces(info, limit);
    paintPieces(info);
    info.forEachCell(first, limit, [&info, y0, limit](CellRecord& cell) { placeCell(info, cell, y0, limit); });
  }
  return info.rowY[static_cast<size_t>(limit)];
}

}  // namespace layout
