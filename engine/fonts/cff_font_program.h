#pragma once

#include <array>
#include <cstdint>

#include "fontdata/cff_index.h"
#include "fonts/cff_dict.h"
#include "fonts/font_program.h"
#include "fonts/owned_array.h"

namespace quorrin::fonts {

class FontStream;
struct HintFrame;
using fontdata::CffIndex;

// A charset range: glyphs first .. first + count - 1 have the identifiers
// firstId .. firstId + count - 1 (string ids, or CIDs of a CID-keyed font).
// A table ends with {glyphs covered, -1, 0}.
struct CharsetRange {
  int32_t firstGlyph;
  int32_t firstId;
  int32_t count;
};

// An FDSelect range: glyphs from firstGlyph on use font DICT fdIndex. The
// table ends with a sentinel whose firstGlyph is the glyph count.
struct FdSelectRange {
  int32_t firstGlyph;
  int32_t fdIndex;
};

// A CFF font program: a bare CFF font or the 'CFF ' table of an OpenType
// font, name-keyed or CID-keyed, with Type 2 charstrings. The Type 1
// programs of the PDF font layer derive from it and mark their charstrings
// as Type 1.
class CffFontProgram : public FontProgram {
 public:
  // Reads the font (raises runtime code 2 when it is malformed). With
  // `glyphSelector` a CID-keyed program takes glyph selectors as glyph
  // indices.
  CffFontProgram(AppContext& context, BlockSource& source, bool glyphSelector);

  void getGlyphOutline(imaging::Path& path, imaging::Matrix& residual, uint32_t glyph,
                       const imaging::Matrix& matrix) override;
  [[nodiscard]] SubpixelSteps getSubpixelSteps(const imaging::Matrix& matrix) const override {
    return subpixelStepsForMatrix(matrix);
  }
  [[nodiscard]] const FloatRect& getFontBBox() const override { return m_glyphBox; }
  [[nodiscard]] uint32_t getGlyphCount() const override;
  [[nodiscard]] const imaging::Matrix& getFontMatrix() const override;
  [[nodiscard]] int32_t getProgramKind() const override {
    return isCidKeyed() ? kProgramCidCff : kProgramCff;
  }
  [[nodiscard]] const char* const* getGlyphNames() override;
  [[nodiscard]] const char* const* getBuiltinEncoding() override;
  [[nodiscard]] const uint16_t* getCodeToGlyphTable(int32_t, bool, const char* const**) override {
    return nullptr;
  }
  [[nodiscard]] size_t getMemoryFootprint() const override;

  // Charstring and subroutine access, replaced by the Type 1 programs.
  // Byte copies live in the transient heap.
  [[nodiscard]] virtual const uint8_t* readBytes(FontStream& stream, CharstringLocation location);
  [[nodiscard]] virtual const uint8_t* readGlobalSubrBytes(FontStream& stream,
                                                           CharstringLocation location) {
    return readBytes(stream, location);
  }
  [[nodiscard]] virtual const uint8_t* readLocalSubrBytes(FontStream& stream,
                                                          CharstringLocation location) {
    return readBytes(stream, location);
  }
  [[nodiscard]] virtual CharstringLocation getCharstringLocation(FontStream& stream, uint32_t glyph);
  [[nodiscard]] virtual CharstringLocation getGlobalSubrLocation(FontStream& stream, uint32_t index);
  [[nodiscard]] virtual CharstringLocation getLocalSubrLocation(FontStream& stream,
                                                                const CffPrivateDict& dict,
                                                                uint32_t index);
  // The glyph of a StandardEncoding code through the charset; 0 when none.
  [[nodiscard]] virtual uint32_t glyphForStandardCode(uint32_t code) const;

  // Appends one charstring's outline (see charstring_interpreter.cc).
  void runCharstring(FontStream& stream, imaging::Path& path, CharstringLocation location,
                     const CffPrivateDict& dict, const HintFrame& frame, bool nested, float startX,
                     float startY);

  [[nodiscard]] bool isCidKeyed() const { return (m_top.cidFlags & 0x80000000u) != 0; }
  [[nodiscard]] int32_t charstringType() const { return m_charstringType; }
  [[nodiscard]] const CffTopDict& topDict() const { return m_top; }
  [[nodiscard]] const CffIndex& charStringsIndex() const { return m_charStrings; }
  [[nodiscard]] const CffIndex& globalSubrsIndex() const { return m_globalSubrs; }
  [[nodiscard]] const CffIndex& stringIndex() const { return m_strings; }
  [[nodiscard]] const OwnedArray<CffPrivateDict>& fontDicts() const { return m_dicts; }
  [[nodiscard]] const CharsetRange* charset() const { return m_charset; }
  [[nodiscard]] const OwnedArray<FdSelectRange>& fdSelect() const { return m_fdSelect; }
  [[nodiscard]] int32_t cidCount() const { return m_cidCount; }
  [[nodiscard]] int64_t baseOffset() const { return m_baseOffset; }

  // The multiple-master blend weights (none unless set).
  void setWeightVector(const float* weights);

 protected:
  // The shell of a program whose subclass fills the records itself (Type 1):
  // one default font DICT record, charstring type `charstringType`.
  CffFontProgram(AppContext& context, BlockSource& source, int32_t charstringType);

  CffTopDict m_top;
  OwnedArray<CffPrivateDict> m_dicts;
  FloatRect m_glyphBox{-0.25f, -0.25f, 0.75f, 0.75f};
  int32_t m_charstringType = 2;
  CffIndex m_charStrings;
  // Computes the glyph box from FontBBox and the font matrix.
  void finishGlyphBox();

 private:
  void readFont(FontStream& stream);
  void readFdArray(FontStream& stream);
  void readSubrsIndex(FontStream& stream, CffPrivateDict& dict);
  void readCharset(FontStream& stream);
  void readFdSelect(FontStream& stream);
  // The name of a string identifier, in the transient heap when it comes from
  // the String INDEX.
  [[nodiscard]] const char* stringForId(FontStream& stream, uint32_t id);
  [[nodiscard]] const CffPrivateDict& dictForGlyph(uint32_t glyph) const;

  int64_t m_baseOffset = 0;
  uint8_t m_header[4] = {};
  CffIndex m_names, m_topDicts, m_strings, m_globalSubrs, m_fdArrayIndex;
  OwnedArray<FdSelectRange> m_fdSelect;
  OwnedArray<CharsetRange> m_ownedCharset;
  const CharsetRange* m_charset = nullptr;
  bool m_identityCharset = true;
  bool m_glyphSelector = false;
  int32_t m_cidCount = 0;
  bool m_hasWeights = false;
  std::array<float, 4> m_weights{};
  float m_xShift = 0;

  friend class CharstringRun;
};

// Reads one INDEX header at the stream's position and leaves the stream after
// the INDEX. Raises runtime code 2 for an offset size outside 1..4 and for an
// INDEX that does not fit the data.
CffIndex readCffIndex(FontStream& stream);
// Entry `i` of an INDEX (code 2 when i is not below its count or the entry's
// offsets are malformed).
CharstringLocation cffIndexEntry(FontStream& stream, const CffIndex& index, uint32_t i);

}  // namespace quorrin::fonts
