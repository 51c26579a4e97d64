#pragma once

#include "foundation/value.h"

namespace mrend {

// A page-number label drawn over a screen's content: the printed page name
// laid out as one text line, placed at (x, y) in view coordinates (y its
// baseline) under the 2x2 matrix (a, b, c, d), in the colour (red, green,
// blue), over a white box of the given opacity that covers (boxX0, boxY0)
// to (boxX1, boxY1) in label coordinates.
struct PageName {
  float a = 1, b = 0, c = 0, d = 1;
  float x = 0, y = 0;
  uft::Value line;  // the laid-out text line of the text engine
  float red = 0.2f, green = 0.2f, blue = 0.2f;
  uft::Value name;
  float boxOpacity = 0.5f;
  float boxX0 = 0, boxY0 = 0, boxX1 = 0, boxY1 = 0;
};

}  // namespace mrend
