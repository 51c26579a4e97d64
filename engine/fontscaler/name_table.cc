/*
 * Finds a string in the raw bytes of a name table by its four ids and converts Mac OS Roman text
 * to UTF-16. The record array is checked against the table length once, so the search can read
 * records without further checks; a string's range is checked only when its record matches.
 * Returned pointers lead into the table's own bytes and last only as long as those do.
 */
#include "fontscaler/name_table.h"

namespace mtext::cts {

namespace {

// Reads big-endian at any alignment, so bytes 01 02 give 258. The caller must have checked that
// both bytes exist.
uint32_t u16(const uint8_t* p) { return uint32_t(p[0]) << 8 | p[1]; }

// Bytes 0x80-0xFF of Mac OS Roman; 0xBD is the ohm sign and 0xF0 a private
// use character in this system's mapping.
constexpr uint16_t kMacRomanHigh[128] = {
    0x00C4, 0x00C5, 0x00C7, 0x00C9, 0x00D1, 0x00D6, 0x00DC, 0x00E1,
    0x00E0, 0x00E2, 0x00E4, 0x00E3, 0x00E5, 0x00E7, 0x00E9, 0x00E8,
    0x00EA, 0x00EB, 0x00ED, 0x00EC, 0x00EE, 0x00EF, 0x00F1, 0x00F3,
    0x00F2, 0x00F4, 0x00F6, 0x00F5, 0x00FA, 0x00F9, 0x00FB, 0x00FC,
    0x2020, 0x00B0, 0x00A2, 0x00A3, 0x00A7, 0x2022, 0x00B6, 0x00DF,
    0x00AE, 0x00A9, 0x2122, 0x00B4, 0x00A8, 0x2260, 0x00C6, 0x00D8,
    0x221E, 0x00B1, 0x2264, 0x2265, 0x00A5, 0x00B5, 0x2202, 0x2211,
    0x220F, 0x03C0, 0x222B, 0x00AA, 0x00BA, 0x2126, 0x00E6, 0x00F8,
    0x00BF, 0x00A1, 0x00AC, 0x221A, 0x0192, 0x2248, 0x2206, 0x00AB,
    0x00BB, 0x2026, 0x00A0, 0x00C0, 0x00C3, 0x00D5, 0x0152, 0x0153,
    0x2013, 0x2014, 0x201C, 0x201D, 0x2018, 0x2019, 0x00F7, 0x25CA,
    0x00FF, 0x0178, 0x2044, 0x20AC, 0x2039, 0x203A, 0xFB01, 0xFB02,
    0x2021, 0x00B7, 0x201A, 0x201E, 0x2030, 0x00C2, 0x00CA, 0x00C1,
    0x00CB, 0x00C8, 0x00CD, 0x00CE, 0x00CF, 0x00CC, 0x00D3, 0x00D4,
    0xE0F0, 0x00D2, 0x00DA, 0x00DB, 0x00D9, 0x0131, 0x02C6, 0x02DC,
    0x00AF, 0x02D8, 0x02D9, 0x02DA, 0x00B8, 0x02DD, 0x02DB, 0x02C7,
};
static_assert(sizeof(kMacRomanHigh) / sizeof(kMacRomanHigh[0]) == 128);

bool headerFits(NameTableBytes table, uint32_t* count, uint32_t* stringOffset) {
  if (table.data == nullptr || table.length < 6) return false;
  *count = u16(table.data + 2);
  *stringOffset = u16(table.data + 4);
  // A 6-byte header is followed by 12-byte records: two records need 30 bytes.
  return uint64_t(*count) * 12 + 6 <= table.length;
}

// The string of the record at `record`, or none when it ends past the table.
const uint8_t* recordString(NameTableBytes table, const uint8_t* record, uint32_t stringOffset, uint32_t* length) {
  // The record's offset counts from the string area: an area at 30 and an offset of 4 give byte
  // 34. A string may end exactly at the table's end, and an empty one still yields a non-null
  // pointer.
  uint64_t start = uint64_t(stringOffset) + u16(record + 10);
  uint32_t size = u16(record + 8);
  if (start + size > table.length) return nullptr;
  *length = size;
  return table.data + start;
}

}  // namespace

// A linear search. Null with *status still 0 means that no record matched, and *length is written
// only when a string is returned.
const uint8_t* findNameRecord(NameTableBytes table, int32_t* status, uint32_t platform, uint32_t encoding,
                              uint32_t language, uint32_t nameId, uint32_t* length) {
  if (*status != 0) return nullptr;
  uint32_t count, stringOffset;
  if (!headerFits(table, &count, &stringOffset)) {
    *status = 7;
    return nullptr;
  }
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* record = table.data + 6 + 12 * i;
    if (u16(record) != platform || u16(record + 2) != encoding || u16(record + 4) != language ||
        u16(record + 6) != nameId) {
      continue;
    }
    const uint8_t* string = recordString(table, record, stringOffset, length);
    // The first match decides, even when its string is out of range; later duplicates are not
    // tried.
    if (string == nullptr) *status = 7;
    return string;
  }
  return nullptr;
}

void macRomanToUnicode(const uint8_t* bytes, size_t count, uint16_t* out) {
  // ASCII bytes stay as they are, and 0x80 takes entry 0, 0x00C4. out needs room for count units,
  // and no terminator is written.
  for (size_t i = 0; i < count; ++i) out[i] = bytes[i] < 128 ? bytes[i] : kMacRomanHigh[bytes[i] - 128];
}

}  // namespace mtext::cts
