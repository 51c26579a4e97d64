#pragma once

#include <cstdint>

#include "fontscaler/table_window.h"

namespace mtext::cts {

// Per-glyph advances and side bearings of `hmtx` or `vmtx`.
class MetricReader {
 public:
  // Records 0x002C1201 when out of memory; none after any read error.
  static MetricReader* create(ClientMemory* memory, int32_t* status, TableWindow* window, uint32_t metricsCount);
  void destroy();
  // Glyphs past the long records take the last long advance.
  uint32_t advance(int32_t* status, uint32_t glyph) const;
  int32_t sideBearing(int32_t* status, uint32_t glyph) const;

 private:
  ClientMemory* m_memory = nullptr;
  TableWindow* m_window = nullptr;
  uint16_t m_count = 0;
  uint16_t m_lastAdvance = 0;
};

// A glyph's box in font units, inclusive, as a 'glyf' header stores it: not
// a device rectangle (base/rect.h), whose ends are exclusive pixels.
struct GlyphBox {
  int32_t xMin = 0, yMin = 0, xMax = 0, yMax = 0;
};

// Glyph bounding boxes read from the headers of `glyf` entries.
class GlyphBoxReader {
 public:
  // Records 0x00260F03 without memory or a window, 0x002D0F01 out of memory.
  static GlyphBoxReader* create(ClientMemory* memory, int32_t* status, TableWindow* loca, TableWindow* glyf);
  void destroy();
  // Zeros for an empty glyph; a missing reader records 0x00630F03.
  static GlyphBox glyphBox(int32_t* status, const GlyphBoxReader* reader, bool longOffsets, uint32_t glyph);

 private:
  ClientMemory* m_memory = nullptr;
  TableWindow* m_glyf = nullptr;
  TableWindow* m_loca = nullptr;
};

}  // namespace mtext::cts
