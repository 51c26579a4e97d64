#pragma once

// The font objects of PDF text: what the content code asks, for every
// character code of a shown string, which glyph to draw, how far to advance
// and where the glyph's outline comes from.
//
// Contract for the text painter and the text layout:
// - Fonts come only from FontCache (font_cache.h): `get` for a font
//   dictionary, `getResource` for a Tf name of a content's resources. The
//   result is counted; a graphics state keeps it as its font.
// - A font whose `usable()` is false must not be drawn: report it and skip
//   its text (its advances are still not known). A usable font always has a
//   decoder.
// - `decoder().decodeNext` consumes one character code of a string and
//   fills a GlyphInfo: the glyph selector, the advances in text-space units
//   for a font size of 1 (glyph units / 1000 for program fonts; Widths x
//   FontMatrix[0] for Type 3), and whether the code was the single byte 32
//   (word spacing applies). `isVertical` gives the writing direction.
// - Outlines of simple and Type 0 fonts: `program()` draws the selector:
//   its renderer for a matrix from text space at size 1 to device space
//   (FontProgram::renderer, which applies the program's font matrix), or
//   FontProgram::getGlyphOutline under getFontMatrix() x that matrix. A
//   substitute's glyph is first scaled by GlyphInfo::scaleX and moved by
//   shiftX. Type 3 fonts have no program: Type3Font gives the glyph
//   procedure of a selector, its FontMatrix and its Resources.
// - `textExtent` bounds a glyph run across the writing direction; `fontBox`
//   is the font's box in text space at size 1.
// Loading raises runtime errors: code 2 for a malformed or mistyped
// required entry (the font is not created), code 5 for an unsupported
// Subtype. Fonts whose program is missing or broken are created with a
// substitute, or unusable.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "base/matrix.h"
#include "base/rect.h"
#include "pdf/fonts/cid_widths.h"
#include "pdf/fonts/embedded_cmap.h"
#include "fonts/font_program.h"
#include "fonts/font_program_loader.h"
#include "pdf/fonts/simple_glyph_table.h"
#include "runtime/block.h"
#include "pdf/store/object.h"
#include "pdf/store/object_reads.h"
#include "runtime/counted.h"

namespace quorrin {
struct CacheEntry;
}

namespace quorrin::pdf::text {

class FontCache;

// What one character code of a shown string gives.
struct GlyphInfo {
  uint32_t glyph = 0;  // selector for the font's program, or Type 3 glyph number
  float advance = 0;   // horizontal advance, text space
  // CID fonts: the vertical advance (w1y, negative downwards) and the vector
  // from the horizontal to the vertical origin.
  float verticalAdvance = 0;
  float originX = 0;
  float originY = 0;
  bool space = false;  // the code was the single byte 32
  // A substitute's glyph fitted to the font's width: drawn scaled by scaleX
  // horizontally about its origin, then moved by shiftX (text space).
  float scaleX = 1;
  float shiftX = 0;
};

// Turns the codes of shown strings into glyphs; one per font, owned by it.
class GlyphDecoder {
 public:
  virtual ~GlyphDecoder() = default;
  // Consumes one code at `cursor` (before `end`, which it never passes) and
  // fills `info`. Raises runtime code 2 when a CMap maps the code to
  // anything but one CID.
  virtual void decodeNext(const uint8_t*& cursor, const uint8_t* end, GlyphInfo& info) const = 0;
  [[nodiscard]] virtual bool isVertical() const = 0;
  // Bytes charged to the font cache for the decoder.
  [[nodiscard]] virtual size_t memoryCost() const = 0;
};

// Simple and Type 3 fonts: one byte per code, through the 256 glyphs and
// advances of the table.
class SimpleGlyphDecoder final : public GlyphDecoder {
 public:
  void decodeNext(const uint8_t*& cursor, const uint8_t* end, GlyphInfo& info) const override;
  [[nodiscard]] bool isVertical() const override { return false; }
  [[nodiscard]] size_t memoryCost() const override {
    return 2052 + (fits != nullptr ? 256 * sizeof(GlyphFit) : 0);
  }

  struct GlyphFit {
    float scale;
    float shift;
  };

  SimpleGlyphTable table;
  // Per code, how a substitute's glyph fits the width; null: no fitting.
  std::unique_ptr<GlyphFit[]> fits;
};

// Type 0 fonts: codes to CIDs through the encoding CMap (or two-byte CIDs
// for the Identity encodings), CIDs to glyphs through CIDToGIDMap (or the
// CID itself), metrics from the descendant font's widths.
class CIDGlyphDecoder final : public GlyphDecoder {
 public:
  // Bytes of a CIDToGIDMap kept: two for each CID 0 to 65535.
  static constexpr size_t kMaxCidToGidBytes = 131072;

  // `cmap` null: the Identity encodings. Holds a reference on the CMap.
  CIDGlyphDecoder(AppContext& context, EmbeddedCMap* cmap, bool vertical,
                  const store::Dictionary& descendant);
  ~CIDGlyphDecoder() override;

  void decodeNext(const uint8_t*& cursor, const uint8_t* end, GlyphInfo& info) const override;
  [[nodiscard]] bool isVertical() const override { return m_vertical; }
  // 296 and the map's bytes.
  [[nodiscard]] size_t memoryCost() const override { return 296 + m_cidToGidLength; }

  // The CID that stands for CID 0: the collection's ideographic space.
  void setSubstituteCid(uint32_t cid) { m_substituteCid = cid; }
  // Maps CIDs to glyphs through the first kMaxCidToGidBytes of `map`: two
  // big-endian bytes per CID, CIDs past its end to glyph 0 (the bytes of a
  // CIDToGIDMap stream, or a fallback face's map). Holds a reference.
  void setCidToGidMap(const RCPtr<Block>& map);
  [[nodiscard]] const CIDWidths& widths() const { return m_widths; }

 private:
  AppContext& m_context;
  EmbeddedCMap* m_cmap;
  bool m_vertical;
  uint32_t m_substituteCid = 0;
  CIDWidths m_widths;
  RCPtr<Block> m_cidToGid;
  size_t m_cidToGidLength = 0;
};

// The substitute CID (the ideographic space) of a character collection.
[[nodiscard]] uint32_t substituteCidOf(int32_t collection);

// A loaded PDF font. Counted; lives while the cache or a graphics state
// holds it.
// The BaseFont of a font dictionary: a name, or a string read as the name it
// spells; empty when the entry is missing or of another type.
[[nodiscard]] std::string_view baseFontName(const store::Dictionary& font);

class Font : public CountedObject {
 public:
  enum class Kind : uint8_t { kSimple, kType0, kType3 };

  ~Font() override;

  [[nodiscard]] Kind kind() const { return m_kind; }
  [[nodiscard]] AppContext& context() const { return m_context; }
  [[nodiscard]] const store::Dictionary& dictionary() const { return m_dictionary; }
  // False: the content code must not draw with the font.
  [[nodiscard]] bool usable() const { return m_usable; }
  // An embedded program was found and rejected.
  [[nodiscard]] bool programRejected() const { return m_programRejected; }
  // The descriptor's Flags lack the nonsymbolic bit (false without one).
  [[nodiscard]] bool symbolic() const { return m_symbolic; }
  // The program is a fallback or substitute, not the document's own.
  [[nodiscard]] bool substituted() const { return m_substituted; }
  // The program is the document's own, from the descriptor's FontFile
  // (1), FontFile2 (2) or FontFile3 (3) entry, in `embeddedFormat`.
  [[nodiscard]] bool embedded() const { return m_embeddedKey != 0; }
  [[nodiscard]] int32_t embeddedKey() const { return m_embeddedKey; }
  [[nodiscard]] fonts::ProgramFormat embeddedFormat() const { return m_embeddedFormat; }
  // The decoder; null only for unusable fonts.
  [[nodiscard]] const GlyphDecoder* decoder() const { return m_decoder.get(); }
  // The glyph program of simple and Type 0 fonts; null for Type 3 fonts and
  // fonts without one.
  [[nodiscard]] fonts::FontProgram* program() const { return m_program.get(); }

  [[nodiscard]] virtual bool isType3() const { return false; }
  // Type 3 glyphs that must run every time they are shown.
  [[nodiscard]] virtual bool type3Uncached() const { return false; }
  // Given the linear part (a, b, c, d) of a text-space matrix, the vectors
  // to the top and the bottom of a line of text: ascent and descent along
  // (c, d) for horizontal text, half an em on each side along (a, b) for
  // vertical text.
  virtual void textExtent(const float (&matrix)[4], imaging::FloatPoint& top,
                          imaging::FloatPoint& bottom) const;
  // The font box in text space for a font size of 1.
  [[nodiscard]] virtual FloatRect fontBox() const;
  // Bytes charged to the font cache.
  [[nodiscard]] virtual size_t memoryCost() const;
  // Records the cache entry that holds the font; a program of the
  // document's own is told too, so that its growth charges the entry.
  virtual void attachCacheEntry(CacheEntry& entry);
  // What loading the font read (FontCache loads it again once one of
  // those objects is edited).
  [[nodiscard]] store::ObjectReads& reads() { return m_reads; }

 protected:
  Font(Kind kind, const store::Dictionary& dictionary, AppContext& context);

  // Searches the descriptor's FontFile, FontFile2 and FontFile3 for a
  // program and keeps the first accepted one; true when one was.
  bool loadEmbeddedProgram(const store::Dictionary& descriptor, bool requireSimpleUse);
  void setProgram(const RCPtr<fonts::FontProgram>& program, bool substituted);

  AppContext& m_context;
  Kind m_kind;
  bool m_usable = true;
  bool m_programRejected = false;
  bool m_symbolic = false;
  bool m_substituted = false;
  int32_t m_embeddedKey = 0;
  fonts::ProgramFormat m_embeddedFormat = fonts::ProgramFormat::kUnknown;
  float m_ascent = 0.85f;
  float m_descent = -0.3f;
  store::Dictionary m_dictionary;
  std::unique_ptr<GlyphDecoder> m_decoder;
  RCPtr<fonts::FontProgram> m_program;
  CacheEntry* m_entry = nullptr;
  store::ObjectReads m_reads;
};

// Type1, MMType1 and TrueType fonts.
class SimpleFont final : public Font {
 public:
  SimpleFont(const store::Dictionary& dictionary, FontCache& cache);

  // The standard font index of BaseFont (kNotStandardFont for others).
  [[nodiscard]] int32_t standardIndex() const { return m_standardIndex; }

 private:
  void buildGlyphTable(SimpleGlyphTable& table);
  // buildGlyphTable, with the advances of the standard font's widths.
  void buildStandardTable(SimpleGlyphTable& table);
  // The table of a font drawn by the host's face of its standard font,
  // under an Encoding that is a name or absent (no Differences): the same
  // for every document, made once per process (in the default context)
  // and copied from there; false (nothing copied) for any other font.
  bool copySharedStandardTable(SimpleGlyphTable& table);
  // Draws the font with the host face that best fits its descriptor, its
  // glyphs fitted to its widths; false without a descriptor or a face.
  bool installSubstitute(const std::optional<store::Dictionary>& descriptor, FontCache& cache);
  // The program's encoding (in the transient heap), or the standard one of
  // the host's symbol face.
  [[nodiscard]] const char* const* builtinEncoding() const;
  // The 256 glyph names the Encoding selects (see encodingGlyphNames).
  [[nodiscard]] const char* const* encodingNames(const char* (&scratch)[256]) const;

  int32_t m_standardIndex = kNotStandardFont;
  bool m_standardProgram = false;
};

// Type 0 fonts over one CID-keyed descendant font.
class Type0Font final : public Font {
 public:
  Type0Font(const store::Dictionary& dictionary, FontCache& cache);

  [[nodiscard]] int32_t collection() const { return m_collection; }

 private:
  int32_t m_collection = 0;
};

// Type 3 fonts: glyphs are content procedures of CharProcs in glyph space.
class Type3Font final : public Font {
 public:
  // Raises runtime code 2 for a CharProcs that is not a dictionary, a
  // FontMatrix that is not an array of six numbers, a missing or malformed
  // Encoding and malformed widths.
  Type3Font(const store::Dictionary& dictionary, AppContext& context);

  [[nodiscard]] bool isType3() const override { return true; }
  [[nodiscard]] bool type3Uncached() const override { return m_uncached; }
  // Top and bottom of the glyph-space box through FontMatrix and `matrix`.
  void textExtent(const float (&matrix)[4], imaging::FloatPoint& top,
                  imaging::FloatPoint& bottom) const override;
  [[nodiscard]] FloatRect fontBox() const override { return m_textBox; }
  [[nodiscard]] size_t memoryCost() const override;

  [[nodiscard]] const imaging::Matrix& fontMatrix() const { return m_fontMatrix; }
  [[nodiscard]] const store::Dictionary& charProcs() const { return m_charProcs; }
  // The font's own Resources, if any.
  [[nodiscard]] std::optional<store::Dictionary> resources() const;
  // The glyph procedure (a content stream) of glyph number `glyph`: glyph
  // k + 1 is the k-th CharProcs entry. None for glyph 0, numbers past the
  // entries and entries that are not streams.
  [[nodiscard]] std::optional<store::Dictionary> glyphProcedure(uint32_t glyph) const;
  // The union of the glyphs' d1 boxes in glyph space (one text-space unit
  // square when a glyph has none).
  [[nodiscard]] const FloatRect& glyphBox() const { return m_glyphBox; }
  // The glyph's procedure describes it with d1: it paints in the text's
  // colour, whatever colours it sets.
  [[nodiscard]] bool glyphUncoloured(uint32_t glyph) const;

 private:
  void scanGlyphBoxes();

  store::Dictionary m_charProcs;
  imaging::Matrix m_fontMatrix;
  bool m_uncached = false;
  std::vector<bool> m_uncoloured;
  FloatRect m_glyphBox{0, 0, 0, 0};
  FloatRect m_textBox{0, 0, 0, 0};
};

// Builds the font object of a font dictionary: the cache's loader. Raises
// runtime code 2 for a Subtype that is not a name, code 5 for one that is no
// font kind, and what the font kinds raise.
[[nodiscard]] RCPtr<Font> loadFont(const store::Dictionary& dictionary, FontCache& cache);

}  // namespace quorrin::pdf::text
