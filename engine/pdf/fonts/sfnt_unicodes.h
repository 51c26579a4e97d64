#pragma once

#include <cstdint>
#include <vector>

#include "fonts/font_program.h"

namespace quorrin::fonts {
class FontStream;
}

namespace quorrin::pdf::text {

// The offset of the cmap subtable (platform, encoding) of the sfnt in
// `stream` when it has `format`, or -1. Raises what reading raises.
[[nodiscard]] int64_t findCmapSubtable(fonts::FontStream& stream, uint32_t platform, uint32_t encoding,
                                       uint32_t format);

// The characters of an sfnt program's glyphs, its Unicode cmap read
// backwards (platform 3 encoding 10 format 12, else format 4 of platform 3
// encoding 1 or of platform 0): by glyph, the lowest character that selects
// it, 0 for a glyph no character selects. Empty when the program is no
// sfnt with such a cmap or the cmap is damaged. Raises runtime code 0 when
// memory runs out.
[[nodiscard]] std::vector<uint32_t> sfntGlyphUnicodes(fonts::FontProgram& program);

}  // namespace quorrin::pdf::text
