#pragma once

#include <cstdint>

#include "fontscaler/font_stream.h"
#include "fontscaler/status.h"
#include "fontscaler/table_window.h"

namespace mtext::cts {

class CharacterMap;
class CharacterMapper;
class VariationMapper;
class MetricReader;
class KernReader;
class GlyphBoxReader;
class TextRun;
struct LookupFilter;

// The windows a font keeps open, in this order.
enum FontTable : int32_t {
  kTableCmap, kTableHmtx, kTableVmtx, kTableGSUB, kTableGPOS, kTableGDEF, kTableVORG, kTableKern, kTableName,
  kTableCFF, kTableLoca, kTableGlyf, kTableHdmx, kTableCvt, kTablePrep, kTableFpgm, kTableMaxp, kFontTableCount
};

// Indexes of a baseline set.
enum BaselineIndex : int32_t {
  kIdeographicTop, kIdeographicCentre, kIdeographicBottom, kRoman, kAscenderLine, kDescenderLine, kBaselineCount
};

// What the layout services of the text area derive from a font's layout
// tables and keep for later requests (plans, glyph sets). The font owns it
// from setLayoutCache until close; each styled copy keeps its own.
class LayoutCache {
 public:
  virtual ~LayoutCache() = default;
};

struct StyleRequest {
  uint32_t reserved0 = 0;
  uint32_t reserved1 = 0;
  uint32_t bold = 0;
  uint32_t italic = 0;
};

// One opened face of a font stream: tables located, global metrics read and
// normalised once, character map chosen, per-glyph readers ready. Immutable
// after opening except for the client data and the tool quirk cache; used by
// one thread at a time. All values are in font units, y upward.
class Font {
 public:
  using ClientDataRelease = void (*)(void* data);

  // None on failure (everything opened so far is released): 0x01B70603
  // without a stream, 0x01970601 out of memory, 0x00FD0607 without `head`,
  // 0x00310503 without `cmap`, 0x00C50607 without a usable subtable, or any
  // table reader's code.
  static Font* open(ClientMemory* memory, int32_t* status, const FontStream* stream, uint32_t face);
  static Font* openStyled(ClientMemory* memory, int32_t* status, const FontStream* stream, uint32_t face,
                          const StyleRequest* style);
  // A copy sharing every reader and window with `font`, which must stay open
  // while copies exist (0x01D80601 out of memory).
  static Font* cloneStyled(int32_t* status, const Font* font, bool bold, bool italic);
  // Nothing for none.
  static void close(Font* font);

  void setClientData(void* data, ClientDataRelease release);
  void* clientData() const { return m_clientData; }

  int32_t isOpen() const { return m_openMarker; }
  // 1 for CFF outlines, 0 for TrueType outlines.
  int32_t outlineKind() const { return m_tables[kTableCFF] != nullptr ? 1 : 0; }
  static uint32_t unitsPerEm(const Font* font) { return font == nullptr ? 0 : font->m_unitsPerEm; }
  void boundingBox(int32_t* xMin, int32_t* yMin, int32_t* xMax, int32_t* yMax) const;
  void verticalMetrics(int32_t* ascender, int32_t* descender, int32_t* lineGap) const;
  int32_t hheaDescender() const { return m_hheaDescender; }
  void underlineMetrics(int32_t* position, int32_t* thickness) const;
  int32_t xHeight() const { return m_xHeight; }
  int32_t weightClass() const { return m_weightClass; }
  int32_t indexToLocFormat() const { return m_indexToLocFormat; }
  int32_t forcesIntegerPpem() const { return (m_headFlags >> 3) & 1; }
  int32_t syntheticBold() const { return m_syntheticBold; }
  int32_t syntheticItalic() const { return m_syntheticItalic; }
  int32_t emboldenX() const;
  int32_t emboldenY() const;
  int32_t isSymbolFont() const { return m_symbolFont; }
  bool hasGSUB() const { return m_tables[kTableGSUB] != nullptr; }
  bool hasGPOS() const { return m_tables[kTableGPOS] != nullptr; }
  bool hasKern() const { return m_tables[kTableKern] != nullptr; }
  bool hasVerticalMetrics() const { return m_tables[kTableVmtx] != nullptr; }
  // The window of a table the font keeps (none where absent).
  TableWindow* tableWindow(FontTable table) const { return m_tables[table]; }
  GlyphBoxReader* glyphBoxReader() const { return m_glyphBoxes; }

  uint32_t glyphForChar(int32_t* status, uint32_t code) const;
  uint32_t symbolCharacter(int32_t* status, uint32_t code) const;
  uint32_t glyphForVariation(int32_t* status, uint32_t code, uint32_t selector) const;
  uint32_t horizontalAdvance(int32_t* status, uint32_t glyph) const;
  int32_t leftSideBearing(int32_t* status, uint32_t glyph) const;
  uint32_t verticalAdvance(int32_t* status, uint32_t glyph) const;
  int32_t topSideBearing(int32_t* status, uint32_t glyph) const;
  int32_t verticalOrigin(int32_t* status, uint32_t glyph) const;
  int32_t pixelAdvance(int32_t* status, uint32_t glyph, uint32_t ppem) const;
  void kerning(int32_t* status, uint32_t left, uint32_t right, int32_t* value, int32_t* crossValue) const;
  // Baseline `index` of the horizontal (vertical = 0) or vertical set; an
  // index above 5 records 0x05230603 and gives 0.
  int32_t baseline(int32_t* status, uint32_t index, int32_t vertical) const;
  // The UTF-16 length of name `nameId`; copies it when `capacity` suffices.
  uint32_t nameString(int32_t* status, uint32_t nameId, uint16_t* buffer, uint32_t capacity) const;
  // Whether the GSUB (useGSUB) or GPOS ScriptList lists the script.
  int32_t hasLayoutScript(int32_t* status, int32_t useGSUB, uint32_t scriptTag) const;
  // OpenType layout. These four stand on the layout services of the text
  // shaping area, which depends on this one: they are defined there, beside
  // those services (text/font_layout_operations.cc), and a caller links the
  // text area to use them.
  // Whether the GSUB or GPOS table (`tableTag`) has lookups for at least one
  // of the features under the script and language: 0x03550603 for another
  // tag or an empty list; 0 without the table.
  int32_t hasLayoutFeatures(int32_t* status, uint32_t tableTag, uint32_t scriptTag, uint32_t languageTag,
                            const uint32_t* featureTags, int32_t count) const;
  // Applies the GSUB lookups of the features (`tableTag` "GSUB"; any other
  // tag means GPOS) to the run's items [start, end), asking the filter before
  // every change; returns the new end. Errors go to the run's error word.
  int32_t applyLayout(uint32_t tableTag, uint32_t scriptTag, uint32_t languageTag, const uint32_t* featureTags,
                      int32_t count, TextRun* run, int32_t lowerBound, int32_t lookaheadLimit, int32_t start,
                      int32_t end, LookupFilter* filter) const;
  // The GDEF caret positions of a ligature glyph (font units): their count,
  // copied out when `capacity` holds them; 0 without GDEF.
  int32_t ligatureCarets(int32_t* status, uint32_t glyph, int32_t* out, int32_t capacity) const;
  // The GPOS "size" feature: 1 with design size, subfamily identifier and
  // name, and the range (tenths of a point), else 0 (outputs untouched).
  int32_t opticalSize(int32_t* status, int32_t* designSize, int32_t* subfamily, int32_t* subfamilyName,
                      int32_t* rangeStart, int32_t* rangeEnd) const;
  // 1 when the Macintosh version string names an early build of the font
  // tool whose chained contexts list backtrack glyphs in reverse; cached.
  int32_t toolQuirk() const;
  // The layout services' cache of this font (none until set); setting one
  // releases the previous one.
  LayoutCache* layoutCache() const { return m_layoutCache; }
  void setLayoutCache(LayoutCache* cache) const;

  // Looks up a BASE coordinate of the "DFLT"-style search.
  static bool baseLookup(int32_t* status, TableWindow* base, uint32_t script, uint32_t baselineTag, int32_t axis,
                         int32_t* coordinate);

 private:
  static Font* openWith(ClientMemory* memory, int32_t* status, const FontStream* stream, uint32_t face,
                        const StyleRequest* style);
  void readGlobalMetrics(int32_t* status, TableWindow* hhea, const StyleRequest* style);
  void openCharacterMap(int32_t* status);
  void computeBaselines(int32_t* status);
  void releaseAll();
  TableWindow* openTable(int32_t* status, uint32_t tag) const;
  int32_t emDefault(float k) const;

  ClientMemory* m_memory = nullptr;
  const FontStream* m_stream = nullptr;
  uint32_t m_face = 0;
  int32_t m_syntheticBold = 0;
  int32_t m_syntheticItalic = 0;
  int32_t m_shared = 0;
  void* m_clientData = nullptr;
  ClientDataRelease m_clientDataRelease = nullptr;
  CharacterMap* m_characterMap = nullptr;
  CharacterMapper* m_mapper = nullptr;
  VariationMapper* m_variationMapper = nullptr;
  uint16_t m_asciiGlyphs[96] = {};
  int32_t m_symbolFont = 0;
  MetricReader* m_horizontalMetrics = nullptr;
  MetricReader* m_verticalMetrics = nullptr;
  KernReader* m_kerning = nullptr;
  GlyphBoxReader* m_glyphBoxes = nullptr;
  TableWindow* m_tables[kFontTableCount] = {};
  uint32_t m_headFlags = 0;
  uint32_t m_unitsPerEm = 0;
  int32_t m_bbox[4] = {};
  uint32_t m_macStyle = 0;
  int32_t m_indexToLocFormat = 0;
  int32_t m_ascender = 0, m_descender = 0, m_lineGap = 0;
  int32_t m_subscript[4] = {};
  int32_t m_superscript[4] = {};
  int32_t m_underline[2] = {};
  int32_t m_strikeout[2] = {};
  int32_t m_xHeight = 0;
  int32_t m_highContrast = 0;
  int32_t m_hheaDescender = 0;
  int32_t m_weightClass = -1;
  mutable int32_t m_toolQuirk = -1;
  mutable LayoutCache* m_layoutCache = nullptr;
  int32_t m_openMarker = 0;
  int32_t m_horizontalBaselines[kBaselineCount] = {};
  int32_t m_verticalBaselines[kBaselineCount] = {};
};

}  // namespace mtext::cts
