#pragma once

#include <cstdint>

#include "foundation/value.h"

// Where a composed line goes: the spacing that a line increment gives
// consecutive baselines, the snapping of line tops to a grid, and the shift
// that text alignment gives the line.
namespace layout {

// Kinds of line increment: none, a length, or auto (1.1 times the tallest
// item of the line).
enum LineIncrementKind : int32_t { kNoLineIncrement = 0, kLengthIncrement = 1, kAutoIncrement = 2 };

// The space a line is moved down so that its baseline lies one increment
// below the previous line's: the increment less the line's ascent and the
// previous line's descent. 0 for the first line of a region or without an
// increment.
[[nodiscard]] float lineIncrementSpacing(int32_t kind, float increment, float tallest,
                                         float maxAscent, float previousDescent, bool firstInRegion);

// The line top (relative to blockPosition) moved onto the grid of
// increment from snapPosition: down to the next grid line, or up to the
// previous one when it lies less than a tenth of the increment past it.
// Unchanged without a length increment or a snap position.
[[nodiscard]] float snapLineTop(int32_t kind, float lineTop, float blockPosition, float increment,
                                float snapPosition);

// The inline shift of a line of lineWidth in available by text-align
// ("right", "center", "justify" on the last line of a chunk when the line
// runs right to left; everything else aligns at the start).
[[nodiscard]] float alignmentShift(const uft::Value& textAlign, float available, float lineWidth,
                                   bool lastLineOfChunk, bool rightToLeft);

}  // namespace layout
