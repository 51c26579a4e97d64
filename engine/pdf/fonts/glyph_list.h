#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace quorrin::pdf::text {

// One glyph name of the standard glyph list and its Unicode value.
struct GlyphListEntry {
  const char* name;
  uint16_t unicode;
};

// The glyph names of simple fonts with their Unicode values, sorted by name
// in byte order, each name once: Latin, Greek, the "afii" names of Cyrillic,
// Hebrew and Arabic, the f-ligatures, and the private-use names of expert
// and symbol fonts. Static data.
[[nodiscard]] const GlyphListEntry* standardGlyphListBegin();
[[nodiscard]] const GlyphListEntry* standardGlyphListEnd();

// The Unicode value of a glyph name, or 0 for a name outside the list
// (".notdef", "nbspace", the uniXXXX forms, private names). Binary search.
[[nodiscard]] uint16_t unicodeForGlyphName(std::string_view name);

// The Unicode value a font's glyph name stands for, as text extraction
// reads it: a glyph-list name; "uni" with four upper-case hexadecimal
// digits (the first character of a longer sequence); "u" with four to six
// of them; either of these before a suffix ("a.sc", "uni0041.alt").
// 0 for other names, surrogates and values beyond U+FFFF.
[[nodiscard]] uint16_t unicodeOfGlyphName(std::string_view name);

// The text a font's glyph name stands for: the one character of
// unicodeOfGlyphName, or, for a ligature's name of parts joined by "_"
// ("f_f_i", "uni0066_uni0069", "T_h.alt"), the characters of its parts in
// order when every part has one. Empty for other names.
[[nodiscard]] std::vector<uint32_t> textOfGlyphName(std::string_view name);

}  // namespace quorrin::pdf::text
