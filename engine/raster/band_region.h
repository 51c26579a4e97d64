#pragma once

#include <cstdint>

#include "base/rect.h"
#include "raster/arena.h"

namespace quorrin {
class AppContext;
}

namespace quorrin::imaging {

// One horizontal span of a row of a clip mask; x1 exclusive.
struct Span {
  int32_t x0;
  int32_t x1;
  uint8_t visible;
};

// The spans of a row, in order, in the transient heap; `covered` is the
// builder's flag carried along with them.
class SpanList {
 public:
  explicit SpanList(TransientHeap& heap, uint32_t chunkSpans = 10)
      : m_heap(&heap), m_spans(heap, chunkSpans) {}

  Span* append(int32_t x0, int32_t x1, bool visible) {
    return m_spans.push(Span{x0, x1, static_cast<uint8_t>(visible)});
  }
  [[nodiscard]] int32_t count() const { return m_spans.count(); }
  [[nodiscard]] const ChunkedList<Span>& spans() const { return m_spans; }
  [[nodiscard]] TransientHeap& heap() const { return *m_heap; }

  bool covered = false;

 private:
  TransientHeap* m_heap;
  ChunkedList<Span> m_spans;
};

// Rows y0..y1-1 that share one span list.
struct Band {
  int32_t y0;
  int32_t y1;
  SpanList* spans;
  bool covered;
};

// Receives the visible spans of a painted band region.
class BandPainter {
 public:
  virtual ~BandPainter() = default;
  // Columns x0..x1-1 of `row`; `rowAddress` is the destination row.
  virtual void paintSpan(int32_t x0, int32_t x1, int32_t row, uint8_t* rowAddress) = 0;
  // After every painted row.
  virtual void endRow(int32_t) {}
};

// A clip mask recorded row by row as bands of equal span lists. Bands live in
// chunks of 10 from the context's memory, freed by the destructor; their span
// lists live in the transient heap of the lists given to addRows.
class BandRegion {
 public:
  explicit BandRegion(AppContext& context) : m_context(&context) {}
  BandRegion(const BandRegion&) = delete;
  BandRegion& operator=(const BandRegion&) = delete;
  ~BandRegion();

  // Records that rows y0..y1-1 have `spans`: nothing when no span is visible
  // and not empty (a gap is remembered), else merged into the last band when
  // its spans are equal, else a new band (after an empty band over a gap).
  void addRows(int32_t y0, int32_t y1, const SpanList& spans);

  [[nodiscard]] int32_t bandCount() const { return m_count; }
  [[nodiscard]] const Band& band(int32_t i) const;

  // Paints every visible span, shifted by (originX, originY), within the rows
  // and columns of `bounds` shifted the same way, each clamped to 0..limit
  // (sums saturate); device row r shows region row r - originY, and rows in no
  // band paint nothing. Row r's address is rowBase + r·rowStride.
  void paint(int32_t originX, int32_t originY, const IntRect& bounds, BandPainter& painter,
             int32_t limit, uint8_t* rowBase, intptr_t rowStride) const;

 private:
  static constexpr int32_t kChunkBands = 10;
  struct Chunk {
    Chunk* next;
    Band bands[kChunkBands];
  };

  Band& appendBand(int32_t y0, int32_t y1, const SpanList& spans, bool copySpans);

  AppContext* m_context;
  Chunk* m_first = nullptr;
  Chunk* m_last = nullptr;
  int32_t m_count = 0;
  bool m_gapPending = false;
};

}  // namespace quorrin::imaging
