/*
 * Reads glyph metrics straight from table windows: advances and side bearings in one reader,
 * bounding boxes in the other. Only the last long advance is cached at creation; the other values
 * are read again on each call, with errors going to the caller's status. The windows are borrowed,
 * so destroy frees just the reader and they must outlive it.
 */
#include "fontscaler/metric_reader.h"

namespace mtext::cts {

MetricReader* MetricReader::create(ClientMemory* memory, int32_t* status, TableWindow* window,
                                   uint32_t metricsCount) {
  auto* reader = static_cast<MetricReader*>(allocZeroed(memory, sizeof(MetricReader)));
  if (reader == nullptr) {
    setError(status, kStatusMetricsNoMemory);
    return nullptr;
  }
  reader->m_memory = memory;
  reader->m_window = window;
  reader->m_count = static_cast<uint16_t>(metricsCount);
  // Long records are 4 bytes, advance first, so with 3 records the last advance is at byte 8.
  if (metricsCount > 0) reader->m_lastAdvance = uint16_t(window->readU16(status, 4 * (metricsCount - 1)));
  // An error already set on entry also ends in no reader.
  if (*status != 0) {
    reader->destroy();
    return nullptr;
  }
  return reader;
}

void MetricReader::destroy() { m_memory->free(m_memory, this); }

uint32_t MetricReader::advance(int32_t* status, uint32_t glyph) const {
  if (glyph >= m_count) return m_lastAdvance;
  return m_window->readU16(status, 4 * glyph);
}

int32_t MetricReader::sideBearing(int32_t* status, uint32_t glyph) const {
  if (glyph < m_count) return m_window->readS16(status, 4 * glyph + 2);
  // After the long records come bare 2-byte bearings: 4 * count + 2 * (glyph - count) reduces to
  // this. With 3 records, glyph 5 is at byte 16, which is 12 + 4.
  uint64_t at = 2 * (uint64_t(glyph) + m_count);
  return at > 0xFFFFFFF0u ? (setError(status, kStatusRead16Outside), 0) : m_window->readS16(status, uint32_t(at));
}

GlyphBoxReader* GlyphBoxReader::create(ClientMemory* memory, int32_t* status, TableWindow* loca,
                                       TableWindow* glyf) {
  if (memory == nullptr || loca == nullptr || glyf == nullptr) {
    setError(status, kStatusGlyphBoxNoWindow);
    return nullptr;
  }
  auto* reader = static_cast<GlyphBoxReader*>(allocZeroed(memory, sizeof(GlyphBoxReader)));
  if (reader == nullptr) {
    setError(status, kStatusGlyphBoxNoMemory);
    return nullptr;
  }
  reader->m_memory = memory;
  reader->m_loca = loca;
  reader->m_glyf = glyf;
  return reader;
}

void GlyphBoxReader::destroy() { m_memory->free(m_memory, this); }

GlyphBox GlyphBoxReader::glyphBox(int32_t* status, const GlyphBoxReader* reader, bool longOffsets, uint32_t glyph) {
  GlyphBox box;
  if (reader == nullptr) {
    setError(status, kStatusGlyphBoxNoReader);
    return box;
  }
  uint64_t start, end;
  if (longOffsets) {
    // Keeps 4 * glyph + 4 within 32 bits.
    if (glyph >= 0x3FFFFFFE) return box;
    start = reader->m_loca->readU32(status, 4 * glyph);
    end = reader->m_loca->readU32(status, 4 * glyph + 4);
  } else {
    if (glyph >= 0x7FFFFFFE) return box;
    // Short entries store half the byte offset.
    start = 2 * uint64_t(reader->m_loca->readU16(status, 2 * glyph));
    end = 2 * uint64_t(reader->m_loca->readU16(status, 2 * glyph + 2));
  }
  // Equal neighbouring offsets mean the glyph has no data, so the box stays zero.
  if (start == end || start > 0xFFFFFFF0u) return box;
  uint32_t at = uint32_t(start);
  // The first two bytes hold the contour count.
  box.xMin = reader->m_glyf->readS16(status, at + 2);
  box.yMin = reader->m_glyf->readS16(status, at + 4);
  box.xMax = reader->m_glyf->readS16(status, at + 6);
  box.yMax = reader->m_glyf->readS16(status, at + 8);
  return box;
}

}  // namespace mtext::cts
