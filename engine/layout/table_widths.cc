/*
 * Cells and declared columns file their widths as requirements over ranges of columns, once for
 * the minimum and once for the maximum, and the solver turns each set into column widths.
 * computeWidths must run first: it settles the cells' borders, edges and paddings and leaves the
 * column widths and table totals in the record. finalWidths then spreads the room above the
 * minimum and writes the column edges, from which cellContentWidth reads a cell's inner width. The
 * solver knows nothing of columns and serves rows as well.
 */
#include "layout/table_widths.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "foundation/predefined_atoms.h"
#include "layout/table_borders.h"
#include "layout/table_records.h"
#include "style/css_color.h"

namespace layout {
namespace {

// Negated, it marks a solver slot without a requirement; as it is, it stands for a maximum width
// without bound.
constexpr float kLargest = std::numeric_limits<float>::max();

enum Side { kTop = 0, kRight = 1, kBottom = 2, kLeft = 3 };

float ceilOf(float x) { return static_cast<float>(std::ceil(static_cast<double>(x))); }
float floorOf(float x) { return static_cast<float>(std::floor(static_cast<double>(x))); }

uft::Value parsedColor(const char* name) { return css::parseColor(name, name + std::strlen(name)); }

// The colour of the border attribute: black on collapsing tables, else light grey.
const uft::Value& htmlBorderColor(bool collapse) {
  static const uft::Value black = parsedColor("black");
  static const uft::Value lightgray = parsedColor("lightgray");
  return collapse ? black : lightgray;
}

// The table's border attribute on one cell: sides chosen by rules that have
// no style of their own get a border of the attribute's width.
void applyHtmlBorder(const TableLayoutInfo& info, CellRecord& cell) {
  // The border goes only to sides whose style is null. Once set, a side has a style, so applying
  // the attribute again changes nothing.
  Border border;
  border.width = info.htmlBorder;
  border.color = htmlBorderColor(info.collapse);
  border.style = uft::predefinedAtom(info.collapse ? uft::atoms::k_solid : uft::atoms::k_inset);
  bool sides[4] = {true, true, true, true};
  switch (info.rules.atomIndex()) {
    case uft::atoms::k_rows:
    case uft::atoms::k_groups:
      sides[kRight] = sides[kLeft] = false;
      break;
    case uft::atoms::k_cols:
      sides[kTop] = sides[kBottom] = false;
      break;
    case uft::atoms::k_none:
      sides[kTop] = sides[kRight] = sides[kBottom] = sides[kLeft] = false;
      break;
    default:
      break;
  }
  for (int side = 0; side < 4; ++side) {
    if (sides[side] && cell.border[side].style.isNull()) cell.border[side] = border;
  }
}

// A cell's columns lack widths when one of them is not declared or has
// neither a width nor a percentage.
bool lacksWidths(const TableLayoutInfo& info, const CellRecord& cell) {
  // In a fixed layout this decides whether a cell of the first row may still influence its
  // columns.
  if (info.columns.size() < static_cast<size_t>(cell.column + cell.columnSpan)) return true;
  for (int32_t c = cell.column; c < cell.column + cell.columnSpan; ++c) {
    const ColumnInfo& column = info.columns[static_cast<size_t>(c)];
    if (column.width <= 0 && column.percent <= 0) return true;
  }
  return false;
}

// Columns may exist that were never declared; they count as having no percentage.
bool isPercentColumn(const TableLayoutInfo& info, int32_t i) {
  return static_cast<size_t>(i) < info.columns.size() && info.columns[static_cast<size_t>(i)].percent > 0;
}

}  // namespace

// A call with end 3, span 2 and width 50 covers columns 1 and 2 and lands in element 1 of entry 3.
// The span must be at least 1. Of several requirements over the same range the largest stays.
void SpanRequirements::require(int32_t end, int32_t span, float width) {
  if (m_entries.size() <= static_cast<size_t>(end)) m_entries.resize(static_cast<size_t>(end) + 1);
  std::vector<float>& entry = m_entries[static_cast<size_t>(end)];
  if (entry.size() < static_cast<size_t>(span)) entry.resize(static_cast<size_t>(span), -kLargest);
  float& slot = entry[static_cast<size_t>(span) - 1];
  slot = std::max(slot, width);
}

// Single columns of at least 20 and 30 that together need 100 show the two passes. Going right,
// the boundaries lie at 0, 20 and 100. Going back, the middle one may lie as late as 70, so its
// slack is 50; it moves by 50 * 20 / 50 and lands on 40. The widths are 40 and 60, in the ratio of
// 20 to 30.
std::vector<float> SpanRequirements::solve(int32_t count, float* total) const {
  std::vector<float> widths;
  const size_t n = m_entries.size();
  if (n > 0) {
    // Earliest place of each boundary, left to right; the requirements are
    // filed under their start boundary for the way back.
    std::vector<float> earliest(n, 0);
    std::vector<std::vector<std::pair<int32_t, float>>> starts(n);
    float r = 0;
    for (size_t e = 0; e < n; ++e) {
      const std::vector<float>& entry = m_entries[e];
      // A span longer than its end boundary would start before the first column and is passed
      // over.
      for (size_t s = 1; s <= entry.size() && s <= e; ++s) {
        const float w = entry[s - 1];
        if (w == -kLargest) continue;
        // The running maximum is never reset, so no boundary lies left of the one before it.
        r = std::max(r, earliest[e - s] + w);
        starts[e - s].emplace_back(static_cast<int32_t>(s), w);
      }
      earliest[e] = r;
    }
    const float sum = earliest[n - 1];
    std::vector<float> latest(n, sum);
    std::vector<float> placed(n, sum);
    placed[0] = earliest[0];
    // Right to left: each boundary divides the total in the ratio of what
    // its left side needs to what its right side needs, on a whole pixel,
    // never left of its earliest place, and further left when a
    // requirement starting there would not fit before the boundaries
    // already placed.
    float late = sum;
    float fin = sum;
    // With fewer than three boundaries there is none between the ends and the loop does not run.
    // Stopping at 1 also keeps the unsigned index from wrapping.
    for (size_t b = n >= 2 ? n - 2 : 0; b >= 1 && b + 1 < n; --b) {
      for (const auto& [span, w] : starts[b]) {
        late = std::min(late, latest[b + static_cast<size_t>(span)] - w);
        fin = std::min(fin, placed[b + static_cast<size_t>(span)] - w);
      }
      latest[b] = late;
      const float slack = late - earliest[b];
      // This equals the need on the left plus the need on the right. When both are 0 there is no
      // ratio, and the slack is halved.
      const float d = sum - slack;
      const float f = d > 0 ? earliest[b] / d : 0.5f;
      float p = floorOf(earliest[b] + slack * f);
      // Rounding down can pass a fractional earliest place: 10.5 without slack would become 10.
      if (p < earliest[b]) p = earliest[b];
      fin = std::min(fin, p);
      placed[b] = fin;
    }
    widths.resize(n - 1);
    for (size_t i = 0; i + 1 < n; ++i) widths[i] = placed[i + 1] - placed[i];
    *total = sum;
  }
  // Columns past the last boundary with a requirement get 0.
  if (widths.size() < static_cast<size_t>(count)) widths.resize(static_cast<size_t>(count), 0);
  // The result can be longer than count when a requirement ended beyond it; finalWidths cuts its
  // lists to the column count.
  return widths;
}

void computeWidths(TableLayoutInfo& info) {
  SpanRequirements least;
  SpanRequirements most;
  // On collapsed tables all cells get the attribute's border before the first edge is resolved,
  // because a collapsed edge is settled between neighbours. Separate borders need no such pass and
  // are handled cell by cell below.
  if (info.htmlBorder > 0 && info.collapse && !info.rows.empty()) {
    info.forEachCell(0, info.rowCount(), [&info](CellRecord& cell) { applyHtmlBorder(info, cell); });
  }
  for (size_t i = 0; i < info.columns.size(); ++i) {
    if (info.columns[i].width <= 0) continue;
    // The gap after a column is part of its width in the solver. A declared width is a lower bound
    // in both sets, so wider content can still exceed it.
    const float w = ceilOf(info.columns[i].width + info.spacingH);
    least.require(static_cast<int32_t>(i) + 1, 1, w);
    most.require(static_cast<int32_t>(i) + 1, 1, w);
  }
  info.forEachCell(0, info.rowCount(), [&](CellRecord& cell) {
    if (info.collapse) {
      resolveCollapsedEdges(info, cell);
    } else {
      if (info.htmlBorder > 0) applyHtmlBorder(info, cell);
      for (int side = 0; side < 4; ++side) cell.edge[side] = cell.border[side].visible() ? cell.border[side].width : 0;
    }
    float* p = cell.padding;
    // The attribute's padding applies only when all four sides are 0; a single padded side keeps
    // the cell's own values.
    if (info.cellPadding > 0 && p[0] == 0 && p[1] == 0 && p[2] == 0 && p[3] == 0) {
      p[0] = p[1] = p[2] = p[3] = info.cellPadding;
    }
    // In a fixed layout content counts only in the first row, and there only for cells whose
    // columns lack a width.
    if (!info.fixedLayout || (cell.row == 0 && lacksWidths(info, cell))) {
      const float base = p[kLeft] + p[kRight] + cell.edge[kLeft] + cell.edge[kRight] + info.spacingH;
      const int32_t end = cell.column + cell.columnSpan;
      least.require(end, cell.columnSpan, ceilOf(base + cell.minContentWidth));
      most.require(end, cell.columnSpan, ceilOf(base + cell.maxContentWidth));
    }
  });
  // Without any requirement the solver does not write the totals, and the extra further down is
  // added to the values they already held.
  info.columnMinWidths = least.solve(info.columnCount, &info.minWidth);
  info.columnMaxWidths = most.solve(info.columnCount, &info.maxWidth);
  float candidate = info.maxWidth;
  if (!info.columns.empty() && info.columnCount > 0) {
    float sumPct = 0;
    float rest = 0;
    for (int32_t i = 0; i < info.columnCount; ++i) {
      const float columnMax = info.columnMaxWidths[static_cast<size_t>(i)];
      if (isPercentColumn(info, i)) {
        const float percent = info.columns[static_cast<size_t>(i)].percent;
        sumPct += percent;
        // A column with a maximum of 60 and a share of 0.25 asks for a table 240 wide, so that its
        // share can hold it.
        candidate = std::max(candidate, columnMax / percent);
      } else {
        rest += columnMax;
      }
    }
    if (sumPct > 0) {
      // Percentages that take practically everything leave no share for the other columns, so the
      // maximum becomes unbounded. This also keeps the divisor below away from 0.
      if (sumPct > 0.999f) {
        candidate = info.maxWidth = kLargest;
      } else {
        // Other columns of 300 in total beside a 0.25 share need 300 / 0.75 = 400.
        if (rest > 0 && rest / (1 - sumPct) > candidate) candidate = rest / (1 - sumPct);
        info.maxWidth = candidate;
      }
    } else {
      candidate = info.maxWidth;
    }
  }
  // Column widths include the gap on their right only, so the one before the first column is added
  // here, or the outer border halves on collapsed tables.
  const float extra = info.collapse ? info.outerHalf[kRight] + info.outerHalf[kLeft] : info.spacingH;
  info.minWidth += extra;
  if (candidate != kLargest) info.maxWidth = candidate + extra;
}

void finalWidths(TableLayoutInfo& info, float available, bool useFullWidth) {
  float w = available;
  // Unless the full width is asked for, the table grows no wider than its maximum.
  if (!useFullWidth && info.maxWidth < available) w = info.maxWidth;
  float extra = w - info.minWidth;
  const auto count = static_cast<size_t>(info.columnCount);
  info.columnX.assign(count + 1, 0);
  // Widths of columns the solver did not reach count 0.
  info.columnMinWidths.resize(count, 0);
  info.columnMaxWidths.resize(count, 0);
  const int32_t declared = std::min(static_cast<int32_t>(info.columns.size()), info.columnCount);
  std::vector<float> share(count, 0);
  float pctScale = 0;
  float generalScale = 0;
  // Without room above the minimum the shares stay 0 and each column keeps its minimum width.
  if (extra > 0) {
    float remMax = info.maxWidth;
    float remMin = info.minWidth;
    float pctTotal = 0;
    int32_t pctCount = 0;
    for (int32_t i = 0; i < declared; ++i) {
      if (!isPercentColumn(info, i)) continue;
      const float want =
          w * info.columns[static_cast<size_t>(i)].percent - info.columnMinWidths[static_cast<size_t>(i)];
      // A percent column whose minimum already fills its share gets nothing more, here or among
      // the general columns. With w at 400, a share of 0.25 and a minimum of 60, the column wants
      // 40.
      if (want <= 0) continue;
      share[static_cast<size_t>(i)] = want;
      remMax -= info.columnMaxWidths[static_cast<size_t>(i)];
      remMin -= info.columnMinWidths[static_cast<size_t>(i)];
      pctTotal += want;
      ++pctCount;
    }
    bool distribute = false;
    if (pctTotal > 0 && (extra > pctTotal || pctCount == info.columnCount || remMax <= 0)) {
      pctScale = 1;
      extra -= pctTotal;
      distribute = extra > 0;
    } else if (pctTotal > 0) {
      // The wishes exceed the room and are scaled down alike: 30 of 40 gives 0.75. The other
      // columns stay at their minimum.
      pctScale = extra / pctTotal;
    } else {
      distribute = true;
    }
    if (distribute && !info.fixedLayout) {
      // Minimums of 20 and 80 with maximums of 120 and 250 and 100 to share give a cut of 30, a
      // ratio of 170 / 340 = 0.5 and a k of 0.15. The shares are 60 + 3 - 20 = 43 and 125 + 12 -
      // 80 = 57.
      const float cut = 0.3f * remMin;
      // Columns that want no more than their minimum leave nothing to scale
      // by: the ratio is then 1.
      const float room = remMax - cut;
      const float ratio = room > 0 ? (extra + remMin - cut) / room : 1;
      const float k = ratio >= 1 ? 0 : (1 - ratio) * 0.3f;
      float sum = 0;
      for (size_t i = 0; i < count; ++i) {
        if (isPercentColumn(info, static_cast<int32_t>(i))) continue;
        share[i] =
            std::max(ratio * info.columnMaxWidths[i] + k * info.columnMinWidths[i] - info.columnMinWidths[i], 0.0f);
        sum += share[i];
      }
      // Shares held at 0 can make the sum differ from the room to give away; the scale makes them
      // add up to it again.
      generalScale = sum > 0 ? std::max(extra / sum, 0.0f) : 0;
    } else if (distribute && info.columnCount > pctCount) {
      for (size_t i = 0; i < count; ++i) {
        if (!isPercentColumn(info, static_cast<int32_t>(i))) {
          share[i] = extra / static_cast<float>(info.columnCount - pctCount);
        }
      }
      generalScale = 1;
    }
  }
  // Collapsed borders are centred on their lines: the edges sit on pixel
  // centres, the last one too, so that the last column keeps its width.
  auto edge = [&info](float at) { return info.collapse ? floorOf(at) + 0.5f : ceilOf(at); };
  float x = info.spacingH + info.outerHalf[kLeft];
  for (size_t i = 0; i < count; ++i) {
    // As with the rows, only the stored edge is rounded while x runs on exactly.
    info.columnX[i] = edge(x);
    x +=
        info.columnMinWidths[i] + share[i] * (isPercentColumn(info, static_cast<int32_t>(i)) ? pctScale : generalScale);
  }
  info.columnX[count] = info.stretchLast ? w - info.outerHalf[kRight] : info.collapse ? edge(x) : x;
}

float cellContentWidth(const TableLayoutInfo& info, const CellRecord& cell) {
  const size_t start = static_cast<size_t>(cell.column);
  const size_t end = static_cast<size_t>(cell.column + cell.columnSpan);
  // Answers 0 for a cell beyond the column edges, which includes calls made before finalWidths has
  // filled them.
  if (end >= info.columnX.size()) return 0;
  // Edges at 10 and 112 with a gap of 2, paddings of 5 and 5 and borders of 1 and 1 leave 102 - 2
  // - 12 = 88.
  return info.columnX[end] - info.columnX[start] - info.spacingH -
         (cell.padding[kLeft] + cell.padding[kRight] + cell.edge[kLeft] + cell.edge[kRight]);
}

}  // namespace layout
