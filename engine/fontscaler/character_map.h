#pragma once

#include <cstdint>

#include "fontscaler/status.h"
#include "fontscaler/table_window.h"

namespace mtext::cts {

struct EncodingRecord {
  int32_t index = 0;
  uint32_t platform = 0;
  uint32_t encoding = 0;
};

// The encoding records of a font's `cmap` table. The window belongs to the
// font; the map reads each record's subtable offset and format once.
class CharacterMap {
 public:
  struct Entry {
    uint32_t offset;
    uint32_t format;
  };

  // Records 0x00310503 without a window (a font without `cmap`),
  // 0x00390501/0x004D0501 when out of memory and 0x00470507 for a version
  // other than 0 or no subtables.
  static CharacterMap* create(ClientMemory* memory, int32_t* status, TableWindow* cmap);
  void destroy();

  // A missing map records 0x00760503 and gives 0.
  static uint32_t subtableCount(const CharacterMap* map, int32_t* status);
  // The last record with both ids; {-1, 0, 0} when none.
  EncodingRecord findSubtable(int32_t* status, uint32_t platform, uint32_t encoding) const;

  TableWindow* window() const { return m_window; }
  ClientMemory* memory() const { return m_memory; }
  const Entry& entry(uint32_t i) const { return m_entries[i]; }

 private:
  ClientMemory* m_memory = nullptr;
  TableWindow* m_window = nullptr;
  uint32_t m_count = 0;
  Entry* m_entries = nullptr;
  uint32_t* m_ids = nullptr;  // platform << 16 | encoding per record
};

// The lookup of one `cmap` subtable (formats 0, 2, 4, 6, 8, 10 and 12). The
// subtable stays locked in the `cmap` window while the mapper lives.
class CharacterMapper {
 public:
  // None when the subtable is empty (no error) or unusable: 0x02200501 out
  // of memory, 0x02380504 unsupported format, 0x02420506 subtable past the
  // end of the table.
  static CharacterMapper* create(CharacterMap* map, int32_t* status, uint32_t recordIndex);
  void destroy(CharacterMap* map);

  // The glyph of `code`, 0 when unmapped or after a read error.
  uint32_t lookup(int32_t* status, uint32_t code) { return (this->*m_lookup)(status, code); }

 private:
  using Lookup = uint32_t (CharacterMapper::*)(int32_t*, uint32_t);
  uint32_t lookupFormat0(int32_t* status, uint32_t code);
  uint32_t lookupFormat2(int32_t* status, uint32_t code);
  uint32_t lookupFormat4(int32_t* status, uint32_t code);
  uint32_t lookupFormat6(int32_t* status, uint32_t code);
  uint32_t lookupFormat8(int32_t* status, uint32_t code);
  uint32_t lookupFormat10(int32_t* status, uint32_t code);
  uint32_t lookupFormat12(int32_t* status, uint32_t code);
  void splitLatinRanges(int32_t* status, uint32_t count, uint32_t startAt, uint32_t stride);

  Lookup m_lookup = nullptr;
  TableSpan m_span;
  TableWindow* m_window = nullptr;
  ClientMemory* m_memory = nullptr;
  uint32_t m_value1 = 0;  // format 4 segCount, 6/10 first code, 8/12 group count
  uint32_t m_value2 = 0;  // format 6/10 entry count; 4/12 last segment starting below 128
  uint32_t m_value3 = 0;  // 4/12 last segment starting at or below 255
};

// The Unicode Variation Sequences subtable (format 14).
class VariationMapper {
 public:
  using Callback = int32_t (*)(uint32_t selector, uint32_t glyph, int32_t isDefault, void* context);

  // None without an error when the record is not of format 14.
  static VariationMapper* create(CharacterMap* map, int32_t* status, uint32_t recordIndex);
  void destroy(CharacterMap* map);

  // Calls back for every sequence of `code` in table order; a callback
  // result of 0 ends the walk. Default sequences report the glyph of
  // `defaultMapper`.
  // A missing mapper records 0x02B70503.
  static void enumerate(VariationMapper* mapper, int32_t* status, CharacterMapper* defaultMapper, uint32_t code,
                        Callback callback, void* context);
  // The glyph of (code, selector); 0 when the sequence is not in the font.
  uint32_t glyphFor(int32_t* status, CharacterMapper* defaultMapper, uint32_t code, uint32_t selector);

 private:
  TableSpan m_span;
  TableWindow* m_window = nullptr;
  ClientMemory* m_memory = nullptr;
};

}  // namespace mtext::cts
