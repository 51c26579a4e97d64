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
// format 12). Null when the face is no sfnt with such a cmap. Raises
// runtime code 0 when memory runs out.
[[nodiscard]] RCPtr<Block> makeFallbackGlyphMap(fonts::FontProgram& face, EmbeddedCMap& toUnicode);

}  // namespace quorrin::pdf::text
