#pragma once

#include <cstdint>

// Fixed tables of the published font formats.
namespace quorrin::fonts {

// The 391 standard strings of the Compact Font Format, ".notdef" first.
extern const char* const kStandardStrings[391];
// StandardEncoding and ExpertEncoding: the standard string identifier of each
// code (0 where the encoding leaves the code unused).
extern const uint16_t kStandardEncodingSids[256];
extern const uint16_t kExpertEncodingSids[256];
// The predefined Expert and ExpertSubset charsets (.notdef included).
extern const uint16_t kExpertCharsetSids[166];
extern const uint16_t kExpertSubsetCharsetSids[87];
// The 258 names of the standard Macintosh glyph order, entries 1, 2 and 172
// reading "uni0000", "uni000D" and "uni00A0".
extern const char* const kMacGlyphNames[258];
// MacRomanEncoding glyph names by code (null where the code is unused).
extern const char* const kMacRomanNames[256];
// WinAnsiEncoding codes to Unicode (0 for the control codes).
extern const uint16_t kWinAnsiToUnicode[256];

}  // namespace quorrin::fonts
