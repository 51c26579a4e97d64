#pragma once

#include <cstdint>

#include "fontdata/cff_index.h"
#include "fontscaler/operand_stack.h"
#include "fontscaler/status.h"
#include "fontscaler/table_window.h"

namespace mtext::cts {

// Reads the `CFF ` table at absolute offsets through its window.
class CffReader {
 public:
  void init(TableWindow* window, int32_t* status, uint32_t position = 0) {
    m_window = window;
    m_status = status;
    m_position = position;
  }
  void seek(uint32_t position) { m_position = position; }
  void skip(uint32_t n) { m_position += n; }
  uint32_t tell() const { return m_position; }
  uint32_t readByte() { return m_window->readU8(m_status, m_position++); }
  uint32_t readU16() {
    uint32_t v = m_window->readU16(m_status, m_position);
    m_position += 2;
    return v;
  }
  uint32_t readU32() {
    uint32_t v = m_window->readU32(m_status, m_position);
    m_position += 4;
    return v;
  }
  // The `size`-byte (1 to 4) big-endian number at `position`; the reader's
  // own position does not move. The byte source of the shared INDEX reader.
  uint32_t readBigEndian(int64_t position, uint32_t size) const;
  TableWindow* window() const { return m_window; }

 private:
  TableWindow* m_window = nullptr;
  int32_t* m_status = nullptr;
  uint32_t m_position = 0;
};

using fontdata::CffIndex;

struct CffRange {
  uint32_t offset = 0;
  uint32_t length = 0;
};

// The Private DICT values of the current font DICT.
struct CffPrivate {
  CffIndex localSubrs;
  int32_t defaultWidthX = 0, nominalWidthX = 0;  // fixed
  int32_t fontName = 0, paintType = 0;
  uint32_t blueCount = 0;
  int32_t blueValues[14] = {};
  uint32_t otherBlueCount = 0;
  int32_t otherBlues[10] = {};
  uint32_t familyBlueCount = 0;
  int32_t familyBlues[14] = {};
  uint32_t familyOtherBlueCount = 0;
  int32_t familyOtherBlues[10] = {};
  uint32_t stemSnapHCount = 0;
  int32_t stemSnapH[12] = {};
  uint32_t stemSnapVCount = 0;
  int32_t stemSnapV[12] = {};
  int32_t blueScale = 2597;     // 0.039625
  int32_t blueShift = 7 << 16;
  int32_t blueFuzz = 1 << 16;
  int32_t stdHW = -1, stdVW = -1;
  int32_t languageGroup = 0;
};

// The CFF font program of a glyph renderer: INDEX headers, FontMatrix,
// width defaults and the Private values of the current font DICT. Glyphs are
// addressed by index; CID-keyed fonts switch font DICTs per glyph.
class CffFont {
 public:
  // None on any error (0x00AC2D01 out of memory, or a code of the DICTs,
  // INDEXes and header in module 0x2D).
  static CffFont* open(ClientMemory* memory, int32_t* status, CffReader* reader);
  static void destroy(CffFont* font);

  uint32_t glyphCount() const { return m_charStrings.count; }
  const int32_t* fontMatrix() const { return m_fontMatrix; }
  int32_t stdVW() const { return m_private.stdVW; }
  int32_t stdHW() const { return m_private.stdHW; }
  bool hasThinHorizontalStems() const { return m_private.stdHW > 0 && 2 * int64_t(m_private.stdHW) < m_private.stdVW; }
  // Offset and length of entry i; 0x02062D07 and (0, 0) when out of range.
  CffRange indexEntry(const CffIndex& index, uint32_t i);
  // Makes the glyph's font DICT current in a CID-keyed font; true only when
  // it changed and loaded without error.
  bool selectFontDictForGlyph(uint32_t glyph);
  // The glyph of a Standard Encoding code through the charset, 0 when the
  // font has none (CID-keyed fonts have none).
  uint32_t glyphForStandardCode(uint32_t code);
  // The charstring of a glyph (glyphs past the count run glyph 0).
  CffRange charString(uint32_t glyph);

  const CffIndex& globalSubrs() const { return m_globalSubrs; }
  const CffPrivate& privateValues() const { return m_private; }
  CffReader& reader() { return m_reader; }
  ClientMemory* memory() const { return m_memory; }
  int32_t* status() const { return m_status; }
  const int32_t* fontBBox() const { return m_fontBBox; }

 private:
  struct DictTarget;
  // The INDEX at `position`; a fault records its code and gives the empty
  // INDEX.
  CffIndex readIndex(uint32_t position);
  void parseDict(uint32_t start, uint32_t end, bool isFontDict);
  bool handleOperator(uint32_t op, OperandStack* stack, uint32_t dictStart);
  void parseReal(OperandStack* stack, uint32_t end);
  void readDeltaArray(OperandStack* stack, int32_t* values, uint32_t* count, uint32_t limit);
  void parsePrivate();
  void resetPrivate();

  ClientMemory* m_memory = nullptr;
  int32_t* m_status = nullptr;
  CffReader m_reader;
  bool m_isCID = false;
  int32_t m_topStrings[6] = {};  // version, Notice, FullName, FamilyName, Weight, rights notice
  int32_t m_isFixedPitch = 0;
  int32_t m_italicAngle = 0, m_underlinePosition = 0, m_underlineThickness = 0;
  int32_t m_uniqueID = 0;
  int32_t m_fontBBox[4] = {};
  int32_t m_strokeWidth = 0;
  int32_t m_postScript = 0, m_baseFontName = 0;
  int32_t m_registry = 0, m_ordering = 0, m_supplement = 0;
  int32_t m_cidFontVersion = 0, m_cidFontRevision = 0, m_cidCount = 0, m_uidBase = 0;
  int32_t m_fontMatrix[6] = {};
  int32_t m_topFontMatrix[6] = {};
  bool m_fontMatrixGiven = false;
  bool m_topFontMatrixGiven = false;
  uint32_t m_major = 0, m_minor = 0, m_hdrSize = 0, m_offSize = 0;
  CffIndex m_names, m_topDicts, m_strings, m_globalSubrs, m_fdArray, m_charStrings;
  uint32_t m_charset = 0;  // 0-2 predefined, else an offset from the table start
  uint32_t m_charStringsOffset = 0, m_fdSelectOffset = 0, m_fdArrayOffset = 0;
  uint32_t m_privateOffset = 0, m_privateSize = 0, m_localSubrsOffset = 0;
  int32_t m_currentFD = -1;
  CffPrivate m_private;
  uint32_t m_tableStart = 0;
  int64_t m_dataEnd = 0;  // the table's length, at most 2^32 - 1: positions stay 32-bit
};

// Converts a decimal mantissa m ≥ 0 and exponent e ≤ 0 to the operand the
// DICT parser pushes: an integer, a 16.16 value or a 2.30 fraction.
void decimalToNumber(uint32_t mantissa, int32_t exponent, bool negative, OperandStack* stack);

}  // namespace mtext::cts
