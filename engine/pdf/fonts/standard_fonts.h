#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "fonts/font_program.h"
#include "fonts/font_program_cache.h"
#include "pdf/store/object.h"

namespace quorrin::pdf::text {

// The host's faces that stand in for the fourteen standard fonts, delivered
// under "res:///fonts/": metric-compatible faces of the same names' glyph
// sets (standard font indices 0 to 13, see standardFontIndex).

// The resource of standard font `index`, or null for another index.
[[nodiscard]] const char* standardFontUrl(int32_t index);

// The program of standard font `index` from `programs`; null for another
// index or when the host lacks the face.
[[nodiscard]] RCPtr<fonts::FontProgram> makeStandardFont(fonts::FontProgramCache& programs,
                                                         int32_t index);

// What a FontDescriptor tells of a font that has no program of its own.
struct SubstituteParameters {
  uint32_t flags = 0;
  int32_t stemV = 130;
  int32_t capHeight = 680;
  int32_t xHeight = 0;
  int32_t italicAngle = 0;  // whole degrees; positive angles count as 0
};

// The standard font (0 to 11) that stands in for a described font: the
// serif faces for the Serif flag, else the sans faces; bold for the
// ForceBold flag or a StemV above 112; italic for a negative ItalicAngle.
[[nodiscard]] int32_t substituteFontIndex(const SubstituteParameters& parameters);

// What a font's descriptor (none: the regular sans face) tells of it.
// Raises runtime code 2 for a Flags that is no integer or a metric that is
// no number.
[[nodiscard]] SubstituteParameters substituteParametersOf(const std::optional<store::Dictionary>& descriptor);

}  // namespace quorrin::pdf::text
