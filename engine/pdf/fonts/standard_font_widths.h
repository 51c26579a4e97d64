#pragma once

#include <cstdint>

namespace quorrin::pdf::text {

// Entries of the width tables of the twelve Latin standard fonts (indices 0
// to 11): one per glyph of the standard Latin glyph set, ".notdef" to "Euro".
inline constexpr uint32_t kStandardLatinGlyphCount = 230;

// A built-in advance-width table, in thousandths of the text space unit.
struct StandardFontWidths {
  const uint16_t* widths;
  uint32_t count;
};

// The width table of a standard font index: 0-3 fixed pitch, 4-7 sans-serif,
// 8-11 serif, 12 symbol, 13 dingbats; any other index gives the table of
// index 4.
[[nodiscard]] const uint16_t* standardFontWidths(int fontIndex);

// The table of a standard font index with its entry count: 230 for indices 0
// to 11, 191 for 12 and 203 for 13 (in the order of those fonts' glyph lists);
// {null, 0} for other indices.
[[nodiscard]] StandardFontWidths standardFontWidthsCounted(int fontIndex);

}  // namespace quorrin::pdf::text
