#pragma once

#include <cstdint>

#include "fontdata/cff_standard_tables.h"

// Fixed tables of the published font formats.
namespace quorrin::fonts {

// The predefined tables of the Compact Font Format live below both font
// engines; the PDF core reads them under its own names.
using fontdata::kExpertCharsetSids;
using fontdata::kExpertEncodingSids;
using fontdata::kExpertSubsetCharsetSids;
using fontdata::kStandardEncodingSids;
using fontdata::kStandardStrings;

// The 258 names of the standard Macintosh glyph order, entries 1, 2 and 172
// reading "uni0000", "uni000D" and "uni00A0".
extern const char* const kMacGlyphNames[258];
// MacRomanEncoding glyph names by code (null where the code is unused).
extern const char* const kMacRomanNames[256];
// WinAnsiEncoding glyph names by code (null for the control codes), with
// "bullet" at the unused codes 127, 129, 141, 143, 144 and 157.
extern const char* const kWinAnsiNames[256];
// MacExpertEncoding glyph names by code (null where the code is unused).
extern const char* const kMacExpertNames[256];
// The built-in encodings of the standard symbol and dingbats fonts by code
// (null where unused); the symbol font's "apple" at 240.
extern const char* const kSymbolNames[256];
extern const char* const kDingbatsNames[256];
// WinAnsiEncoding codes to Unicode (0 for the control codes).
extern const uint16_t kWinAnsiToUnicode[256];
// MacExpertEncoding codes to Unicode for text: small capitals and old-style
// figures read as the plain character of their code (0 where unused).
extern const uint16_t kMacExpertToUnicode[256];

}  // namespace quorrin::fonts
