#pragma once

// Right-to-left text in logical order. Producers show right-to-left words
// in either order: in reading order, each glyph placed left of the one
// before (the page text keeps that order), or in visual order, the glyphs
// left to right as they appear. A line in visual order is turned into
// reading order, so that its text reads, searches and selects as written.

#include "pdf/text/page_lines.h"

namespace quorrin::pdf::text {

// Reorders the characters of `line` when its right-to-left letters advance
// along the line in the order shown (visual order): a line with more
// right-to-left than left-to-right letters is reversed whole, else each run
// from a right-to-left letter to the last one before a left-to-right letter
// is; in what was reversed, marks stay after their letters, characters
// with mirrored forms (brackets) become their mirrors, and runs of
// left-to-right letters (with what lies between them and the digits after
// them) and numbers keep their own order and forms, with a number's signs
// and the brackets that pair around them.
// Lines with fewer than two right-to-left letters are left as they are.
void putInLogicalOrder(TextLine& line);

}  // namespace quorrin::pdf::text
