#pragma once

#include <cstdint>

#include "foundation/value.h"

namespace layout {

class InlineProcessor;

// Draws what the inline elements of a placed line put around and across
// its text: for every decoration record its items carry, one piece per
// item, joined where items touch. Inline borders go in rvt:shape nodes
// before the item's area, under the text; underlines, overlines and
// line-throughs are filled rectangles after it, over the text. first and
// count are the line's items by base index; baseline is the line's
// baseline in the coordinates of its areas, maxAscent its largest ascent,
// subtreeDims the Dict of its aligned subtrees' dimensions or null.
void decorateLine(InlineProcessor& p, int32_t first, int32_t count, float baseline, float maxAscent,
                  const uft::Value& subtreeDims);

}  // namespace layout
