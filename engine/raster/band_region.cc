/*
 * Turns rows of clip spans into a compact list of bands and replays them, shifted and clipped, to
 * a painter. addRows drops, merges or appends rows; appendBand copies the spans into the transient
 * heap, so the region must be painted before that memory is reclaimed. Rows must arrive top down
 * without holes, those with nothing visible included, because a gap is learnt only from such a
 * call.
 */
#include "raster/band_region.h"

#include <algorithm>
#include <new>

#include "runtime/app_context.h"
#include "runtime/counted.h"
#include "runtime/error_record.h"
#include "runtime/transient_heap.h"

namespace quorrin::imaging {

namespace {

constexpr int32_t kMaxBands = 82595525;

bool hasVisibleSpan(const SpanList& list) {
  bool found = false;
  list.spans().forEach([&](const Span& s) { found = found || (s.visible != 0 && s.x0 != s.x1); });
  return found;
}

bool sameSpans(const SpanList& a, const SpanList& b) {
  if (a.covered != b.covered || a.count() != b.count()) return false;
  bool same = true;
  auto ca = a.spans().front();
  b.spans().forEach([&](const Span& s) {
    const Span& t = *ca.slot;
    same = same && s.x0 == t.x0 && s.x1 == t.x1 && s.visible == t.visible;
    // The two lists may differ in chunk size, so this side walks with its own cursor; the step
    // past a full last chunk lands in the empty chunk after it.
    ca = ca.advanced(1);
  });
  return same;
}

// a + b saturated to int32, then clamped to 0..limit.
int32_t shifted(int32_t a, int32_t b, int32_t limit) {
  int64_t v = int64_t{a} + b;
  v = std::clamp<int64_t>(v, INT32_MIN, INT32_MAX);
  return static_cast<int32_t>(std::clamp<int64_t>(v, 0, limit));
}

}  // namespace

BandRegion::~BandRegion() {
  for (Chunk* chunk = m_first; chunk != nullptr;) {
    Chunk* next = chunk->next;
    freeBlock(*m_context, chunk);
    chunk = next;
  }
}

const Band& BandRegion::band(int32_t i) const {
  if (i < 0 || i >= m_count) raiseCountOverflow();
  const Chunk* chunk = m_first;
  while (i >= kChunkBands) {
    chunk = chunk->next;
    i -= kChunkBands;
  }
  return chunk->bands[i];
}

Band& BandRegion::appendBand(int32_t y0, int32_t y1, const SpanList& spans, bool copySpans) {
  if (m_count >= kMaxBands) raiseCountOverflow();
  // With ten bands per chunk, the eleventh (m_count 10) opens a new chunk and takes slot 0;
  // earlier bands never move.
  if (m_count % kChunkBands == 0) {
    auto* chunk = static_cast<Chunk*>(allocOrRaise(*m_context, sizeof(Chunk)));
    chunk->next = nullptr;
    if (m_last != nullptr) {
      m_last->next = chunk;
    } else {
      m_first = chunk;
    }
    m_last = chunk;
  }
  TransientHeap& heap = spans.heap();
  auto* list = new (heap.alloc(sizeof(SpanList))) SpanList(heap, spans.spans().chunkSize());
  if (copySpans) {
    spans.spans().forEach([&](const Span& s) { list->append(s.x0, s.x1, s.visible != 0); });
    list->covered = spans.covered;
  }
  Band& band = m_last->bands[m_count % kChunkBands];
  band = Band{y0, y1, list, list->covered};
  ++m_count;
  return band;
}

void BandRegion::addRows(int32_t y0, int32_t y1, const SpanList& spans) {
  if (!hasVisibleSpan(spans)) {
    // Empty rows before the first band leave no trace; later ones become a band only once visible
    // rows follow.
    if (m_count != 0) m_gapPending = true;
    return;
  }
  if (m_count == 0) {
    appendBand(y0, y1, spans, true);
    return;
  }
  Band& last = m_last->bands[(m_count - 1) % kChunkBands];
  // With exclusive ends, rows 0..4, a gap and rows 6..8 become bands 0..4, an empty 4..6 and 6..8;
  // equal spans are not merged across the gap.
  if (m_gapPending) {
    int32_t gapStart = last.y1;
    appendBand(gapStart, y0, spans, false);
    appendBand(y0, y1, spans, true);
    m_gapPending = false;
    return;
  }
  if (last.covered == spans.covered && sameSpans(*last.spans, spans)) {
    last.y1 = y1;
    return;
  }
  appendBand(y0, y1, spans, true);
}

void BandRegion::paint(int32_t originX, int32_t originY, const IntRect& bounds, BandPainter& painter,
                       int32_t limit, uint8_t* rowBase, intptr_t rowStride) const {
  const int32_t rowFrom = shifted(originY, bounds.y0, limit);
  const int32_t rowTo = shifted(originY, bounds.y1, limit);
  const int32_t colFrom = shifted(originX, bounds.x0, limit);
  const int32_t colTo = shifted(originX, bounds.x1, limit);
  // Rows go up and bands are in row order: the search resumes where it was.
  int32_t next = 0;
  for (int32_t row = rowFrom; row < rowTo; ++row) {
    // With originY 5, device row 7 looks up region row 2; 64 bits keep the subtraction from
    // overflowing.
    const int64_t regionRow = int64_t{row} - originY;
    while (next < m_count && band(next).y1 <= regionRow) ++next;
    if (next == m_count) break;
    const Band* found = &band(next);
    // Rows above the band skip endRow as well, while rows of an empty gap band still reach it.
    if (regionRow < found->y0) continue;
    uint8_t* rowAddress = rowBase + row * rowStride;
    found->spans->spans().forEach([&](const Span& s) {
      if (s.visible == 0) return;
      int32_t x0 = std::max(shifted(originX, s.x0, limit), colFrom);
      int32_t x1 = std::min(shifted(originX, s.x1, limit), colTo);
      if (x0 < x1) painter.paintSpan(x0, x1, row, rowAddress);
    });
    painter.endRow(row);
  }
}

}  // namespace quorrin::imaging
