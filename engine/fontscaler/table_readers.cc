/*
 * Reads single values out of font tables at fixed byte offsets and returns them in small records.
 * Most readers leave errors to the caller's status word, and most expect a window that is not
 * null. The two lookups by glyph, `hdmxWidth` and `vorgOrigin`, search sorted records by halving
 * the range and check for a missing table themselves.
 */
#include "fontscaler/table_readers.h"

namespace mtext::cts {

HeadValues readHead(int32_t* status, TableWindow* head) {
  HeadValues v;
  // On another version the caller gets the default-constructed values along with the error.
  if (head->readU16(status, 0) != 1) {
    setError(status, kStatusHeadVersion);
    return v;
  }
  v.flags = head->readU16(status, 16);
  v.unitsPerEm = head->readU16(status, 18);
  v.macStyle = head->readU16(status, 44);
  v.indexToLocFormat = head->readU16(status, 50);
  v.xMin = head->readS16(status, 36);
  v.yMin = head->readS16(status, 38);
  v.xMax = head->readS16(status, 40);
  v.yMax = head->readS16(status, 42);
  return v;
}

namespace {
bool checkMetricsHeader(int32_t* status, TableWindow* table) {
  if (table == nullptr) {
    setError(status, kStatusMetricHeaderMissing);
    return false;
  }
  // Only the major half of the version is read, so vhea 1.1 passes as well as 1.0.
  if (table->readU16(status, 0) != 1) {
    setError(status, kStatusMetricHeaderVersion);
    return false;
  }
  return true;
}
}  // namespace

uint32_t readLongMetricsCount(int32_t* status, TableWindow* table) {
  if (!checkMetricsHeader(status, table)) return 0;
  return table->readU16(status, 34);
}

LineMetrics readLineMetrics(int32_t* status, TableWindow* table) {
  LineMetrics m;
  if (!checkMetricsHeader(status, table)) return m;
  m.ascender = table->readS16(status, 4);
  m.descender = table->readS16(status, 6);
  m.lineGap = table->readS16(status, 8);
  return m;
}

uint32_t readWeightClass(int32_t* status, TableWindow* os2) { return os2->readU16(status, 4); }

LineMetrics readTypoMetrics(int32_t* status, TableWindow* os2) {
  return LineMetrics{os2->readS16(status, 68), os2->readS16(status, 70), os2->readS16(status, 72)};
}

ScriptMetrics readSubscript(int32_t* status, TableWindow* os2) {
  return ScriptMetrics{os2->readS16(status, 10), os2->readS16(status, 12), os2->readS16(status, 14),
                       os2->readS16(status, 16)};
}

ScriptMetrics readSuperscript(int32_t* status, TableWindow* os2) {
  return ScriptMetrics{os2->readS16(status, 18), os2->readS16(status, 20), os2->readS16(status, 22),
                       os2->readS16(status, 24)};
}

LinePlacement readStrikeout(int32_t* status, TableWindow* os2) {
  // The position is stored after the size in OS/2 but comes first in the result, as in
  // `readUnderline`.
  return LinePlacement{os2->readS16(status, 28), os2->readS16(status, 26)};
}

uint32_t readPanoseContrast(int32_t* status, TableWindow* os2) { return os2->readU8(status, 36); }

int32_t readXHeight(int32_t* status, TableWindow* os2) {
  // The field exists from version 2 on; older or shorter tables give 0.
  if (os2->readU16(status, 0) > 1 && os2->length() > 95) return os2->readS16(status, 86);
  return 0;
}

LinePlacement readUnderline(int32_t* status, TableWindow* post) {
  return LinePlacement{post->readS16(status, 8), post->readS16(status, 10)};
}

// Errors stay in a local status word, so a bad table only yields -1, meaning no stored width.
int32_t hdmxWidth(TableWindow* hdmx, uint32_t glyph, uint32_t ppem) {
  int32_t status = 0;
  if (hdmx == nullptr || hdmx->readU16(&status, 0) != 0) return -1;
  int32_t records = hdmx->readS16(&status, 2);
  uint32_t recordSize = hdmx->readU32(&status, 4);
  // A record has two bytes before its widths, so it covers recordSize - 2 glyphs. Testing for less
  // than 2 first keeps that subtraction from wrapping.
  if (status != 0 || records <= 0 || recordSize < 2 || glyph >= recordSize - 2) return -1;
  int64_t lo = 0, hi = records - 1;
  while (lo <= hi && status == 0) {
    int64_t mid = (lo + hi) / 2;
    // With 100-byte records, record 3 starts at 308 and the width of glyph 5 is at 315.
    uint64_t record = 8 + uint64_t(mid) * recordSize;
    if (record > 0xFFFFFFFF) return -1;
    uint32_t size = hdmx->readU8(&status, uint32_t(record));
    if (size == ppem) {
      uint32_t width = hdmx->readU8(&status, uint32_t(record + 2 + glyph));
      return status == 0 ? int32_t(width) : -1;
    }
    if (size < ppem) lo = mid + 1;
    else hi = mid - 1;
  }
  return -1;
}

int32_t vorgOrigin(TableWindow* vorg, int32_t* status, uint32_t glyph) {
  if (vorg == nullptr) {
    setError(status, kStatusVorgMissing);
    return 0;
  }
  int32_t before = *status;
  uint32_t major = vorg->readU16(status, 0);
  // Only a new error returns 0 here. A code that was there before keeps the search below from
  // running, and the default origin is returned.
  if (*status != before) return 0;
  int32_t origin = vorg->readS16(status, 4);
  if (major != 1) {
    setError(status, kStatusVorgVersion);
    return origin;
  }
  uint32_t count = vorg->readU16(status, 6);
  int64_t lo = 0, hi = int64_t(count) - 1;
  while (lo <= hi && *status == 0) {
    int64_t mid = (lo + hi) / 2;
    uint32_t record = uint32_t(8 + 4 * mid);
    uint32_t g = vorg->readU16(status, record);
    if (g == glyph) return vorg->readS16(status, record + 2);
    if (g < glyph) lo = mid + 1;
    else hi = mid - 1;
  }
  // Glyphs without a record of their own use the table's default.
  return origin;
}

}  // namespace mtext::cts
