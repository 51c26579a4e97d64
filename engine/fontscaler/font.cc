/*
 * Opens one face of a font stream into a Font object and answers queries about its metrics,
 * character mapping, kerning, baselines, names and layout scripts. Opening runs in a fixed order:
 * the global metrics come before the baselines computed from them, and the table windows before
 * the readers built over them. Errors gather in the caller's status, and a nonzero status at the
 * end of opening releases everything and yields null. Most queries then read stored fields or go
 * to a reader, with a fallback value when the table is absent. Styled clones share the readers and
 * windows of the font they were copied from, so that font must outlive them.
 */
#include "fontscaler/font.h"

#include <cstring>
#include <initializer_list>
#include <new>

#include "fontscaler/character_map.h"
#include "fontscaler/kern_reader.h"
#include "fontscaler/metric_reader.h"
#include "fontscaler/name_table.h"
#include "fontscaler/table_readers.h"

namespace mtext::cts {

namespace {

// Indexed by the same FontTable values as m_tables, so the order here must follow that
// enumeration; a swapped pair would put the wrong table into a slot.
constexpr uint32_t kTableTags[kFontTableCount] = {
    makeTag('c', 'm', 'a', 'p'), makeTag('h', 'm', 't', 'x'), makeTag('v', 'm', 't', 'x'),
    makeTag('G', 'S', 'U', 'B'), makeTag('G', 'P', 'O', 'S'), makeTag('G', 'D', 'E', 'F'),
    makeTag('V', 'O', 'R', 'G'), makeTag('k', 'e', 'r', 'n'), makeTag('n', 'a', 'm', 'e'),
    makeTag('C', 'F', 'F', ' '), makeTag('l', 'o', 'c', 'a'), makeTag('g', 'l', 'y', 'f'),
    makeTag('h', 'd', 'm', 'x'), makeTag('c', 'v', 't', ' '), makeTag('p', 'r', 'e', 'p'),
    makeTag('f', 'p', 'g', 'm'), makeTag('m', 'a', 'x', 'p')};

// The character map preference: the first (platform, encoding) present wins.
struct EncodingChoice {
  uint32_t platform, encoding;
};
// The subtables that can cover all of Unicode come first, then those for the basic plane. The
// symbol encoding (3, 0) is last, so a font counts as a symbol font only when it has none of the
// Unicode encodings listed before it.
constexpr EncodingChoice kEncodingPreference[] = {{3, 10}, {0, 4}, {3, 1}, {0, 3}, {0, 2}, {0, 1}, {0, 0}, {3, 0}};

// Takes the pointer by reference and clears it, so a second call on the same slot does nothing.
void destroyWindow(TableWindow*& window) {
  if (window != nullptr) window->destroy();
  window = nullptr;
}

}  // namespace

// Turns a fraction of the em into font units, for values whose table is absent. The cast truncates
// towards zero: with 1000 units per em, 0.723 gives 723 and -0.273 gives -272.
int32_t Font::emDefault(float k) const {
  float scaled = static_cast<float>(m_unitsPerEm) * k;
  return static_cast<int32_t>(static_cast<double>(scaled) + 0.5);
}

TableWindow* Font::openTable(int32_t* status, uint32_t tag) const {
  return m_stream->openWindow(m_memory, status, m_face, tag);
}

Font* Font::open(ClientMemory* memory, int32_t* status, const FontStream* stream, uint32_t face) {
  return openWith(memory, status, stream, face, nullptr);
}

Font* Font::openStyled(ClientMemory* memory, int32_t* status, const FontStream* stream, uint32_t face,
                       const StyleRequest* style) {
  return openWith(memory, status, stream, face, style);
}

// Common path of the two public open functions; a null style asks for no synthetic bold or italic.
// The status is tested here but never cleared, so it should be 0 on entry.
Font* Font::openWith(ClientMemory* memory, int32_t* status, const FontStream* stream, uint32_t face,
                     const StyleRequest* style) {
  if (stream == nullptr) {
    setError(status, kStatusFontNoStream);
    return nullptr;
  }
  auto* font = static_cast<Font*>(allocZeroed(memory, sizeof(Font)));
  if (font == nullptr) {
    setError(status, kStatusFontNoMemory);
    return nullptr;
  }
  // The memory comes from the client's allocator, so the object is constructed in place and later
  // given back with the same allocator, without a delete.
  new (font) Font();
  font->m_memory = memory;
  font->m_stream = stream;
  font->m_face = face;
  font->m_openMarker = 1;

  // 1. Long metric counts and the metric readers.
  // Opens a metrics header ('hhea' or 'vhea'; answered, null when absent)
  // and, with its long metric count, the reader over the metrics table.
  auto openMetrics = [&](uint32_t headerTag, int table, MetricReader** reader) {
    // The header window is returned even when a later step fails, because the caller still has to
    // destroy it, and 'hhea' is read again for the line metrics.
    TableWindow* header = font->openTable(status, headerTag);
    if (header == nullptr) return header;
    uint32_t n = readLongMetricsCount(status, header);
    if (*status == 0) {
      font->m_tables[table] = font->openTable(status, kTableTags[table]);
      if (font->m_tables[table] != nullptr) *reader = MetricReader::create(memory, status, font->m_tables[table], n);
    }
    return header;
  };
  TableWindow* hhea = openMetrics(makeTag('h', 'h', 'e', 'a'), kTableHmtx, &font->m_horizontalMetrics);
  TableWindow* vhea = openMetrics(makeTag('v', 'h', 'e', 'a'), kTableVmtx, &font->m_verticalMetrics);
  // 2-6. Global values.
  font->readGlobalMetrics(status, hhea, style);
  // 7. Character map.
  if (*status == 0) font->openCharacterMap(status);
  // 8. Kerning.
  font->m_tables[kTableKern] = font->openTable(status, kTableTags[kTableKern]);
  // Kerning is optional: without the table m_kerning stays null and kerning() reports zeros.
  if (font->m_tables[kTableKern] != nullptr) {
    font->m_kerning = KernReader::create(memory, status, font->m_tables[kTableKern]);
  }
  // 9. Baselines.
  font->computeBaselines(status);
  // 10. Outline tables.
  if (*status == 0) {
    font->m_tables[kTableLoca] = font->openTable(status, kTableTags[kTableLoca]);
    // 'glyf' is useless without the offsets in 'loca', so it is opened only once 'loca' is there.
    // If either is absent the outlines are looked for in 'CFF ' instead, and the hinting tables
    // are not opened.
    if (font->m_tables[kTableLoca] != nullptr) font->m_tables[kTableGlyf] = font->openTable(status, kTableTags[kTableGlyf]);
    if (font->m_tables[kTableLoca] != nullptr && font->m_tables[kTableGlyf] != nullptr) {
      for (FontTable t : {kTableCvt, kTablePrep, kTableFpgm, kTableMaxp}) {
        font->m_tables[t] = font->openTable(status, kTableTags[t]);
      }
      font->m_glyphBoxes =
          GlyphBoxReader::create(memory, status, font->m_tables[kTableLoca], font->m_tables[kTableGlyf]);
    } else {
      font->m_tables[kTableCFF] = font->openTable(status, kTableTags[kTableCFF]);
    }
  }
  // 11. Layout and the remaining tables.
  for (FontTable t : {kTableGSUB, kTableGPOS, kTableGDEF, kTableVORG, kTableName, kTableHdmx}) {
    font->m_tables[t] = font->openTable(status, kTableTags[t]);
  }
  // -1 marks the answer as not yet worked out; toolQuirk() fills it in on its first call.
  font->m_toolQuirk = -1;
  // The two header windows are not kept in m_tables, so releaseAll() would not reach them.
  destroyWindow(hhea);
  destroyWindow(vhea);
  // 12.
  if (*status != 0) {
    // A partly opened font goes through the same release as a finished one, which works because
    // releaseAll() skips members that are still null.
    font->releaseAll();
    memory->free(memory, font);
    return nullptr;
  }
  return font;
}

// Fills the global values from 'head', 'OS/2', 'post' and 'hhea'. Only a missing 'head' is an
// error; the other tables have defaults, mostly fractions of the em. 'head' must therefore be read
// first, since emDefault() multiplies by m_unitsPerEm.
void Font::readGlobalMetrics(int32_t* status, TableWindow* hhea, const StyleRequest* style) {
  TableWindow* head = openTable(status, makeTag('h', 'e', 'a', 'd'));
  TableWindow* os2 = openTable(status, makeTag('O', 'S', '/', '2'));
  TableWindow* post = openTable(status, makeTag('p', 'o', 's', 't'));
  if (head != nullptr) {
    HeadValues h = readHead(status, head);
    m_headFlags = h.flags;
    m_unitsPerEm = h.unitsPerEm;
    m_bbox[0] = h.xMin;
    m_bbox[1] = h.yMin;
    m_bbox[2] = h.xMax;
    m_bbox[3] = h.yMax;
    m_macStyle = h.macStyle;
    m_indexToLocFormat = int32_t(h.indexToLocFormat);
  } else {
    setError(status, kStatusFontHeadMissing);
  }
  if (style != nullptr) {
    // Bits 0 and 1 of macStyle say that the face is already bold or italic, and a style that the
    // design has is not synthesised on top of it.
    if (style->bold != 0 && (m_macStyle & 1) == 0) m_syntheticBold = 1;
    if (style->italic != 0 && (m_macStyle & 2) == 0) m_syntheticItalic = 1;
  }
  LineMetrics hheaLines;
  if (hhea != nullptr) hheaLines = readLineMetrics(status, hhea);
  m_hheaDescender = hhea != nullptr ? hheaLines.descender : emDefault(-0.273f);

  LineMetrics typo;
  if (os2 != nullptr) typo = readTypoMetrics(status, os2);
  // The typographic values count only when they span a positive height. An 'OS/2' table with both
  // left at zero fails the test, and the 'hhea' values are used.
  if (os2 != nullptr && typo.descender < typo.ascender) {
    m_ascender = typo.ascender;
    m_descender = typo.descender;
    m_lineGap = typo.lineGap;
    // Some fonts store the typographic descender as a positive depth. A negative 'hhea' descender
    // shows which sign is meant, so 200 becomes -200.
    if (hhea != nullptr && typo.descender > 0 && hheaLines.descender < 0) m_descender = -typo.descender;
  } else if (hhea != nullptr) {
    m_ascender = hheaLines.ascender;
    m_descender = hheaLines.descender;
    m_lineGap = hheaLines.lineGap;
  } else {
    m_ascender = emDefault(0.723f);
    m_descender = emDefault(-0.273f);
    m_lineGap = emDefault(0.2f);
  }

  if (os2 != nullptr) {
    m_highContrast = readPanoseContrast(status, os2) - 5 < 5 ? 1 : 0;
    ScriptMetrics sub = readSubscript(status, os2), super = readSuperscript(status, os2);
    // The order is x size, y size, x offset, y offset, the same as in the default arrays of the
    // other branch.
    int32_t subValues[4] = {sub.xSize, sub.ySize, sub.xOffset, sub.yOffset};
    int32_t superValues[4] = {super.xSize, super.ySize, super.xOffset, super.yOffset};
    std::memcpy(m_subscript, subValues, sizeof m_subscript);
    std::memcpy(m_superscript, superValues, sizeof m_superscript);
    LinePlacement strike = readStrikeout(status, os2);
    m_strikeout[0] = strike.position;
    m_strikeout[1] = strike.size;
    m_xHeight = readXHeight(status, os2);
    m_weightClass = int32_t(readWeightClass(status, os2));
  } else {
    int32_t subValues[4] = {emDefault(0.6f), emDefault(0.65f), 0, emDefault(0.075f)};
    int32_t superValues[4] = {emDefault(0.6f), emDefault(0.65f), 0, emDefault(0.35f)};
    std::memcpy(m_subscript, subValues, sizeof m_subscript);
    std::memcpy(m_superscript, superValues, sizeof m_superscript);
    m_strikeout[0] = emDefault(0.262f);
    m_strikeout[1] = emDefault(0.05f);
    // -1 tells that no weight is known, as there is no 'OS/2' table to give one.
    m_weightClass = -1;
  }
  // Also catches an 'OS/2' table that is present but gives a height of zero or less.
  if (m_xHeight < 1) m_xHeight = emDefault(0.438f);
  if (post != nullptr) {
    LinePlacement underline = readUnderline(status, post);
    m_underline[0] = underline.position;
    m_underline[1] = underline.size;
  }
  destroyWindow(head);
  destroyWindow(os2);
  destroyWindow(post);
}

// Chooses one subtable for ordinary lookups, opens the variation sequences when present and fills
// the ASCII cache. A font without any of the preferred encodings sets an error here, which makes
// opening fail.
void Font::openCharacterMap(int32_t* status) {
  m_tables[kTableCmap] = openTable(status, kTableTags[kTableCmap]);
  m_characterMap = CharacterMap::create(m_memory, status, m_tables[kTableCmap]);
  if (m_characterMap != nullptr) {
    EncodingRecord chosen{-1, 0, 0};
    for (const EncodingChoice& choice : kEncodingPreference) {
      chosen = m_characterMap->findSubtable(status, choice.platform, choice.encoding);
      if (chosen.index >= 0) break;
    }
    if (chosen.index < 0) {
      setError(status, kStatusFontNoSubtable);
    } else {
      m_symbolFont = chosen.platform == 3 && chosen.encoding == 0 ? 1 : 0;
      m_mapper = CharacterMapper::create(m_characterMap, status, uint32_t(chosen.index));
      if (m_mapper == nullptr) setError(status, kStatusFontNoSubtable);
      // Platform 0, encoding 5 holds the Unicode variation sequences. It is optional: when it is
      // missing m_variationMapper stays null and no error is set.
      EncodingRecord variations = m_characterMap->findSubtable(status, 0, 5);
      if (*status == 0 && variations.index >= 0) {
        m_variationMapper = VariationMapper::create(m_characterMap, status, uint32_t(variations.index));
      }
      // Caches the glyphs of codes 32 to 127 in 96 entries, which lets glyphForChar() answer them
      // without a table lookup; 'A' (65) is entry 33.
      for (uint32_t code = 32; code < 128 && m_mapper != nullptr; ++code) {
        m_asciiGlyphs[code - 32] = uint16_t(m_mapper->lookup(status, code));
      }
    }
  }
  if (*status != 0 && m_characterMap != nullptr) {
    // The mappers need the character map for their own release, so they go first. Clearing the
    // three pointers afterwards keeps releaseAll() from destroying them again when opening fails.
    if (m_mapper != nullptr) m_mapper->destroy(m_characterMap);
    if (m_variationMapper != nullptr) m_variationMapper->destroy(m_characterMap);
    m_characterMap->destroy();
    m_mapper = nullptr;
    m_variationMapper = nullptr;
    m_characterMap = nullptr;
  }
}

// Follows the offsets of the 'BASE' table from axis to script to coordinate. False with an
// unchanged status means that the font does not give this baseline; damaged data also sets the
// status. The coordinate is written only once its format has been accepted.
bool Font::baseLookup(int32_t* status, TableWindow* base, uint32_t script, uint32_t baselineTag, int32_t axis,
                      int32_t* coordinate) {
  if (base == nullptr) {
    setError(status, kStatusBaseMissing);
    return false;
  }
  if (base->readU16(status, 0) != 1) {
    setError(status, kStatusBaseVersion);
    return false;
  }
  // The header holds one offset for each axis, horizontal at 4 and vertical at 6; zero means that
  // the axis has no data.
  uint32_t axisTable = base->readU16(status, axis == 0 ? 4 : 6);
  if (axisTable == 0) return false;
  uint32_t tagList = base->readU16(status, axisTable);
  if (tagList == 0) return false;
  // Offsets in this table count from the start of the structure that holds them, so each one is
  // added to its parent's position before use.
  tagList += axisTable;
  uint32_t tags = base->readU16(status, tagList);
  int64_t index = -1;
  for (uint32_t i = 0; i < tags && *status == 0; ++i) {
    // The tags follow a 2-byte count, 4 bytes each: tag 2 is at tagList + 10. Its index is kept
    // because the coordinates of a script are stored in the same order as the tags.
    if (base->readU32(status, tagList + 2 + 4 * i) == baselineTag) {
      index = i;
      break;
    }
  }
  if (index < 0) return false;
  uint32_t scriptList = axisTable + base->readU16(status, axisTable + 2);
  uint32_t scripts = base->readU16(status, scriptList);
  int64_t record = -1;
  constexpr uint32_t kDefault = makeTag('D', 'F', 'L', 'T');
  for (uint32_t i = 0; i < scripts && *status == 0; ++i) {
    uint32_t tag = base->readU32(status, scriptList + 2 + 6 * i);
    // A request for the default script accepts the first record, whatever its tag. Other scripts
    // need an exact match and fall back to a 'DFLT' record if one was passed or follows.
    if (script == kDefault) {
      record = i;
      break;
    }
    if (tag == script) {
      record = i;
      break;
    }
    if (tag == kDefault) record = i;
  }
  if (record < 0 || *status != 0) return false;
  // A script record is 6 bytes, a 4-byte tag and then the 2-byte offset read here.
  uint32_t baseScript = scriptList + base->readU16(status, uint32_t(scriptList + 2 + 6 * record + 4));
  uint32_t values = base->readU16(status, baseScript);
  if (values == 0) return false;
  values += baseScript;
  // The coordinate offsets start after two 16-bit fields, the default index and the count: index 1
  // is read at values + 6.
  uint32_t coord = base->readU16(status, uint32_t(values + 4 + 2 * index));
  if (coord == 0) {
    setError(status, kStatusBaseCoordNotFound);
    return false;
  }
  coord += values;
  uint32_t format = base->readU16(status, coord);
  // The three formats share their first two fields, so the coordinate is at offset 2 in each, and
  // the extra data of formats 2 and 3 is not used.
  if (format < 1 || format > 3) {
    setError(status, kStatusBaseCoordFormat);
    return false;
  }
  *coordinate = base->readS16(status, coord + 2);
  return *status == 0;
}

// Fills both baseline sets, taking what 'BASE' offers and deriving the rest from the ascender,
// descender and em size. Needs readGlobalMetrics() to have run.
void Font::computeBaselines(int32_t* status) {
  TableWindow* base = openTable(status, makeTag('B', 'A', 'S', 'E'));
  constexpr uint32_t kDefault = makeTag('D', 'F', 'L', 'T');
  const int32_t upem = int32_t(m_unitsPerEm), a = m_ascender, d = m_descender;
  for (int32_t axis = 0; axis < 2; ++axis) {
    int32_t romn = 0, idtp = 0, ideo = 0;
    bool hasRomn = false, hasIdtp = false, hasIdeo = false;
    if (base != nullptr) {
      hasRomn = baseLookup(status, base, kDefault, makeTag('r', 'o', 'm', 'n'), axis, &romn);
      hasIdtp = baseLookup(status, base, kDefault, makeTag('i', 'd', 't', 'p'), axis, &idtp);
      hasIdeo = baseLookup(status, base, kDefault, makeTag('i', 'd', 'e', 'o'), axis, &ideo);
    }
    int32_t* set = axis == 0 ? m_horizontalBaselines : m_verticalBaselines;
    // Without a roman baseline the horizontal set is measured from the roman line, the vertical
    // one from the descender line. With ascender 800 and descender -200 the horizontal roman,
    // ascender and descender lines are 0, 800 and -200, the vertical ones 200, 1000 and 0.
    if (axis == 0 || hasRomn) {
      set[kRoman] = hasRomn ? romn : 0;
      set[kAscenderLine] = a + set[kRoman];
      set[kDescenderLine] = d + set[kRoman];
    } else {
      set[kRoman] = -d;
      set[kAscenderLine] = a - d;
      set[kDescenderLine] = 0;
    }
    // A font that gives only the ideographic bottom gets its top one em higher: -120 with 1000
    // units per em gives 880, and the centre is 380. The ascender and descender lines stand in for
    // what is still missing, so they must be set before this.
    set[kIdeographicTop] = hasIdtp ? idtp : hasIdeo ? ideo + upem : set[kAscenderLine];
    set[kIdeographicBottom] = hasIdeo ? ideo : set[kDescenderLine];
    set[kIdeographicCentre] = (set[kIdeographicBottom] + set[kIdeographicTop]) / 2;
  }
  destroyWindow(base);
}

// Releases what the font holds, but not the object's own memory, which stays with the caller.
void Font::releaseAll() {
  // The layout cache goes before the test for sharing because a clone has a cache of its own,
  // while the tables and readers belong to the original.
  setLayoutCache(nullptr);
  if (m_shared) return;
  if (m_clientData != nullptr && m_clientDataRelease != nullptr) m_clientDataRelease(m_clientData);
  // The readers were created over the windows in m_tables, so they are destroyed before those
  // windows.
  if (m_glyphBoxes != nullptr) m_glyphBoxes->destroy();
  if (m_characterMap != nullptr) {
    if (m_mapper != nullptr) m_mapper->destroy(m_characterMap);
    if (m_variationMapper != nullptr) m_variationMapper->destroy(m_characterMap);
    m_characterMap->destroy();
  }
  if (m_horizontalMetrics != nullptr) m_horizontalMetrics->destroy();
  if (m_verticalMetrics != nullptr) m_verticalMetrics->destroy();
  if (m_kerning != nullptr) m_kerning->destroy();
  for (TableWindow*& window : m_tables) destroyWindow(window);
}

// No destructor runs here, so a new owned member has to be released in releaseAll(). Null is
// accepted.
void Font::close(Font* font) {
  if (font == nullptr) return;
  font->releaseAll();
  ClientMemory* memory = font->m_memory;
  memory->free(memory, font);
}

// Makes a cheap second style of an open font by copying its bytes. The bold and italic flags are
// taken as given, without the macStyle test used on opening.
Font* Font::cloneStyled(int32_t* status, const Font* font, bool bold, bool italic) {
  auto* copy = static_cast<Font*>(font->m_memory->alloc(font->m_memory, sizeof(Font)));
  if (copy == nullptr) {
    setError(status, kStatusFontCloneNoMemory);
    return nullptr;
  }
  std::memcpy(static_cast<void*>(copy), font, sizeof(Font));
  // Marks the copy as a borrower, so that closing it leaves the shared readers and windows alone.
  copy->m_shared = 1;
  // The client data and the layout cache stay with the original; with the pointers copied along,
  // both fonts would release the same objects.
  copy->m_clientData = nullptr;
  copy->m_clientDataRelease = nullptr;
  copy->m_layoutCache = nullptr;
  copy->m_syntheticBold = bold ? 1 : 0;
  copy->m_syntheticItalic = italic ? 1 : 0;
  return copy;
}

// Replaces the client's data, releasing the earlier data first. With a null release function the
// data is left for the client to free.
void Font::setClientData(void* data, ClientDataRelease release) {
  if (m_clientData != nullptr && m_clientDataRelease != nullptr) m_clientDataRelease(m_clientData);
  m_clientData = data;
  m_clientDataRelease = release;
}

// The font owns the cache and removes the previous one with delete, so the argument must come from
// new or be null. It is const because the cache is not part of the font's visible state.
void Font::setLayoutCache(LayoutCache* cache) const {
  LayoutCache* previous = m_layoutCache;
  m_layoutCache = cache;
  delete previous;
}

void Font::boundingBox(int32_t* xMin, int32_t* yMin, int32_t* xMax, int32_t* yMax) const {
  *xMin = m_bbox[0];
  *yMin = m_bbox[1];
  *xMax = m_bbox[2];
  *yMax = m_bbox[3];
}

void Font::verticalMetrics(int32_t* ascender, int32_t* descender, int32_t* lineGap) const {
  *ascender = m_ascender;
  *descender = m_descender;
  *lineGap = m_lineGap;
}

void Font::underlineMetrics(int32_t* position, int32_t* thickness) const {
  *position = m_underline[0];
  *thickness = m_underline[1];
}

// Widens by 3 percent of the em, rounded down: 30 units of 1000, 61 of 2048.
int32_t Font::emboldenX() const { return m_syntheticBold ? int32_t(m_unitsPerEm * 3 / 100) : 0; }

// High-contrast faces get half the vertical weight, 1 percent of the em instead of 2, so 10 units
// rather than 20 with 1000 units per em.
int32_t Font::emboldenY() const {
  if (!m_syntheticBold) return 0;
  return int32_t(m_unitsPerEm * (m_highContrast ? 1 : 2) / 100);
}

// Codes in the cached range do not touch the status; glyph 0 is the answer when there is no
// mapper.
uint32_t Font::glyphForChar(int32_t* status, uint32_t code) const {
  if (code >= 32 && code < 128) return m_asciiGlyphs[code - 32];
  return m_mapper != nullptr ? m_mapper->lookup(status, code) : 0;
}

// Returns a character code, not a glyph. Symbol fonts often keep their characters in the private
// use area, so a code up to 255 that has no glyph is tried there: 0x41 may become 0xF041. A code
// that is found nowhere comes back unchanged.
uint32_t Font::symbolCharacter(int32_t* status, uint32_t code) const {
  if (m_mapper == nullptr || int32_t(code) < 0 || code > 255) return code;
  if (m_mapper->lookup(status, code) != 0) return code;
  for (uint32_t high : {0xF000u, 0xF100u, 0xF200u}) {
    if (m_mapper->lookup(status, code | high) != 0) return code | high;
  }
  return code;
}

uint32_t Font::glyphForVariation(int32_t* status, uint32_t code, uint32_t selector) const {
  if (m_variationMapper == nullptr) return 0;
  return m_variationMapper->glyphFor(status, m_mapper, code, selector);
}

uint32_t Font::horizontalAdvance(int32_t* status, uint32_t glyph) const {
  return m_horizontalMetrics != nullptr ? m_horizontalMetrics->advance(status, glyph) : 0;
}

int32_t Font::leftSideBearing(int32_t* status, uint32_t glyph) const {
  return m_horizontalMetrics != nullptr ? m_horizontalMetrics->sideBearing(status, glyph) : 0;
}

uint32_t Font::verticalAdvance(int32_t* status, uint32_t glyph) const {
  // Without vertical metrics each glyph advances by one em.
  return m_verticalMetrics != nullptr ? m_verticalMetrics->advance(status, glyph) : m_unitsPerEm;
}

int32_t Font::topSideBearing(int32_t* status, uint32_t glyph) const {
  return m_verticalMetrics != nullptr ? m_verticalMetrics->sideBearing(status, glyph) : 0;
}

// Looks for the origin in order of precision: the 'VORG' table, then the top of the glyph's box
// plus its top side bearing (700 + 100 gives 800), and last the ideographic top line for the whole
// font.
int32_t Font::verticalOrigin(int32_t* status, uint32_t glyph) const {
  if (m_tables[kTableVORG] != nullptr) return vorgOrigin(m_tables[kTableVORG], status, glyph);
  if (m_verticalMetrics == nullptr || m_glyphBoxes == nullptr) return m_horizontalBaselines[kIdeographicTop];
  // A nonzero indexToLocFormat means that 'loca' holds 32-bit offsets.
  GlyphBox box = GlyphBoxReader::glyphBox(status, m_glyphBoxes, m_indexToLocFormat != 0, glyph);
  return box.yMax + m_verticalMetrics->sideBearing(status, glyph);
}

int32_t Font::pixelAdvance(int32_t* status, uint32_t glyph, uint32_t ppem) const {
  // Device widths from 'hdmx' take precedence over scaling; -1 says that there is none for this
  // glyph and size.
  int32_t width = hdmxWidth(m_tables[kTableHdmx], glyph, ppem);
  if (width != -1) return width;
  uint32_t advance = horizontalAdvance(status, glyph);
  if (m_unitsPerEm == 0) return 0;
  // Scales and rounds to whole pixels: an advance of 1100 at 16 pixels per em with 2048 units per
  // em is 8.59, so 9.
  float pixels = static_cast<float>(ppem) * static_cast<float>(advance) / static_cast<float>(m_unitsPerEm);
  return static_cast<int32_t>(static_cast<double>(pixels) + 0.5);
}

void Font::kerning(int32_t* status, uint32_t left, uint32_t right, int32_t* value, int32_t* crossValue) const {
  *value = 0;
  // Both outputs are cleared first because a font without kerning writes nothing more. crossValue
  // may be null, value may not.
  if (crossValue != nullptr) *crossValue = 0;
  if (m_kerning != nullptr) m_kerning->kerning(status, left, right, value, crossValue);
}

int32_t Font::baseline(int32_t* status, uint32_t index, int32_t vertical) const {
  // The sets have six entries, indexed 0 to 5. The 0 returned for a bad index is also a valid
  // baseline, so only the status tells them apart.
  if (index > 5) {
    setError(status, kStatusBaselineIndex);
    return 0;
  }
  return vertical ? m_verticalBaselines[index] : m_horizontalBaselines[index];
}

// Returns the length of the name in 16-bit units whether or not it was copied, so a call with a
// null buffer gives the size to allocate. A buffer that is too small is left untouched, and no
// terminator is written.
uint32_t Font::nameString(int32_t* status, uint32_t nameId, uint16_t* buffer, uint32_t capacity) const {
  TableWindow* name = m_tables[kTableName];
  if (name == nullptr) return 0;
  TableSpan span;
  span.length = -1;
  span.offset = 0;
  name->lockSpan(status, &span);
  NameTableBytes table{span.pointer, size_t(span.length)};
  uint32_t result = 0, length = 0;
  const uint8_t* string = nullptr;
  if (span.pointer != nullptr) {
    // Windows names in US English (language 1033) are preferred, Unicode before symbol encoding,
    // with the Macintosh Roman English name as the last resort.
    string = findNameRecord(table, status, 3, 1, 1033, nameId, &length);
    if (string == nullptr) string = findNameRecord(table, status, 3, 0, 1033, nameId, &length);
    if (string != nullptr) {
      result = length / 2;
      if (capacity >= result && buffer != nullptr) {
        // The stored text is big-endian UTF-16, so each unit is put together from two bytes: 0x00,
        // 0x41 gives 0x0041.
        for (uint32_t i = 0; i < result; ++i) buffer[i] = uint16_t(string[2 * i] << 8 | string[2 * i + 1]);
      }
    } else if ((string = findNameRecord(table, status, 1, 0, 0, nameId, &length)) != nullptr) {
      result = length;
      if (capacity >= result && buffer != nullptr) macRomanToUnicode(string, length, buffer);
    }
  }
  // The string points into the locked span, so the span is released only after the copy.
  name->unlockSpan(&span);
  return result;
}

// Searches the script list of 'GSUB' or 'GPOS', whose offset is at byte 4 of the table. A record
// with a zero offset does not count, and a read error ends the search with 0.
int32_t Font::hasLayoutScript(int32_t* status, int32_t useGSUB, uint32_t scriptTag) const {
  TableWindow* table = m_tables[useGSUB ? kTableGSUB : kTableGPOS];
  if (table == nullptr) return 0;
  uint32_t scriptList = table->readU16(status, 4);
  uint32_t count = table->readU16(status, scriptList);
  for (uint32_t i = 0; i < count && *status == 0; ++i) {
    uint32_t record = scriptList + 2 + 6 * i;
    if (table->readU32(status, record) == scriptTag && table->readU16(status, record + 4) != 0) return 1;
  }
  return 0;
}

namespace {

bool startsWith(const char* text, const char* prefix) { return std::strncmp(text, prefix, std::strlen(prefix)) == 0; }

// Rule 1: "OTF<x>...;PS<y>...;Core 1.0.<2|3><digit>".
bool matchesOtfRule(const char* s) {
  // The prefix test comes first because it proves that s[3] can be read; a nonzero s[3] in turn
  // makes s + 4 a valid start for the next search. "OTF 1;PS 2;Core 1.0.35" passes, and text after
  // the last digit is ignored.
  if (!startsWith(s, "OTF") || s[3] == ';' || s[3] == '\0') return false;
  const char* semicolon = std::strchr(s + 4, ';');
  if (semicolon == nullptr || !startsWith(semicolon + 1, "PS")) return false;
  const char* afterPs = semicolon + 3;
  if (*afterPs == ';' || *afterPs == '\0') return false;
  semicolon = std::strchr(afterPs + 1, ';');
  if (semicolon == nullptr || !startsWith(semicolon + 1, "Core 1.0.")) return false;
  const char* version = semicolon + 1 + std::strlen("Core 1.0.");
  return (version[0] == '3' || version[0] == '2') && version[1] >= '0' && version[1] <= '9';
}

// Rule 2: "Core" ... ";trovink.lib".
bool matchesCoreRule(const char* s) {
  const char* core = std::strstr(s, "Core");
  if (core == nullptr) return false;
  // Only the first semicolon after the first "Core" is looked at; a match behind a later one does
  // not count.
  const char* semicolon = std::strchr(core, ';');
  return semicolon != nullptr && startsWith(semicolon + 1, "trovink.lib");
}

}  // namespace

// Tests the version string (name 5, Macintosh Roman) against the two rules above and remembers the
// answer, so the text is examined once. A local status keeps a failed lookup from reaching the
// caller.
int32_t Font::toolQuirk() const {
  if (m_toolQuirk != -1) return m_toolQuirk;
  TableWindow* name = m_tables[kTableName];
  if (name == nullptr) return 0;
  int32_t status = 0;
  TableSpan span;
  span.length = -1;
  name->lockSpan(&status, &span);
  uint32_t length = 0;
  const uint8_t* string =
      span.pointer != nullptr ? findNameRecord({span.pointer, size_t(span.length)}, &status, 1, 0, 0, 5, &length) : nullptr;
  int32_t quirk = 0;
  if (string != nullptr && length >= 16) {
    // The stored name has no terminator, which the string functions of the rules need, so they
    // work on a copy with one extra byte. If the copy cannot be allocated the answer is 0, and
    // that is remembered too.
    auto* text = static_cast<char*>(m_memory->alloc(m_memory, length + 1));
    if (text != nullptr) {
      std::memcpy(text, string, length);
      text[length] = '\0';
      quirk = matchesOtfRule(text) || matchesCoreRule(text) ? 1 : 0;
      m_memory->free(m_memory, text);
    }
  }
  name->unlockSpan(&span);
  m_toolQuirk = quirk;
  return quirk;
}

}  // namespace mtext::cts
