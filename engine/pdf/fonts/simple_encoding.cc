/*
 * Turns the encoding names found in font dictionaries into static 256-entry tables indexed by
 * character code, one kind giving Unicode values and the other glyph names. Two tables are derived
 * from shared font data on first request and then kept, so callers may hold the returned pointers
 * but must not free them.
 */
#include "pdf/fonts/simple_encoding.h"

#include <array>

#include "pdf/fonts/font_tables.h"
#include "pdf/fonts/glyph_list.h"
#include "runtime/error_record.h"

namespace quorrin::pdf::text {

namespace {

// MacRomanEncoding read through the glyph list. Code 0xCA is the Mac
// non-breaking space, which the encoding names "space"; as text it reads as
// no character.
std::array<uint16_t, 256> makeMacRomanText() {
  std::array<uint16_t, 256> table{};
  for (size_t code = 0; code < table.size(); ++code) {
    if (const char* name = fonts::kMacRomanNames[code]) table[code] = unicodeForGlyphName(name);
  }
  table[0xCA] = 0;
  return table;
}

std::array<const char*, 256> makeStandardNames() {
  std::array<const char*, 256> names{};
  for (size_t code = 0; code < names.size(); ++code) {
    uint16_t sid = fonts::kStandardEncodingSids[code];
    // String id 0 is ".notdef", so such a code stays null, which readers take as having no name.
    if (sid != 0) names[code] = fonts::kStandardStrings[sid];
  }
  return names;
}

}  // namespace

const uint16_t* textTableForEncoding(std::string_view name) {
  if (name == "MacRomanEncoding") {
    static const std::array<uint16_t, 256> macRoman = makeMacRomanText();
    return macRoman.data();
  }
  if (name == "WinAnsiEncoding") return fonts::kWinAnsiToUnicode;
  if (name == "MacExpertEncoding") return fonts::kMacExpertToUnicode;
  return nullptr;
}

const char* const* glyphNamesForEncoding(std::string_view name) {
  if (name == "MacRomanEncoding") return fonts::kMacRomanNames;
  if (name == "MacExpertEncoding") return fonts::kMacExpertNames;
  if (name == "WinAnsiEncoding" || name == "PDFDocEncoding") return fonts::kWinAnsiNames;
  // Reached for names without a table here; the raise must not return, since no pointer follows
  // it.
  raiseMalformedData();
}

const char* const* standardEncodingNames() {
  static const std::array<const char*, 256> names = makeStandardNames();
  return names.data();
}

}  // namespace quorrin::pdf::text
