#pragma once

#include "foundation/value.h"

// The records that box decorations are drawn from, made by style
// application from the declarations it gathered: the background record and
// the borders an HTML table's border, frame and rules attributes give.
namespace layout {

class LayoutContext;
struct Border;

// The background record of a group of background declarations (a Dict of
// configuration to value), or null when the background is empty: no
// colour, no image, repeated both ways, positions 0.
[[nodiscard]] uft::Value computeBackground(const LayoutContext &context, const uft::Value &group);

// The sides an HTML table's attributes give (each may be null; with neither
// border nor frame nothing changes): the sides that frame chooses are
// border wide (rounded; 1 with frame alone), black and solid with rules
// other than none, else lightgray and outset; the others are hidden.
void applyHtmlTableFrame(const LayoutContext &context, const uft::Value &border, const uft::Value &frame,
                         const uft::Value &rules, Border sides[4]);

}  // namespace layout
