#pragma once

// Whether a face's layout tables keep words apart: no GSUB or GPOS lookup
// and no 'kern' pair reads the space glyph (a context lists it in none of
// its Coverages, and none matches glyph or class sequences, which could
// reach past it), and no lookup passes over base glyphs (which could pass
// over it). Text of such a face shaped word by word, the words split at
// its space glyphs, shapes as it does in one piece: every lookup that
// applies inside a stretch of words applies inside one word.

namespace mtext::cts {

class Font;

// Reads the font's GSUB, GPOS, GDEF and 'kern' tables; false for a face
// whose tables could not be read cleanly, or without a space glyph.
bool spaceSeparatesWords(const Font* font);

}  // namespace mtext::cts
