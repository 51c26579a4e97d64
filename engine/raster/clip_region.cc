/*
 * Builds clips as sorted x boundaries per row and answers point queries on them. Both builders
 * scan each row from left to right and store an x only where the state flips, starting from
 * outside, so a row's boundaries come in pairs. Combining two regions drives one walker over each
 * operand in step; building from a coverage stage asks the stage for runs instead. Row starts are
 * recorded before each row and once after the last, which gives every row an end.
 */
#include "raster/clip_region.h"

#include <algorithm>

#include "raster/arena.h"
#include "raster/pixel_stage.h"

namespace quorrin::imaging {

namespace {

// Folds an empty width into an empty height, so a region without pixels also has zero rows.
IntRect normalised(IntRect r) {
  if (r.x0 >= r.x1 || r.y0 >= r.y1) r.y1 = r.y0;
  return r;
}

}  // namespace

ClipRegion::ClipRegion(const IntRect& bounds, bool rectangular)
    : m_bounds(normalised(bounds)), m_rectangular(rectangular) {}

// A rectangular region stores one pair and no row starts, so rowBegin and rowEnd must not be
// called on it; the walker answers from its bounds.
ClipRegion::ClipRegion(const IntRect& rect) : ClipRegion(rect, true) {
  if (!isEmpty()) m_boundaries = {m_bounds.x0, m_bounds.x1};
}

void ClipRegion::appendBoundary(int32_t x) {
  // The row starts index the boundaries in 32 bits.
  if (m_boundaries.size() == size_t{INT32_MAX}) raiseCountOverflow();
  m_boundaries.push_back(x);
}

void ClipRegion::startRow() { m_rowStarts.push_back(static_cast<int32_t>(m_boundaries.size())); }

ClipRegion ClipRegion::combine(Operation operation, const ClipRegion& a, const ClipRegion& b) {
  const IntRect& ra = a.m_bounds;
  const IntRect& rb = b.m_bounds;
  IntRect r;
  if (operation == kUnion) {
    // An empty operand is left out because its leftover coordinates would stretch the union's box.
    if (b.isEmpty()) {
      r = ra;
    } else if (a.isEmpty()) {
      r = rb;
    } else {
      r = IntRect{std::min(ra.x0, rb.x0), std::min(ra.y0, rb.y0), std::max(ra.x1, rb.x1),
                  std::max(ra.y1, rb.y1)};
    }
  } else {
    r = IntRect::intersect(ra, rb);
  }
  bool rectangular = operation == kIntersection && a.m_rectangular && b.m_rectangular;
  if (rectangular) return ClipRegion(r);
  ClipRegion result(r, false);
  if (result.isEmpty()) return result;
  const IntRect& out = result.m_bounds;
  size_t rows = static_cast<size_t>(int64_t{out.y1} - out.y0);
  result.m_rowStarts.reserve(rows + 1);
  // Room for about four boundaries a row, capped at 2^24 entries; the vector still grows past that
  // when needed.
  result.m_boundaries.reserve(std::min<size_t>((rows + 1) * 4, size_t{1} << 24));
  ClipRowWalker wa(a);
  ClipRowWalker wb(b);
  wa.setRow(out.y0);
  wb.setRow(out.y0);
  for (int32_t y = out.y0; y < out.y1; ++y) {
    result.startRow();
    int32_t x = out.x0;
    bool state = false;
    while (x < out.x1) {
      ClipRowWalker::Probe pa = wa.query(x);
      ClipRowWalker::Probe pb = wb.query(x);
      // Neither operand changes before the nearer of their next boundaries, so one test covers the
      // whole step. For the union of [0, 4) and [2, 8), x goes 0, 2, 4, 8 and only 0 and 8 are
      // stored.
      int32_t next = std::min({out.x1, pa.next, pb.next});
      bool combined = operation == kIntersection ? (pa.inside && pb.inside) : (pa.inside || pb.inside);
      if (combined != state) {
        result.appendBoundary(x);
        state = combined;
      }
      x = next;
    }
    // Closes a span that runs to the right edge, keeping the row's count even.
    if (state) result.appendBoundary(out.x1);
    wa.nextRow();
    wb.nextRow();
  }
  result.startRow();
  return result;
}

ClipRegion ClipRegion::fromCoverage(const IntRect& bounds, PixelStage& coverage) {
  ClipRegion result(IntRect::intersect(bounds, coverage.bounds), false);
  if (result.isEmpty()) return result;
  const IntRect& out = result.m_bounds;
  result.m_rowStarts.reserve(static_cast<size_t>(int64_t{out.y1} - out.y0) + 1);
  coverage.setRow(out.y0);
  for (int32_t y = out.y0; y < out.y1; ++y) {
    if (y != out.y0) coverage.nextRow();
    result.startRow();
    bool inside = false;
    for (int32_t x = out.x0; x < out.x1;) {
      // The end is held to at least x + 1, so the scan moves on whatever the stage reports, and to
      // at most the right bound.
      const int32_t end = std::max(x + 1, std::min(coverage.run(x, out.x1), out.x1));
      const CursorTriple& t = coverage.currentTriple();
      const RowCursor* plane = t.shape != nullptr ? t.shape : t.alpha != nullptr ? t.alpha : t.colour;
      const bool none = plane == nullptr || plane->view.data == zeroSample();
      const bool full = !none && plane->view.data == fullSample();
      for (int32_t i = x; i < end; ++i) {
        bool covered = full;
        if (!none && !full) {
          // Positions a copy, leaving the stage's own cursor where it was.
          RowCursor row = *plane;
          row.setRow(y);
          covered = *row.pixel(i) != 0;
        }
        if (covered != inside) {
          result.appendBoundary(i);
          inside = covered;
        }
        // A uniform run can flip the state only at its first pixel.
        if (none || full) break;
      }
      x = end;
    }
    if (inside) result.appendBoundary(out.x1);
  }
  result.startRow();
  return result;
}

void ClipRowWalker::setRow(int32_t y) {
  const IntRect& r = m_region->bounds();
  m_row = y;
  m_rowIn = y >= r.y0 && y < r.y1;
  m_cursor = nullptr;
  m_lastX = INT32_MIN;
}

ClipRowWalker::Probe ClipRowWalker::query(int32_t x) {
  const ClipRegion& r = *m_region;
  if (!m_rowIn || x >= r.bounds().x1) return Probe{false, kNoBoundary};
  if (r.isRectangular()) {
    if (x < r.bounds().x0) return Probe{false, r.bounds().x0};
    return Probe{true, r.bounds().x1};
  }
  // The cursor only moves forward, so a smaller x has to start the row again.
  if (x < m_lastX) m_cursor = nullptr;
  m_lastX = x;
  if (m_cursor == nullptr) {
    m_cursor = r.rowBegin(m_row);
    m_rowEnd = r.rowEnd(m_row);
    m_inside = false;
  }
  // Each boundary passed flips the state. In a row holding [2, 5), a query at 3 passes 2 and
  // reports inside with 5 next.
  while (m_cursor != m_rowEnd && *m_cursor <= x) {
    m_inside = !m_inside;
    ++m_cursor;
  }
  return Probe{m_inside, m_cursor != m_rowEnd ? *m_cursor : kNoBoundary};
}

}  // namespace quorrin::imaging
