#pragma once

#include <cstdint>

#include "foundation/value.h"

namespace layout {

class FlowProcessor;

// Places the float items [from, to) of items (a Vector of RunListItem
// values whose areas are the floats' boxes) beside the lines of the flow:
// each at the first block position from the current one where its margin
// box fits between the floats placed before it (from below its clearance
// when it clears), recorded in the flow's float area. probeHeight and
// minWidth are the line-box query of the inline content. True when a float
// ran past the region's end and the flow went back to its checkpoint: the
// caller stops.
bool placeFloats(FlowProcessor& flow, const uft::Value& items, int32_t from, int32_t to,
                 float probeHeight, float minWidth);

}  // namespace layout
