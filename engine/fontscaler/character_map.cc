/*
 * Turns character codes into glyph indices from a font's cmap table, plain or with a variation
 * selector. CharacterMap reads the table's records once; a CharacterMapper or VariationMapper is
 * then created for one record, locks that subtable and reads it through a window of its own, where
 * offsets count from the subtable's start. Creating a CharacterMapper also picks the lookup for
 * the format and stores the few header values it needs. Mappers unlock through the map's window,
 * so they must be destroyed before the map. Errors collect in the caller's status, and lookups
 * give 0 once a read has failed.
 */
#include "fontscaler/character_map.h"

namespace mtext::cts {

namespace {

// The glyph of `code` in the sequential map groups (start code, end code,
// start glyph: 32 bits each) at `groups`, searching groups lo..hi; 0 when no
// group holds the code or a read fails.
uint32_t searchGroups(TableWindow* window, int32_t* status, uint32_t groups, int64_t lo, int64_t hi, uint32_t code) {
  while (lo <= hi && *status == 0) {
    int64_t mid = (lo + hi) / 2;
    uint32_t group = uint32_t(groups + 12 * mid);
    uint32_t start = window->readU32(status, group);
    if (code < start) { hi = mid - 1; continue; }
    if (window->readU32(status, group + 4) >= code) {
      uint32_t glyph = window->readU32(status, group + 8);
      // Codes in a group map in sequence: start 65, start glyph 36 and code 67 give 38.
      return *status != 0 ? 0 : (code + glyph - start) & 0xFFFF;
    }
    lo = mid + 1;
  }
  return 0;
}

}  // namespace

CharacterMap* CharacterMap::create(ClientMemory* memory, int32_t* status, TableWindow* cmap) {
  if (memory == nullptr || cmap == nullptr) {
    setError(status, kStatusCmapMissing);
    return nullptr;
  }
  // Zeroed memory stands in for a constructor: destroy relies on null array pointers when a later
  // step fails.
  auto* map = static_cast<CharacterMap*>(allocZeroed(memory, sizeof(CharacterMap)));
  if (map == nullptr) {
    setError(status, kStatusCmapNoMemory);
    return nullptr;
  }
  map->m_memory = memory;
  map->m_window = cmap;
  uint32_t version = cmap->readU16(status, 0);
  map->m_count = cmap->readU16(status, 2);
  if (*status == 0 && (version != 0 || map->m_count == 0)) setError(status, kStatusCmapVersion);
  if (*status == 0) {
    map->m_entries = static_cast<Entry*>(allocZeroed(memory, sizeof(Entry) * map->m_count));
    map->m_ids = static_cast<uint32_t*>(allocZeroed(memory, sizeof(uint32_t) * map->m_count));
    if (map->m_entries == nullptr || map->m_ids == nullptr) setError(status, kStatusCmapRecordsNoMemory);
  }
  for (uint32_t i = 0; i < map->m_count && *status == 0; ++i) {
    uint32_t record = 4 + 8 * i;
    // Packs both ids into one key for findSubtable: platform 3 and encoding 10 become 0x0003000A.
    map->m_ids[i] = cmap->readU16(status, record) << 16 | cmap->readU16(status, record + 2);
    map->m_entries[i].offset = cmap->readU32(status, record + 4);
    map->m_entries[i].format = cmap->readU16(status, map->m_entries[i].offset);
  }
  if (*status != 0) {
    map->destroy();
    return nullptr;
  }
  return map;
}

void CharacterMap::destroy() {
  if (m_entries != nullptr) m_memory->free(m_memory, m_entries);
  if (m_ids != nullptr) m_memory->free(m_memory, m_ids);
  m_memory->free(m_memory, this);
}

uint32_t CharacterMap::subtableCount(const CharacterMap* map, int32_t* status) {
  if (map == nullptr) {
    setError(status, kStatusCmapMapMissing);
    return 0;
  }
  return map->m_count;
}

EncodingRecord CharacterMap::findSubtable(int32_t* status, uint32_t platform, uint32_t encoding) const {
  EncodingRecord found{-1, 0, 0};
  for (uint32_t i = 0; i < m_count; ++i) {
    if (m_ids[i] == (platform << 16 | encoding)) found = EncodingRecord{static_cast<int32_t>(i), platform, encoding};
  }
  if (*status != 0) return EncodingRecord{-1, 0, 0};
  return found;
}

// --- character mappers -----------------------------------------------------

CharacterMapper* CharacterMapper::create(CharacterMap* map, int32_t* status, uint32_t recordIndex) {
  ClientMemory* memory = map->memory();
  auto* mapper = static_cast<CharacterMapper*>(allocZeroed(memory, sizeof(CharacterMapper)));
  if (mapper == nullptr) {
    setError(status, kStatusMapperNoMemory);
    return nullptr;
  }
  mapper->m_memory = memory;
  const CharacterMap::Entry& entry = map->entry(recordIndex);
  TableWindow* cmap = map->window();
  mapper->m_span.offset = entry.offset;
  int64_t length = 0;
  switch (entry.format) {
    case 0: case 2: case 4: case 6:
      length = cmap->readU16(status, entry.offset + 2);
      break;
    case 8: case 10: case 12:
      length = cmap->readU32(status, entry.offset + 4);
      break;
    default:
      setError(status, kStatusMapperFormat);
      break;
  }
  // A length of 0 leaves m_window null without an error, and the cleanup below then returns null.
  if (*status == 0 && length > 0) {
    mapper->m_span.length = length;
    cmap->lockSpan(status, &mapper->m_span);
    if (*status == 0 && mapper->m_span.length != length) setError(status, kStatusMapperSpan);
    if (*status == 0) {
      mapper->m_window = TableWindow::createOverMemory(memory, status, mapper->m_span.pointer, length, false);
    }
  }
  if (*status == 0 && mapper->m_window != nullptr) {
    TableWindow* w = mapper->m_window;
    switch (entry.format) {
      case 0: mapper->m_lookup = &CharacterMapper::lookupFormat0; break;
      case 2: mapper->m_lookup = &CharacterMapper::lookupFormat2; break;
      case 4:
        mapper->m_lookup = &CharacterMapper::lookupFormat4;
        // The table stores twice the segment count. Start codes follow 14 header bytes, the end
        // codes and a 2-byte pad: with 3 segments they begin at 16 + 6 = 22.
        mapper->m_value1 = w->readU16(status, 6) / 2;
        mapper->splitLatinRanges(status, mapper->m_value1, 16 + 2 * mapper->m_value1, 2);
        break;
      case 6:
        mapper->m_lookup = &CharacterMapper::lookupFormat6;
        mapper->m_value1 = w->readU16(status, 6);
        mapper->m_value2 = w->readU16(status, 8);
        break;
      case 8:
        mapper->m_lookup = &CharacterMapper::lookupFormat8;
        // The count sits behind a 12-byte header and an 8192-byte bit array; the groups follow it
        // at 8208.
        mapper->m_value1 = w->readU32(status, 8204);
        break;
      case 10:
        mapper->m_lookup = &CharacterMapper::lookupFormat10;
        mapper->m_value1 = w->readU32(status, 12);
        mapper->m_value2 = w->readU32(status, 16);
        break;
      case 12:
        mapper->m_lookup = &CharacterMapper::lookupFormat12;
        mapper->m_value1 = w->readU32(status, 12);
        mapper->splitLatinRanges(status, mapper->m_value1, 16, 12);
        break;
    }
  }
  if (*status != 0 || mapper->m_window == nullptr) {
    mapper->destroy(map);
    return nullptr;
  }
  return mapper;
}

void CharacterMapper::destroy(CharacterMap* map) {
  // The window reads the locked memory, so it goes before the span is unlocked. The null tests let
  // create call this after a failure at any of its steps.
  if (m_window != nullptr) m_window->destroy();
  if (m_span.base != nullptr) map->window()->unlockSpan(&m_span);
  m_memory->free(m_memory, this);
}

// Finds the last entry starting below 128 and the last starting at or below
// 255, so that Latin lookups search a few entries only. Stops at the first
// start above 255.
void CharacterMapper::splitLatinRanges(int32_t* status, uint32_t count, uint32_t startAt, uint32_t stride) {
  // With starts 32, 160 and 8192, low is 0 and high is 1: code 200 then searches entries 0 to 1,
  // code 8192 entries 1 to 2. Neighbouring searches share their border entry because an entry that
  // starts in one range can reach into the next.
  uint32_t low = 0, high = 0;
  bool highSeen = false;
  for (uint32_t i = 0; i < count && *status == 0; ++i) {
    uint32_t start = stride == 2 ? m_window->readU16(status, startAt + 2 * i)
                                 : m_window->readU32(status, startAt + stride * i);
    if (start > 255) break;
    if (start < 128) low = i;
    else { high = i; highSeen = true; }
  }
  m_value2 = low;
  // Without a start in 128..255, the last low entry is the only one that can cover those codes.
  m_value3 = highSeen ? high : low;
}

uint32_t CharacterMapper::lookupFormat0(int32_t* status, uint32_t code) {
  if (code > 255) return 0;
  uint32_t glyph = m_window->readU8(status, 6 + code);
  return *status != 0 ? 0 : glyph;
}

uint32_t CharacterMapper::lookupFormat2(int32_t* status, uint32_t code) {
  uint32_t high = (code & 0xFFFF) / 256, low = code & 0xFF;
  uint32_t lowKey = m_window->readU16(status, 6 + 2 * low);
  // A key is a byte offset into the subheaders at 518, so it is added to field positions as it is.
  // A code with high byte 0 and a low key of 0 is a single byte and uses subheader 0.
  uint32_t key = (high != 0 || lowKey != 0) ? m_window->readU16(status, 6 + 2 * high) : lowKey;
  uint32_t firstCode = m_window->readU16(status, key + 518);
  uint32_t entryCount = m_window->readU16(status, key + 520);
  int32_t idDelta = m_window->readS16(status, key + 522);
  uint32_t idRangeOffset = m_window->readU16(status, key + 524);
  if (*status != 0 || low < firstCode || low >= firstCode + entryCount) return 0;
  // idRangeOffset counts from its own position at key + 524. With key 8, offset 100 and the third
  // code of the range, the glyph is at 8 + 524 + 100 + 4 = 636.
  uint32_t glyph = m_window->readU16(status, key + 524 + idRangeOffset + 2 * (low - firstCode));
  // Glyph 0 means unmapped and must return before the delta turns it into some other glyph.
  if (*status != 0 || glyph == 0) return 0;
  return (glyph + idDelta) & 0xFFFF;
}

uint32_t CharacterMapper::lookupFormat4(int32_t* status, uint32_t code) {
  uint32_t segCount = m_value1;
  if (segCount == 0) return 0;
  int64_t lo, hi;
  if (code <= 127) { lo = 0; hi = m_value2; }
  else if (code <= 255) { lo = m_value2; hi = m_value3; }
  else { lo = m_value3; hi = int64_t(segCount) - 1; }
  while (lo <= hi && *status == 0) {
    int64_t mid = (lo + hi) / 2;
    // The segment data lies in parallel arrays of n = segCount entries: ends at 14, starts at 16 +
    // 2n, deltas at 16 + 4n and range offsets at 16 + 6n.
    uint32_t start = m_window->readU16(status, uint32_t(16 + 2 * segCount + 2 * mid));
    if (code < start) { hi = mid - 1; continue; }
    uint32_t end = m_window->readU16(status, uint32_t(14 + 2 * mid));
    if (end < code) { lo = mid + 1; continue; }
    int32_t delta = m_window->readS16(status, uint32_t(16 + 4 * segCount + 2 * mid));
    uint32_t rangeAt = uint32_t(16 + 6 * segCount + 2 * mid);
    uint32_t rangeOffset = m_window->readU16(status, rangeAt);
    if (*status != 0) return 0;
    // The sum wraps modulo 65536: code 65 with delta -29 gives glyph 36.
    if (rangeOffset == 0) return (code + delta) & 0xFFFF;
    // The offset counts from the range offset field itself. With 2 segments and mid 1, rangeAt is
    // 30, so offset 4 and the fourth code of the segment read at 30 + 4 + 6 = 40.
    uint32_t glyph = m_window->readU16(status, rangeAt + rangeOffset + 2 * (code - start));
    if (*status != 0 || glyph == 0) return 0;
    return (glyph + delta) & 0xFFFF;
  }
  return 0;
}

uint32_t CharacterMapper::lookupFormat6(int32_t* status, uint32_t code) {
  // Comparing the difference avoids overflow in first code plus count. First code 32 with count 95
  // accepts 32 to 126, and code 65 reads at 10 + 66 = 76.
  if (code < m_value1 || code - m_value1 >= m_value2) return 0;
  uint32_t glyph = m_window->readU16(status, 10 + 2 * (code - m_value1));
  return *status != 0 ? 0 : glyph;
}

uint32_t CharacterMapper::lookupFormat8(int32_t* status, uint32_t code) {
  return searchGroups(m_window, status, 8208, 0, int64_t(m_value1) - 1, code);
}

uint32_t CharacterMapper::lookupFormat10(int32_t* status, uint32_t code) {
  if (code < m_value1 || code - m_value1 >= m_value2) return 0;
  uint32_t glyph = m_window->readU16(status, 20 + 2 * (code - m_value1));
  return *status != 0 ? 0 : glyph;
}

uint32_t CharacterMapper::lookupFormat12(int32_t* status, uint32_t code) {
  // With no groups m_value2 is 0, so a low code would otherwise read a group that does not exist.
  if (m_value1 == 0) return 0;
  int64_t lo, hi;
  if (code <= 127) { lo = 0; hi = m_value2; }
  else if (code <= 255) { lo = m_value2; hi = m_value3; }
  else { lo = m_value3; hi = int64_t(m_value1) - 1; }
  return searchGroups(m_window, status, 16, lo, hi, code);
}

// --- variation sequences -----------------------------------------------------

VariationMapper* VariationMapper::create(CharacterMap* map, int32_t* status, uint32_t recordIndex) {
  if (map == nullptr) {
    setError(status, kStatusVariationMapMissing);
    return nullptr;
  }
  ClientMemory* memory = map->memory();
  auto* mapper = static_cast<VariationMapper*>(allocZeroed(memory, sizeof(VariationMapper)));
  if (mapper == nullptr) {
    setError(status, kStatusVariationNoMemory);
    return nullptr;
  }
  mapper->m_memory = memory;
  const CharacterMap::Entry& entry = map->entry(recordIndex);
  // Not an error. Nothing is locked yet, so freeing the object alone is enough.
  if (entry.format != 14) {
    memory->free(memory, mapper);
    return nullptr;
  }
  int64_t length = map->window()->readU32(status, entry.offset + 2);
  mapper->m_span.offset = entry.offset;
  mapper->m_span.length = length;
  if (*status == 0) map->window()->lockSpan(status, &mapper->m_span);
  if (*status == 0 && mapper->m_span.length != length) setError(status, kStatusVariationSpan);
  if (*status == 0) {
    mapper->m_window = TableWindow::createOverMemory(memory, status, mapper->m_span.pointer, length, false);
  }
  if (*status != 0 || mapper->m_window == nullptr) {
    mapper->destroy(map);
    return nullptr;
  }
  return mapper;
}

void VariationMapper::destroy(CharacterMap* map) {
  if (m_window != nullptr) m_window->destroy();
  if (m_span.base != nullptr) map->window()->unlockSpan(&m_span);
  m_memory->free(m_memory, this);
}

void VariationMapper::enumerate(VariationMapper* mapper, int32_t* status, CharacterMapper* defaultMapper,
                                uint32_t code, Callback callback, void* context) {
  if (mapper == nullptr) {
    setError(status, kStatusMapperMissing);
    return;
  }
  if (*status != 0) return;
  TableWindow* w = mapper->m_window;
  uint32_t records = w->readU32(status, 6);
  for (uint32_t r = 0; r < records && *status == 0; ++r) {
    // A record has 11 bytes: a 24-bit selector and two offsets from the subtable's start, where 0
    // means that table is absent.
    uint32_t record = 10 + 11 * r;
    uint32_t selector = w->readU24(status, record);
    uint32_t defaults = w->readU32(status, record + 3);
    uint32_t mappings = w->readU32(status, record + 7);
    // Both tables of a record are searched, so a code present in both is reported twice, default
    // first.
    if (defaults != 0) {
      uint32_t ranges = w->readU32(status, defaults);
      int64_t lo = 0, hi = int64_t(ranges) - 1;
      while (lo <= hi && *status == 0) {
        int64_t mid = lo + (hi - lo) / 2;
        uint32_t at = uint32_t(defaults + 4 + 4 * mid);
        uint32_t start = w->readU24(status, at);
        // extra counts the codes after start: 0x4E00 with 3 covers 0x4E00 to 0x4E03.
        uint32_t extra = w->readU8(status, at + 3);
        if (code < start) hi = mid - 1;
        else if (code > start + extra) lo = mid + 1;
        else {
          uint32_t glyph = defaultMapper != nullptr ? defaultMapper->lookup(status, code) : 0;
          // This return ends the whole walk, while the break below ends only the search in this
          // record's ranges.
          if (callback(selector, glyph, 1, context) == 0) return;
          break;
        }
      }
    }
    if (mappings != 0) {
      uint32_t count = w->readU32(status, mappings);
      int64_t lo = 0, hi = int64_t(count) - 1;
      while (lo <= hi && *status == 0) {
        int64_t mid = lo + (hi - lo) / 2;
        uint32_t at = uint32_t(mappings + 4 + 5 * mid);
        uint32_t value = w->readU24(status, at);
        if (code < value) hi = mid - 1;
        else if (code > value) lo = mid + 1;
        else {
          if (callback(selector, w->readU16(status, at + 3), 0, context) == 0) return;
          break;
        }
      }
    }
  }
}

namespace {
struct WantedSequence {
  uint32_t selector;
  uint32_t glyph;
};

// Returns 1 to go on to the next sequence and 0 to stop, so the first match is the one kept.
int32_t keepWanted(uint32_t selector, uint32_t glyph, int32_t, void* context) {
  auto* wanted = static_cast<WantedSequence*>(context);
  if (selector != wanted->selector) return 1;
  wanted->glyph = glyph;
  return 0;
}
}  // namespace

// Walks the sequences of code until selector turns up. A default sequence also gives 0 when there
// is no default mapper.
uint32_t VariationMapper::glyphFor(int32_t* status, CharacterMapper* defaultMapper, uint32_t code,
                                   uint32_t selector) {
  WantedSequence wanted{selector, 0};
  enumerate(this, status, defaultMapper, code, keepWanted, &wanted);
  return wanted.glyph;
}

}  // namespace mtext::cts
