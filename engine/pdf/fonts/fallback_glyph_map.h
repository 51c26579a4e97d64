#pragma once

#include "pdf/fonts/embedded_cmap.h"
#include "fonts/font_program.h"
#include "runtime/block.h"

namespace quorrin::pdf::text {

// The CJK fallback faces number their glyphs by their own order and select
// them by Unicode, not by the CIDs of a character collection. This map
// draws a collection's CIDs with such a face: two big-endian bytes per CID,
// as a CIDToGIDMap, from each CID through the collection's CID-to-Unicode
// CMap `toUnicode` to the face's Unicode cmap (platform 3, encoding 10,
// format 12), or, with `byGlyphNames` and a face without one (the stand-in
// faces), to the glyph whose name stands for the character. A font of no
// collection drawn with a stand-in face passes its ToUnicode, which maps
// codes: under Identity its codes are its CIDs; with its `encoding` CMap
// each CID takes the character of the first code that encodes it. Null
// when the face has no such table or names. Raises runtime code 0 when
// memory runs out.
[[nodiscard]] RCPtr<Block> makeFallbackGlyphMap(fonts::FontProgram& face, EmbeddedCMap& toUnicode,
                                                bool byGlyphNames = false,
                                                const EmbeddedCMap* encoding = nullptr);

}  // namespace quorrin::pdf::text
