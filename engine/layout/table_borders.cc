#include "layout/table_borders.h"

#include <algorithm>

#include "foundation/predefined_atoms.h"
#include "layout/table_records.h"
#include "layout/value_access.h"

namespace layout {
namespace {

enum Side { kTop = 0, kRight = 1, kBottom = 2, kLeft = 3 };

// The side of the neighbour that faces a side.
constexpr int kFacing[4] = {kBottom, kLeft, kTop, kRight};

const Border& emptyBorder() {
  static const Border none;
  return none;
}

bool isHidden(const Border& b) { return keyword(b.style) == uft::atoms::k_hidden; }
bool hasNoStyle(const Border& b) { return b.style.isNull() || keyword(b.style) == uft::atoms::k_none; }

int stylePriority(const Border& b) {
  switch (keyword(b.style)) {
    case uft::atoms::k_double:
      return 8;
    case uft::atoms::k_solid:
      return 7;
    case uft::atoms::k_dashed:
      return 6;
    case uft::atoms::k_dotted:
      return 5;
    case uft::atoms::k_ridge:
      return 4;
    case uft::atoms::k_outset:
      return 3;
    case uft::atoms::k_groove:
      return 2;
    case uft::atoms::k_inset:
      return 1;
    default:
      return 0;
  }
}

// The width of the border that wins between a neighbour and a cell's own
// side. A hidden side wins and draws nothing; a side without style loses;
// neither takes any width, whatever width it declares.
float winnerWidth(const Border& n, const Border& o) {
  if (isHidden(n) || isHidden(o)) return 0;
  return std::max(hasNoStyle(n) ? 0 : n.width, hasNoStyle(o) ? 0 : o.width);
}

// Whether the cell's own side o wins a segment against n. Ties go to the
// cell on a left or top edge, and on a right or bottom edge only at the
// table's outer edge: between two cells the right or lower one wins.
bool ownWins(const Border& o, const Border& n, int side, bool outer) {
  if (isHidden(o)) return true;
  if (isHidden(n) || hasNoStyle(o)) return false;
  if (hasNoStyle(n)) return true;
  if (o.width != n.width) return o.width > n.width;
  const int po = stylePriority(o);
  const int pn = stylePriority(n);
  if (po != pn) return po > pn;
  return side == kLeft || side == kTop || outer;
}

// A cell as the painting walk handles it: an empty slot is a 1 x 1 cell
// without borders.
struct Extent {
  CellRecord* cell;
  int32_t r, re, cb, ce;
  const Border& own(int side) const { return cell != nullptr ? cell->border[side] : emptyBorder(); }
};

class Painter {
 public:
  Painter(TableLayoutInfo& info, int32_t limit) : m_info(info), m_limit(limit) {}

  void handle(const Extent& e) {
    const Border* whole[4] = {&emptyBorder(), &emptyBorder(), &emptyBorder(), &emptyBorder()};
    for (int side : {kLeft, kRight}) edge(e, side, &whole[side]);
    if (e.r == m_info.firstRow && e.r != 0) {
      ownEnd(e, kTop, &whole[kTop]);
    } else {
      edge(e, kTop, &whole[kTop]);
    }
    if (m_limit < m_info.rowCount() && e.re == m_limit) {
      ownEnd(e, kBottom, &whole[kBottom]);
    } else {
      edge(e, kBottom, &whole[kBottom]);
    }
    float half[4];
    bool any = false;
    for (int side = 0; side < 4; ++side) {
      half[side] = whole[side]->visible() ? whole[side]->width * 0.5f : 0;
      any = any || whole[side]->visible();
    }
    if (!any) return;
    CollapsedBorderPiece piece;
    piece.box = true;
    for (int side = 0; side < 4; ++side) piece.sides[side] = *whole[side];
    piece.x = x(e.cb) + half[kLeft];
    piece.y = y(e.r) + half[kTop];
    piece.width = x(e.ce) - x(e.cb) - half[kLeft] - half[kRight];
    piece.height = y(e.re) - y(e.r) - half[kTop] - half[kBottom];
    pieces.push_back(piece);
  }

  std::vector<CollapsedBorderPiece> pieces;

 private:
  [[nodiscard]] float x(int32_t i) const { return m_info.columnX[static_cast<size_t>(i)]; }
  [[nodiscard]] float y(int32_t i) const { return m_info.rowY[static_cast<size_t>(i)]; }

  // The cell's own border at a piece's end, without its neighbour.
  void ownEnd(const Extent& e, int side, const Border** whole) {
    const Border& own = e.own(side);
    if (e.cell != nullptr) e.cell->edge[side] = own.visible() ? own.width * 0.5f : 0;
    *whole = &own;
  }

  // Walks one edge of a cell segment by segment: runs of segments that the
  // cell's side wins become one stripe, or the whole-edge border when the
  // side wins all of them; where the table's border wins, it is drawn over
  // that segment.
  void edge(const Extent& e, int side, const Border** whole) {
    const bool vertical = side == kLeft || side == kRight;
    const int32_t from = vertical ? e.r : e.cb;
    const int32_t to = vertical ? e.re : e.ce;
    const int32_t line = side == kLeft ? e.cb : side == kRight ? e.ce : side == kTop ? e.r : e.re;
    const bool outer = side == kLeft    ? e.cb == 0
                       : side == kRight ? e.ce == m_info.columnCount
                       : side == kTop   ? e.r == 0
                                        : e.re == m_info.rowCount();
    const Border& own = e.own(side);
    int32_t runStart = -1;
    for (int32_t k = from; k < to; ++k) {
      const Border* n = &m_info.tableBorder[side];
      if (!outer) {
        const int32_t row = vertical ? k : side == kTop ? e.r - 1 : e.re;
        const int32_t column = vertical ? (side == kLeft ? e.cb - 1 : e.ce) : k;
        const CellRecord* neighbour = m_info.cellAt(row, column);
        n = neighbour != nullptr ? &neighbour->border[kFacing[side]] : &emptyBorder();
      }
      if (ownWins(own, *n, side, outer)) {
        if (runStart < 0) runStart = k;
        continue;
      }
      if (runStart >= 0) stripe(own, vertical, line, runStart, k);
      runStart = -1;
      if (outer) stripe(*n, vertical, line, k, k + 1);
    }
    if (runStart == from) {
      *whole = &own;
    } else if (runStart >= 0) {
      stripe(own, vertical, line, runStart, to);
    }
  }

  void stripe(const Border& b, bool vertical, int32_t line, int32_t a, int32_t z) {
    if (!b.visible()) return;
    CollapsedBorderPiece piece;
    if (vertical) {
      piece.sideMask = 8;
      piece.sides[kLeft] = b;
      piece.x = x(line) + b.width * 0.5f;
      piece.y = y(a);
      piece.width = b.width;
      piece.height = y(z) - y(a);
    } else {
      piece.sideMask = 1;
      piece.sides[kTop] = b;
      piece.x = x(a);
      piece.y = y(line) + b.width * 0.5f;
      piece.width = x(z) - x(a);
      piece.height = b.width;
    }
    pieces.push_back(piece);
  }

  TableLayoutInfo& m_info;
  int32_t m_limit;
};

}  // namespace

void resolveCollapsedEdges(TableLayoutInfo& info, CellRecord& cell) {
  const int32_t end = cell.column + cell.columnSpan;
  const int32_t below = cell.row + cell.rowSpan;
  float edge[4] = {0, 0, 0, 0};
  for (int32_t k = cell.row; k < below; ++k) {
    const CellRecord* left = cell.column == 0 ? nullptr : info.cellAt(k, cell.column - 1);
    const Border& n = cell.column == 0  ? info.tableBorder[kLeft]
                      : left != nullptr ? left->border[kRight]
                                        : emptyBorder();
    edge[kLeft] = std::max(edge[kLeft], winnerWidth(n, cell.border[kLeft]));
    const CellRecord* right = end == info.columnCount ? nullptr : info.cellAt(k, end);
    const Border& m = end == info.columnCount ? info.tableBorder[kRight]
                      : right != nullptr      ? right->border[kLeft]
                                              : emptyBorder();
    edge[kRight] = std::max(edge[kRight], winnerWidth(m, cell.border[kRight]));
  }
  for (int32_t j = cell.column; j < end; ++j) {
    const CellRecord* above = cell.row == 0 ? nullptr : info.cellAt(cell.row - 1, j);
    const Border& n = cell.row == 0      ? info.tableBorder[kTop]
                      : above != nullptr ? above->border[kBottom]
                                         : emptyBorder();
    edge[kTop] = std::max(edge[kTop], winnerWidth(n, cell.border[kTop]));
    const CellRecord* under = below == info.rowCount() ? nullptr : info.cellAt(below, j);
    const Border& m = below == info.rowCount() ? info.tableBorder[kBottom]
                      : under != nullptr       ? under->border[kTop]
                                               : emptyBorder();
    edge[kBottom] = std::max(edge[kBottom], winnerWidth(m, cell.border[kBottom]));
  }
  for (int side = 0; side < 4; ++side) cell.edge[side] = edge[side] * 0.5f;
  if (cell.row == 0) {
    info.outerHalf[kTop] = std::max(info.outerHalf[kTop], cell.edge[kTop]);
    if (cell.column == 0) info.outerHalf[kLeft] = std::max(info.outerHalf[kLeft], cell.edge[kLeft]);
    if (end == info.columnCount) info.outerHalf[kRight] = std::max(info.outerHalf[kRight], cell.edge[kRight]);
  }
  if (below == info.rowCount()) info.outerHalf[kBottom] = std::max(info.outerHalf[kBottom], cell.edge[kBottom]);
}

std::vector<CollapsedBorderPiece> collapsedBorderPieces(TableLayoutInfo& info, int32_t limit) {
  Painter painter(info, limit);
  if (!info.collapse || info.rowY.size() < static_cast<size_t>(limit) + 1 ||
      info.columnX.size() < static_cast<size_t>(info.columnCount) + 1) {
    return {};
  }
  for (int32_t r = info.firstRow; r < limit; ++r) {
    // An empty slot can only show the table's borders: only the slots on
    // the table's edges are walked.
    const bool edgeRow = r == 0 || r + 1 == info.rowCount();
    auto emptySlots = [&](int32_t from, int32_t to) {
      for (int32_t c = from; c < to; ++c) {
        if (edgeRow || c == 0 || c + 1 == info.columnCount) {
          painter.handle({nullptr, r, r + 1, c, c + 1});
        } else {
          c = info.columnCount - 2;  // on to the last column
        }
      }
    };
    const std::vector<TableLayoutInfo::Run>& runs = info.rows[static_cast<size_t>(r)];
    if (runs.empty()) continue;
    int32_t c = 0;
    for (const TableLayoutInfo::Run& run : runs) {
      if (run.column > c) emptySlots(c, std::min(run.column, info.columnCount));
      CellRecord* cell = CellRecord::fromValue(info.cells[run.cell - 1]);
      if (cell->row == r && cell->column == run.column) {
        painter.handle({cell, r, std::min(r + cell->rowSpan, limit), cell->column, cell->column + cell->columnSpan});
      }
      c = run.column + run.span;
    }
    emptySlots(c, info.columnCount);
  }
  return std::move(painter.pieces);
}

}  // namespace layout
