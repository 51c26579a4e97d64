#pragma once

#include <cstdint>
#include <vector>

#include "fontscaler/bounds_tracker.h"
#include "fontscaler/growable_array.h"
#include "fontscaler/path_sink.h"
#include "fontscaler/status.h"

namespace mtext::cts {

// The client's bitmap result record.
struct GlyphBitmap {
  int32_t width = 0;
  int32_t height = 0;
  int32_t left = 0;
  int32_t top = 0;
  int32_t penX = 0, penY = 0;  // 16.16 pen position after the glyph
  int32_t bytesPerRow = 0;
  int32_t capacity = 0;        // bytes
  uint8_t* buffer = nullptr;
};

// Turns a device-space outline into exact anti-aliased coverage under the
// nonzero winding rule, 8 bits per pixel, with optional LCD and 1-bit
// post-passes. Reused glyph after glyph; storage is kept between glyphs.
class GlyphRasterizer final : public PathSink {
 public:
  void init(ClientMemory* memory, int32_t* status);
  void destroy();
  // Before each glyph.
  void reset(bool trackTurns);

  void moveTo(const PathSegment& s) override;
  void lineTo(const PathSegment& s) override;
  void quadTo(const PathSegment& s) override;
  void curveTo(const PathSegment& s) override;

  // Computes the bitmap bounds from the outline's points; a box of more than
  // 2^24 pixels records 0x03012F0F (nothing is rendered then).
  void finish();
  // The bounds; in LCD mode (2) widened by 1 (flag 8) or 2 subpixels and
  // rounded outward to multiples of 3.
  void bitmapBounds(int32_t mode, int32_t flags, int32_t* x0, int32_t* y0, int32_t* x1, int32_t* y1);
  // (x1 - x0) × (y1 - y0) bytes, 0 after an error.
  int64_t bitmapSize() const;
  // Writes the coverage rows (y0 first); 0x02D22F0F when the buffer is
  // small, 0x03002F0F without writing when any row has over 2048 edges.
  void render(GlyphBitmap* bitmap);
  const BoundsTracker& tracker() const { return m_tracker; }

  static void filterLcd5(GlyphBitmap* bitmap);
  static void filterLcd3(GlyphBitmap* bitmap);

 private:
  struct Edge {
    int32_t x0, y0, x1, y1;  // 16.16, y0 < y1
    int32_t winding;         // +1 rising, -1 falling
  };
  void addLine(int32_t x0, int32_t y0, int32_t x1, int32_t y1);
  bool rowsWithinEdgeLimit(const Edge* edges, uint32_t count);

  ClientMemory* m_memory = nullptr;
  int32_t* m_status = nullptr;
  GrowableArray m_edges;
  GrowableArray m_scratch;  // the cells of a band of rows (fontdata::coverage)
  GrowableArray m_touched;  // their blocks written, one bit each
  BoundsTracker m_tracker;
  // Work lists, kept between glyphs: the edges of the band, and the changes
  // of the active edge count row by row.
  std::vector<const Edge*> m_active;
  std::vector<int32_t> m_rowChanges;
  int32_t m_x0 = 0, m_y0 = 0, m_x1 = 0, m_y1 = 0;
  int32_t m_currentX = 0, m_currentY = 0;
};

// Packs a coverage bitmap in place to 1 bit per pixel (most significant bit
// first): bits at or above `threshold` are set.
void toMonochrome(int32_t threshold, GlyphBitmap* bitmap);

// The coverage byte of an area A in 16.16 (0x10000 a full pixel).
uint8_t coverageByte(int64_t area);

}  // namespace mtext::cts
