#pragma once

#include <cstdint>

// The charsets of the Compact Font Format (Adobe TN 5176, section 13), read
// alike by every font engine of the library: a format byte, then the
// identifiers of glyphs 1 onwards one by one (format 0) or as ranges of
// consecutive identifiers (formats 1 and 2, with 8- or 16-bit counts).
// Glyph 0 (.notdef) is never listed. The reader takes any byte source with
// `uint32_t readBigEndian(int64_t position, uint32_t size)` (size 1 to 4)
// and answers a fault instead of raising or recording one; how reads past
// the data fail is the source's own.
namespace fontdata {

enum class CffCharsetFault : uint8_t { kNone, kFormat };

// Hands the charset at `position` for `glyphCount` glyphs to `visit` as
// ranges, `visit(firstGlyph, firstIdentifier, count)` -> bool (false stops
// the walk), until the ranges cover every glyph. A format-0 charset comes as
// ranges of one glyph.
template <class Bytes, class Visit>
CffCharsetFault readCffCharset(Bytes& bytes, int64_t position, uint32_t glyphCount, Visit&& visit) {
  const uint32_t format = bytes.readBigEndian(position, 1);
  if (format > 2) return CffCharsetFault::kFormat;
  int64_t at = position + 1;
  for (uint32_t glyph = 1; glyph < glyphCount;) {
    const uint32_t first = bytes.readBigEndian(at, 2);
    uint32_t count = 1;
    at += 2;
    if (format != 0) {
      const uint32_t countSize = format == 1 ? 1 : 2;
      count = bytes.readBigEndian(at, countSize) + 1;
      at += countSize;
    }
    if (!visit(glyph, first, count)) break;
    glyph += count;
  }
  return CffCharsetFault::kNone;
}

}  // namespace fontdata
