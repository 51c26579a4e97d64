#include "pdf/fonts/glyph_list.h"

#include <algorithm>
#include <iterator>

namespace quorrin::pdf::text {

namespace {

// kStandardGlyphList.
#include "glyphs/standard_glyph_list.inc"

}  // namespace

const GlyphListEntry* standardGlyphListBegin() { return std::begin(kStandardGlyphList); }

const GlyphListEntry* standardGlyphListEnd() { return std::end(kStandardGlyphList); }

uint16_t unicodeForGlyphName(std::string_view name) {
  // string_view compares as unsigned bytes.
  const GlyphListEntry* entry = std::lower_bound(
      std::begin(kStandardGlyphList), std::end(kStandardGlyphList), name,
      [](const GlyphListEntry& e, std::string_view key) { return std::string_view(e.name) < key; });
  if (entry == std::end(kStandardGlyphList) || name != entry->name) return 0;
  return entry->unicode;
}

}  // namespace quorrin::pdf::text
