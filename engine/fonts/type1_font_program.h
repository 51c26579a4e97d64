#pragma once

#include <cstdint>

#include "fonts/cff_font_program.h"
#include "fonts/owned_array.h"

namespace quorrin::fonts {

// A Type 1 font program (the text form, or the segmented binary form that
// starts with 0x80 0x01): its clear-text dictionary and the eexec-encrypted
// private part are read once by a small tokenizer that interprets no
// PostScript. The decrypted charstrings and subroutines, the encoding, the
// font matrix, FontBBox, the blue zones and the weight vector are kept; the
// charstrings run through the CFF program's interpreter as Type 1
// charstrings.
class Type1FontProgram final : public CffFontProgram {
 public:
  // Reads the program (raises runtime code 2 when it is malformed, code 0
  // when memory runs out).
  Type1FontProgram(AppContext& context, BlockSource& source);

  // False for fonts that are not plain Type 1 fonts (FontType other than 1,
  // Chameleon, hires) and for charstrings that do not end as charstrings do.
  [[nodiscard]] bool isUsable() const override { return m_usable; }
  [[nodiscard]] uint32_t getGlyphCount() const override { return m_glyphCount; }
  // Names by glyph; ".notdef" is glyph 0 when the font has one.
  [[nodiscard]] const char* const* getGlyphNames() override;
  [[nodiscard]] const char* const* getBuiltinEncoding() override;
  [[nodiscard]] size_t getMemoryFootprint() const override;

  [[nodiscard]] const uint8_t* readBytes(FontStream& stream, CharstringLocation location) override;
  [[nodiscard]] const uint8_t* readLocalSubrBytes(FontStream& stream,
                                                  CharstringLocation location) override {
    return readBytes(stream, location);
  }
  [[nodiscard]] CharstringLocation getCharstringLocation(FontStream& stream,
                                                         uint32_t glyph) override;
  [[nodiscard]] CharstringLocation getGlobalSubrLocation(FontStream& stream,
                                                         uint32_t index) override;
  [[nodiscard]] CharstringLocation getLocalSubrLocation(FontStream& stream,
                                                        const CffPrivateDict& dict,
                                                        uint32_t index) override;
  [[nodiscard]] uint32_t glyphForStandardCode(uint32_t code) const override;

  // Random bytes before each charstring (-1: not encrypted).
  [[nodiscard]] int32_t lenIV() const { return m_lenIV; }
  // Entries of the Subrs array (read or not).
  [[nodiscard]] uint32_t subrCount() const { return static_cast<uint32_t>(m_subrs.size()); }

 private:
  class Parser;
  friend class Parser;

  // A stretch of m_bytes: a glyph's name and charstring, or a subroutine.
  struct Piece {
    uint32_t nameOffset;  // of the NUL-terminated name (glyphs)
    uint32_t offset;
    uint32_t length;
  };

  [[nodiscard]] const char* nameAt(uint32_t offset) const {
    return reinterpret_cast<const char*>(m_bytes.data() + offset);
  }

  OwnedArray<uint8_t> m_bytes;  // names, charstrings and subroutines
  OwnedArray<Piece> m_glyphs;
  OwnedArray<Piece> m_subrs;
  // Name offsets in m_bytes by code; 0: ".notdef" or StandardEncoding.
  OwnedArray<uint32_t> m_encoding;
  bool m_standardEncoding = false;
  uint32_t m_glyphCount = 0;
  int32_t m_lenIV = 4;
  bool m_usable = true;
};

}  // namespace quorrin::fonts
