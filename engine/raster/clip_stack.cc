/*
 * Keeps the clip in force as a rectangle plus an optional shared mask, and fills mask rows on
 * demand. Narrowing replaces the stack's mask pointer instead of changing the mask's coverage, so
 * saved copies keep theirs. Spans stay spans while they can; once a coverage mask is in force,
 * further shapes become coverage multiplied by the parent's rows. Reading a row may therefore make
 * the same row in each ancestor first.
 */
#include "raster/clip_stack.h"

#include <algorithm>
#include <cstring>

#include "raster/compositing_rule.h"

namespace quorrin::imaging {

namespace {

size_t widthOf(const IntRect& r) { return r.x0 < r.x1 ? size_t(int64_t{r.x1} - r.x0) : 0; }
size_t heightOf(const IntRect& r) { return r.y0 < r.y1 ? size_t(int64_t{r.y1} - r.y0) : 0; }

// Writes row y of `spans` over the columns x0 .. x1 - 1 (inside its
// bounds): 255 inside, 0 outside.
void writeSpans(const ClipRegion& spans, int32_t y, int32_t x0, int32_t x1, uint8_t* out) {
  // Needed before the row lookup below: a rectangular region has no row starts.
  if (spans.isRectangular()) {
    std::memset(out, 255, size_t(x1 - x0));
    return;
  }
  std::memset(out, 0, size_t(x1 - x0));
  const int32_t* end = spans.rowEnd(y);
  for (const int32_t* x = spans.rowBegin(y); x != end; x += 2) {
    // Cuts the pair to the requested columns: with x0 = 10, the pair [8, 13) sets out[0] to
    // out[2].
    const int32_t from = std::max(x[0], x0);
    const int32_t to = std::min(x[1], x1);
    if (from < to) std::memset(out + (from - x0), 255, size_t(to - from));
  }
}

}  // namespace

// The buffers are sized from m_width and m_missing, which still holds the full row count here, so
// those two must stay declared before them.
ClipMask::ClipMask(std::shared_ptr<const ClipMask> parent, const IntRect& bounds, RowCoverage rowCoverage)
    : m_bounds(bounds),
      m_width(widthOf(bounds)),
      m_parent(std::move(parent)),
      m_rowCoverage(std::move(rowCoverage)),
      m_missing(heightOf(bounds)),
      m_values(new uint8_t[m_width * m_missing]),
      m_made(m_missing, 0) {}

ClipMask::ClipMask(ClipRegion spans)
    : m_bounds(spans.bounds()),
      m_width(widthOf(m_bounds)),
      m_spans(std::move(spans)),
      m_missing(heightOf(m_bounds)),
      m_made(m_missing, 0) {}

// Must run once per row, since each call counts m_missing down; at() ensures this by checking
// m_made.
void ClipMask::makeRow(int32_t y) const {
  // A span mask's byte rows are only made when somebody reads them.
  if (m_values == nullptr) m_values.reset(new uint8_t[m_width * m_made.size()]);
  const auto index = size_t(y - m_bounds.y0);
  uint8_t* row = m_values.get() + index * m_width;
  if (m_spans) {
    writeSpans(*m_spans, y, m_bounds.x0, m_bounds.x1, row);
  } else {
    m_rowCoverage(y, row);
  }
  if (m_parent != nullptr) {
    // The parent is read at this mask's left column, so its bounds must hold these; the call makes
    // the parent's row if it is missing.
    const uint8_t* outer = m_parent->at(m_bounds.x0, y);
    bytemath::multiplyRow(outer, row, static_cast<int32_t>(m_width), row);
  }
  m_made[index] = 1;
  // After the last row the bytes stand alone, so the row function and the parent chain are let go.
  if (--m_missing != 0) return;
  m_rowCoverage = nullptr;
  m_parent.reset();
}

std::shared_ptr<const ClipMask> ClipMask::intersect(const std::shared_ptr<const ClipMask>& parent,
                                                    const IntRect& bounds, const RowCoverage& rowCoverage) {
  auto mask = std::make_shared<ClipMask>(parent, bounds, rowCoverage);
  for (int32_t y = bounds.y0; y < bounds.y1; ++y) mask->makeRow(y);
  return mask;
}

ClipStack::ClipStack(ClipRegion spans)
    : m_rect(spans.bounds()), m_mask(std::make_shared<const ClipMask>(std::move(spans))) {}

// The cut region is complete before the assignment replaces the mask that own points into.
void ClipStack::narrow(const IntRect& rect) {
  // A span list keeps the rectangle its bounds.
  if (const ClipRegion* own = spans()) {
    *this = ClipStack(ClipRegion::combine(ClipRegion::kIntersection, *own, ClipRegion(rect)));
    return;
  }
  m_rect = IntRect::intersect(m_rect, rect);
}

void ClipStack::narrow(const IntRect& bounds, ClipMask::RowCoverage rowCoverage, bool lazily) {
  // The rectangle shrinks first because the new mask is sized to it and the row function writes
  // exactly its columns.
  m_rect = IntRect::intersect(m_rect, bounds);
  if (isEmpty()) {
    m_mask.reset();
    return;
  }
  if (lazily) {
    m_mask = std::make_shared<const ClipMask>(m_mask, m_rect, std::move(rowCoverage));
  } else {
    m_mask = ClipMask::intersect(m_mask, m_rect, rowCoverage);
  }
}

void ClipStack::narrow(const ClipRegion& spans) {
  if (m_mask == nullptr) {
    *this = ClipStack(ClipRegion::combine(ClipRegion::kIntersection, ClipRegion(m_rect), spans));
  } else if (const ClipRegion* own = m_mask->spans()) {
    *this = ClipStack(ClipRegion::combine(ClipRegion::kIntersection, *own, spans));
  } else {
    const IntRect columns = IntRect::intersect(m_rect, spans.bounds());
    // The rows are made at once because the function refers to locals and to the caller's spans,
    // which may not outlive this call.
    narrow(
        columns, [&](int32_t y, uint8_t* out) { writeSpans(spans, y, columns.x0, columns.x1, out); }, false);
  }
}

bool ClipStack::holds(int32_t x, int32_t y) const {
  // The mask may be wider than the rectangle, so this test comes first; it also keeps the mask
  // lookups inside their bounds.
  if (x < m_rect.x0 || x >= m_rect.x1 || y < m_rect.y0 || y >= m_rect.y1) return false;
  // Walking the spans answers without making a byte row.
  if (const ClipRegion* region = spans()) {
    ClipRowWalker walker(*region);
    walker.setRow(y);
    return walker.query(x).inside;
  }
  return m_mask == nullptr || *m_mask->at(x, y) != 0;
}

}  // namespace quorrin::imaging
