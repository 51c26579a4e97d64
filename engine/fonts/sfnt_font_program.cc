/*
 * Turns the bytes of an sfnt font into a checked table directory, global metrics, glyph names and
 * a map from character codes to glyphs. The constructor reads the directory first, because later
 * steps find their tables through findTable, and then 'head', 'maxp' and the metrics, each using
 * values the step before it stored. Damage to a required table raises, while missing outlines or
 * horizontal metrics just set m_noOutlines and leave the program built. Names and code maps are
 * not cached: each call opens its own stream over the source and places its arrays on the
 * context's transient heap.
 */
#include "fonts/sfnt_font_program.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>

#include "fonts/font_stream.h"
#include "fonts/font_tables.h"
#include "runtime/app_context.h"
#include "runtime/error_record.h"
#include "runtime/transient_heap.h"

namespace quorrin::fonts {
namespace {

// Packs the characters with the first in the top byte, the order in which readU32 yields a tag, so
// the two compare directly: tag("OTTO") is 0x4F54544F.
constexpr uint32_t tag(const char (&t)[5]) {
  return uint32_t(uint8_t(t[0])) << 24 | uint32_t(uint8_t(t[1])) << 16 |
         uint32_t(uint8_t(t[2])) << 8 | uint32_t(uint8_t(t[3]));
}

// The number stored 12 bytes into 'head'. When it does not match, the 'head' fields keep their
// defaults and the font draws no glyphs.
constexpr uint32_t kHeadMagic = 0x5F0F3CF5;

}  // namespace

SfntFontProgram::SfntFontProgram(AppContext& context, BlockSource& source)
    : FontProgram(context, source) {
  TransientHeapMark mark(context.transientHeap());
  FontStream stream(source);
  uint32_t version = stream.readU32();
  if (version != 0x00010000 && version != tag("OTTO") && version != tag("true") &&
      version != tag("typ1")) {
    raiseMalformedData();
  }
  uint32_t count = stream.readU16();
  // Skips three 16-bit binary-search hints of the directory; findTable scans in order and does not
  // need them.
  stream.skip(6);
  m_tables.allocate(context, count);
  for (uint32_t i = 0; i < count; ++i) {
    SfntTable& t = m_tables[i];
    t.tag = stream.readU32();
    t.checkSum = stream.readU32();
    t.offset = stream.readU32();
    t.length = stream.readU32();
    // A table cannot run past the end of the font data: a directory entry
    // that claims more (damaged or hostile) is cut at the end, so that no
    // table read allocates for bytes that are not there.
    const int64_t available = std::max<int64_t>(stream.length() - int64_t{t.offset}, 0);
    // With 1000 bytes of data, an entry at offset 900 claiming 200 bytes is cut to 100, and one at
    // offset 1200 becomes empty. The 64-bit subtraction keeps an offset past the end from wrapping
    // to a huge length.
    t.length = static_cast<uint32_t>(std::min<int64_t>(t.length, available));
    // These members point into m_tables, so the array must not be reallocated after this loop.
    if (t.tag == tag("glyf")) m_glyf = &t;
    if (t.tag == tag("loca")) m_loca = &t;
    // The metrics are the first table of their tag, as findTable answers.
    if (t.tag == tag("hmtx") && m_hmtx == nullptr) m_hmtx = &t;
    if (t.tag == tag("vmtx") && m_vmtx == nullptr) m_vmtx = &t;
  }
  const SfntTable* head = findTable(tag("head"));
  if (head == nullptr) raiseMalformedData();
  stream.seek(int64_t{head->offset} + 12);
  if (stream.readU32() == kHeadMagic) {
    m_headMagic = true;
    m_headFlags = stream.readU16();
    m_unitsPerEm = stream.readU16();
    if (m_unitsPerEm == 0) raiseMalformedData();
    // Skips the two 8-byte dates, created and modified.
    stream.skip(16);
    m_xMin = stream.readS16();
    m_yMin = stream.readS16();
    m_xMax = stream.readS16();
    m_yMax = stream.readS16();
    stream.skip(6);
    // Any nonzero value selects the long 'loca' format. The mask makes a negative number a large
    // positive one first, so -1 becomes 0xffff and then 1.
    m_indexToLocFormat = std::min<uint32_t>(static_cast<uint32_t>(stream.readS16()) & 0xffff, 1);
  }
  const SfntTable* maxp = findTable(tag("maxp"));
  if (maxp == nullptr) raiseMalformedData();
  stream.seek(maxp->offset);
  // Version 1.0 is the one that carries the TrueType limits read below. A font with the short 0.5
  // table, as CFF fonts have, is refused here even though the directory check accepts 'OTTO'.
  if (stream.readU32() != 0x00010000) raiseMalformedData();
  m_numGlyphs = stream.readU16();
  if (m_numGlyphs == 0) raiseMalformedData();
  // The list follows the field order of 'maxp', since the loop fills it with consecutive reads.
  // Reordering it would silently assign limits to the wrong members.
  uint32_t* limits[] = {&m_limits.maxPoints, &m_limits.maxContours,
                        &m_limits.maxCompositePoints, &m_limits.maxCompositeContours,
                        &m_limits.maxZones, &m_limits.maxTwilightPoints, &m_limits.maxStorage,
                        &m_limits.maxFunctionDefs, &m_limits.maxInstructionDefs,
                        &m_limits.maxStackElements, &m_limits.maxSizeOfInstructions,
                        &m_limits.maxComponentElements, &m_limits.maxComponentDepth};
  for (uint32_t* limit : limits) *limit = stream.readU16();
  m_limits.maxComponentElements = std::max<uint32_t>(m_limits.maxComponentElements, 3);
  if (m_limits.maxComponentDepth == 0) m_limits.maxComponentDepth = 1;
  m_noOutlines = !(m_headMagic && m_glyf != nullptr && m_loca != nullptr);
  // Has to follow the 'head' reads, because the font box is built from m_unitsPerEm and the glyph
  // bounds. A failure here does not raise; the font keeps its directory and glyph count but has no
  // outlines.
  if (!readMetricsOrFail(stream)) m_noOutlines = true;
  // Without a valid 'head' the font has no units per em: the font matrix and
  // box then use 1000 instead of dividing by zero, and no glyph is drawn.
  float units = m_unitsPerEm != 0 ? static_cast<float>(m_unitsPerEm) : 1000.0f;
  m_fontMatrix = imaging::Matrix{1 / units, 0, 0, 1 / units, 0, 0};
  if (m_unitsPerEm == 0) m_noOutlines = true;
}

// Answers false when 'hhea' is missing or announces no horizontal metrics, in which case m_fontBox
// stays all zero. Reads past the data are left to the stream.
bool SfntFontProgram::readMetricsOrFail(FontStream& stream) {
  const SfntTable* hhea = findTable(tag("hhea"));
  if (hhea == nullptr) return false;
  // The metric count is the last field of 'hhea', at offset 34. It is tested before the ascender
  // and descender at offset 4, hence the seek backwards.
  stream.seek(int64_t{hhea->offset} + 34);
  m_numberOfHMetrics = stream.readU16();
  if (m_numberOfHMetrics == 0) return false;
  stream.seek(int64_t{hhea->offset} + 4);
  int32_t hheaAscender = stream.readS16();
  int32_t hheaDescender = stream.readS16();
  if (const SfntTable* os2 = findTable(tag("OS/2"))) {
    // Offset 68 holds the typographic ascender and descender, which take precedence over those of
    // 'hhea'. The 'hhea' descender is still kept, so that the font box covers the deeper of the
    // two.
    stream.seek(int64_t{os2->offset} + 68);
    m_ascender = stream.readS16();
    m_descender = stream.readS16();
    m_secondDescender = hheaDescender;
  } else {
    m_ascender = hheaAscender;
    m_descender = m_secondDescender = hheaDescender;
  }
  const SfntTable* vhea = findTable(tag("vhea"));
  // Vertical metrics need both tables: 'vhea' gives the number of long entries and 'vmtx' the
  // entries themselves.
  if (vhea != nullptr && findTable(tag("vmtx")) != nullptr) {
    m_verticalMetrics = true;
    stream.seek(int64_t{vhea->offset} + 34);
    m_numOfLongVerMetrics = stream.readU16();
  }
  float units = m_unitsPerEm != 0 ? static_cast<float>(m_unitsPerEm) : 1000.0f;
  float margin = 0.1f * units;
  // Taking absolute values makes the result independent of the sign a font gives its descender.
  // With 1000 units per em, descenders -200 and -250 and a yMin of -210, lowest is -250 and the
  // box bottom, after the margin of 100, is -0.35.
  float lowest = static_cast<float>(
      std::min(-std::max(std::abs(m_descender), std::abs(m_secondDescender)), m_yMin));
  m_fontBox = FloatRect{(static_cast<float>(m_xMin) - margin) / units, (lowest - margin) / units,
                        (static_cast<float>(m_xMax) + margin) / units,
                        (static_cast<float>(std::max(m_ascender, m_yMax)) + margin) / units};
  return true;
}

// Answers the first entry with the tag, or null. The pointer refers into m_tables and is owned by
// the program.
const SfntTable* SfntFontProgram::findTable(uint32_t wanted) const {
  for (size_t i = 0; i < m_tables.size(); ++i) {
    if (m_tables[i].tag == wanted) return &m_tables[i];
  }
  return nullptr;
}

bool SfntFontProgram::hasBuiltinCodeMap() const { return findTable(tag("cmap")) != nullptr; }

// The result grows once setUpInterpreter has allocated the hinting arrays, so a size taken earlier
// goes out of date.
size_t SfntFontProgram::getMemoryFootprint() const {
  return source().footprint() + 964 + m_tables.bytes() + m_stack.bytes() + m_storage.bytes() +
         m_cvt.bytes() + m_twilightCoordinates.bytes() + m_functions.bytes() + m_idefs.bytes() +
         m_fpgm.bytes() + m_prep.bytes() + m_twilightFlags.bytes() + m_twilightContours.bytes();
}

// Answers one name per glyph from 'post', or null when the table is missing or its version is
// neither 1.0 nor 2.0. Version 1.0 returns the shared static list; version 2.0 builds its array
// and strings on the transient heap, so they last no longer than that allocation.
const char* const* SfntFontProgram::getGlyphNames() {
  const SfntTable* post = findTable(tag("post"));
  if (post == nullptr) return nullptr;
  FontStream stream(source());
  stream.seek(post->offset);
  uint32_t version = stream.readU32();
  const uint32_t n = getGlyphCount();
  if (version == 0x00010000) {
    // Version 1.0 means the glyphs are in the standard Macintosh order of 258 names, so a larger
    // glyph count would let callers index past the list.
    if (n > 258) raiseMalformedData();
    return kMacGlyphNames;
  }
  if (version != 0x00020000) return nullptr;
  TransientHeap& heap = context().transientHeap();
  stream.seek(int64_t{post->offset} + 32);
  if (stream.readU16() != n) raiseMalformedData();
  auto* indices = static_cast<uint16_t*>(heap.alloc(n * sizeof(uint16_t)));
  uint32_t custom = 0;
  for (uint32_t g = 0; g < n; ++g) {
    uint32_t index = stream.readU16();
    // Indices above 32767 are reserved and are treated as '.notdef'.
    if (index > 32767) index = 0;
    indices[g] = static_cast<uint16_t>(index);
    if (index > 257) ++custom;
  }
  int64_t end = int64_t{post->offset} + post->length;
  // Checked before the subtraction below, which would otherwise turn a negative size into a huge
  // unsigned one.
  if (stream.position() > end) raiseMalformedData();
  auto size = static_cast<size_t>(end - stream.position());
  auto* data = stream.copyRange(heap, stream.position(), size);
  auto* strings = static_cast<const char**>(heap.alloc((custom + 1) * sizeof(char*)));
  // Pascal strings become C strings: each length byte is overwritten by the
  // terminator of the string before it.
  auto* text = static_cast<char*>(heap.alloc(size + 1));
  std::memcpy(text, data, size);
  text[size] = 0;
  // For the bytes 3 f o o 2 h i, the strings start at 1 and 5, and `at` goes 0, 4, 7.
  size_t at = 0;
  for (uint32_t k = 0; k < custom; ++k) {
    if (at >= size) raiseMalformedData();
    size_t length = static_cast<uint8_t>(text[at]);
    if (at + 1 + length > size) raiseMalformedData();
    text[at] = 0;
    strings[k] = text + at + 1;
    at += 1 + length;
  }
  // Ends the last string when bytes follow it. When the strings fill the data exactly, the
  // terminator at text[size] does this.
  if (at < size) text[at] = 0;
  auto** names = static_cast<const char**>(heap.alloc(n * sizeof(char*)));
  for (uint32_t g = 0; g < n; ++g) {
    uint32_t index = indices[g];
    if (index == 0) {
      names[g] = ".notdef";
    } else if (index <= 257) {
      names[g] = kMacGlyphNames[index];
    } else {
      // Custom names are numbered after the 258 standard ones, so index 258 is strings[0]. An
      // index past the strings that were parsed falls back to '.notdef'.
      names[g] = index - 258 < custom ? strings[index - 258] : ".notdef";
    }
  }
  return names;
}

// Chooses a 'cmap' subtable by platform preference (3 Windows, 1 Macintosh, 0 none) and the
// symbolic flag, then expands it into 256 glyph ids on the transient heap. Codes without a glyph
// hold 0.
const uint16_t* SfntFontProgram::getCodeToGlyphTable(int32_t preferred, bool symbolic,
                                                     const char* const** namesOut) {
  const SfntTable* cmap = findTable(tag("cmap"));
  if (cmap == nullptr) raiseMalformedData();
  FontStream stream(source());
  stream.seek(cmap->offset);
  if (stream.readU16() != 0) raiseMalformedData();
  uint32_t count = stream.readU16();
  // Subtable positions counted from the start of the font data; -1 means the font has no such
  // subtable.
  int64_t win31 = -1, win30 = -1, mac10 = -1, uni00 = -1;
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t platform = stream.readU16();
    uint32_t encoding = stream.readU16();
    int64_t at = int64_t{cmap->offset} + stream.readU32();
    if (platform == 3 && encoding == 1) win31 = at;
    if (platform == 3 && encoding == 0) win30 = at;
    if (platform == 1 && encoding == 0) mac10 = at;
    // Every Unicode table, (0, x) or (3, 10), serves a font that has no
    // other: codes reach it through their characters.
    if (uni00 < 0 && (platform == 0 || (platform == 3 && encoding == 10))) uni00 = at;
  }
  int64_t chosen = -1;
  bool names = true;
  // Prefers the Macintosh subtable, then (3, 1), then another Unicode one, and raises when none
  // exists.
  auto fallback = [&]() {
    if (win31 >= 0 && mac10 < 0) return win31;
    if (mac10 < 0) {
      if (uni00 < 0) raiseMalformedData();
      return uni00;
    }
    return mac10;
  };
  if (preferred == 3 && win31 >= 0) {
    chosen = win31;
    names = false;
  } else if (symbolic) {
    if (win30 >= 0) {
      chosen = win30;
      names = false;
    } else {
      chosen = fallback();
    }
  } else {
    chosen = win30 >= 0 && mac10 < 0 ? win30 : fallback();
  }
  if (names) {
    bool macKind = chosen == mac10 || chosen == uni00;
    bool winKind = chosen == win30 || chosen == win31;
    // Names are wanted when the caller stated a preference that the chosen subtable does not meet.
    // With a preference of 3 and just a (1, 0) subtable, the glyphs are also reported by their Mac
    // Roman names.
    names = preferred != 0 && !(preferred == 1 && macKind) && !(preferred == 3 && winKind);
  }
  TransientHeap& heap = context().transientHeap();
  auto* table = static_cast<uint16_t*>(heap.alloc(256 * sizeof(uint16_t)));
  std::memset(table, 0, 256 * sizeof(uint16_t));
  const uint32_t glyphs = getGlyphCount();
  const char** glyphNames = nullptr;
  // Allocates the name array on first use, so it stays null when names are not wanted. Glyphs that
  // no code reaches keep a null name, and when several codes share a glyph the last one names it.
  auto nameGlyph = [&](uint32_t code, uint32_t glyph) {
    if (!names || namesOut == nullptr) return;
    if (glyphNames == nullptr) {
      glyphNames = static_cast<const char**>(heap.alloc(glyphs * sizeof(char*)));
      std::fill(glyphNames, glyphNames + glyphs, nullptr);
    }
    glyphNames[glyph] = kMacRomanNames[code];
  };
  stream.seek(chosen);
  uint32_t format = stream.readU16();
  if (format == 0) {
    stream.skip(4);
    for (uint32_t code = 0; code < 256; ++code) {
      uint32_t glyph = stream.readU8();
      // Also guards nameGlyph, whose array has exactly `glyphs` entries.
      if (glyph >= glyphs) raiseMalformedData();
      table[code] = static_cast<uint16_t>(glyph);
      nameGlyph(code, glyph);
    }
  } else if (format == 6) {
    stream.skip(4);
    uint32_t first = stream.readU16();
    uint32_t entries = stream.readU16();
    // Codes from 256 up have no place in the table: a subtable starting at 250 with 20 entries
    // fills 250 to 255.
    for (uint32_t code = first; code < std::min<uint32_t>(first + entries, 256); ++code) {
      uint32_t glyph = stream.readU16();
      if (glyph >= glyphs) raiseMalformedData();
      table[code] = static_cast<uint16_t>(glyph);
      nameGlyph(code, glyph);
    }
  } else if (format == 4 || format == 12) {
    std::function<bool(uint32_t, uint16_t&)> lookup;
    if (format == 12) {
      stream.skip(10);  // reserved, length and language
      const uint32_t count = stream.readU32();
      // Every group takes 12 bytes of the program.
      if (int64_t{count} * 12 > stream.length() - stream.position()) raiseMalformedData();
      auto* groups = static_cast<uint32_t*>(heap.alloc(size_t{count} * 3 * sizeof(uint32_t) + 1));
      for (uint32_t i = 0; i < 3 * count; ++i) groups[i] = stream.readU32();
      // Groups are triples of first character, last character and first glyph. With the group
      // 0x41, 0x5A, 36, character 0x43 gives 38. A glyph outside the font becomes 0 but still
      // counts as found.
      lookup = [groups, count, glyphs](uint32_t character, uint16_t& glyph) {
        for (uint32_t i = 0; i < count; ++i) {
          const uint32_t* group = groups + 3 * i;
          if (group[0] > character || character > group[1]) continue;
          const uint32_t value = group[2] + (character - group[0]);
          glyph = static_cast<uint16_t>(value < glyphs ? value : 0);
          return true;
        }
        return false;
      };
    }
    if (format == 4) {
      stream.skip(4);  // length and language
      uint32_t segments = stream.readU16() / 2;
      stream.skip(6);
      // One block holds four arrays of `segments` entries each; the extra byte keeps the request
      // nonzero when there are no segments.
      auto* seg = static_cast<uint32_t*>(heap.alloc(size_t{segments} * 4 * sizeof(uint32_t) + 1));
      uint32_t* endCode = seg;
      uint32_t* startCode = seg + segments;
      uint32_t* idDelta = seg + 2 * segments;
      uint32_t* idRangeOffset = seg + 3 * segments;
      for (uint32_t i = 0; i < segments; ++i) endCode[i] = stream.readU16();
      stream.skip(2);
      for (uint32_t i = 0; i < segments; ++i) startCode[i] = stream.readU16();
      for (uint32_t i = 0; i < segments; ++i) idDelta[i] = stream.readU16();
      // A range offset is measured from its own slot in the file, so the position of this array is
      // kept for the lookup.
      const int64_t rangeOffsets = stream.position();
      for (uint32_t i = 0; i < segments; ++i) idRangeOffset[i] = stream.readU16();
      // The lookup seeks in the shared stream, so it must run after the arrays are read and while
      // the stream is alive.
      lookup = [=, &stream](uint32_t character, uint16_t& glyph) {
        for (uint32_t i = 0; i < segments; ++i) {
          if (startCode[i] > character || character > endCode[i]) continue;
          if (idRangeOffset[i] == 0) {
            // Deltas are added modulo 65536, which lets the unsigned read stand for negative ones:
            // a delta of -29 is read as 65507, and character 65 gives 65572, masked to 36.
            glyph = static_cast<uint16_t>((character + idDelta[i]) & 0xffff);
            return true;
          }
          if (endCode[i] + 1 < startCode[i]) raiseMalformedData();
          if (character == 0xFFFF) {
            glyph = 0;
            return true;
          }
          // For segment 2 with a range offset of 8 and a character 2 past the segment's start, the
          // glyph is read at rangeOffsets + 4 + 8 + 4.
          stream.seek(rangeOffsets + 2 * int64_t{i} + idRangeOffset[i] +
                      2 * int64_t{character - startCode[i]});
          uint32_t value = stream.readU16();
          // A stored 0 means no glyph, so the delta must not be added to it.
          if (value != 0) value = (value + idDelta[i]) & 0xffff;
          glyph = static_cast<uint16_t>(value < glyphs ? value : 0);
          return true;
        }
        return false;
      };
    }
    for (uint32_t code = 0; code < 256; ++code) {
      uint16_t glyph = 0;
      // Symbolic fonts usually place their characters at 0xF000 plus the code, so code 0x41 is
      // tried as 0xF041 first and by its ordinary character when that is not found.
      uint32_t character = symbolic ? 0xF000 + code : kWinAnsiToUnicode[code];
      if (!lookup(character, glyph) && symbolic) lookup(kWinAnsiToUnicode[code], glyph);
      table[code] = glyph;
    }
    return table;
  } else {
    raiseMalformedData();
  }
  // Written just when names were collected; otherwise the caller's variable keeps its value.
  if (namesOut != nullptr && glyphNames != nullptr) *namesOut = glyphNames;
  return table;
}

}  // namespace quorrin::fonts
