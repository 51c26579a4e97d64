#pragma once

#include <cstdint>

#include "text/text_run.h"

// Placement across the line direction: the six baseline offsets of a font
// measured from a dominant baseline, and the baseline shift of every item of
// a shaped range.
namespace mtext::cts {

class Font;

// Baseline indices: ideographic top, centre and bottom, roman, ascent and
// descent lines.
constexpr int32_t kLineBaselineCount = 6;

// The font's six baselines (horizontal set, or vertical when `vertical` is
// non-zero) as offsets from baseline `dominant` (0 to 5), scaled to `size`
// per em; y up, so baselines above the dominant one are positive. A
// dominant index outside 0 to 5 leaves the offsets from the font's origin;
// no font gives zeros.
void computeBaselineOffsets(int32_t* status, const Font* font, float size, int32_t dominant, int32_t vertical,
                            float out[kLineBaselineCount]);

// Gives every item of [start, end) its baseline shift for the line's six
// baseline offsets (`baselines`; nested runs are placed with the record
// kept on their item, whose last two values are the block's extents).
void positionItems(TextRun* run, int32_t start, int32_t end, const float* baselines);

}  // namespace mtext::cts
