#pragma once

#include <cstdint>

#include "foundation/value.h"

// Borders as filled shapes of the area tree: every painted part of a border
// becomes an rvt:shape whose "d" is a closed path covering exactly that part
// and whose "fill" is its paint; nothing is stroked. Each side is a
// trapezoid meeting its neighbours along the corner diagonals. The block,
// inline and table processors place a shape where the border belongs in the
// paint order and hand it to these painters, which draw into it and into new
// shapes made after it.
namespace layout {

struct AreaTreeNode;
struct Borders;

// The edge the borders surround (their inner edge), in the coordinates of
// the shape node; y grows downwards. The top side covers y - T to y, the
// right side x + w to x + w + R, and so on.
struct BorderRect {
  float x = 0;
  float y = 0;
  float width = 0;
  float height = 0;
};

// Sides come in the order top, right, bottom, left; a set of sides is a
// mask with 1 top, 2 right, 4 bottom, 8 left.
enum BorderSideMask : int32_t {
  kTopSide = 1,
  kRightSide = 2,
  kBottomSide = 4,
  kLeftSide = 8,
  kAllSides = 15
};

// The dash layout of one dashed or dotted side: count full dashes between
// the two half dashes at its ends.
struct DashMetrics {
  int32_t count = 0;
  float dash = 0;
  float gap = 0;
};

// Dashes of about 4 and gaps of about 3 thicknesses (dots and gaps of one
// thickness when not dashed), stretched to a whole number of periods over
// length. A thickness of 0 or less counts as the length.
[[nodiscard]] DashMetrics dashMetrics(float length, float thickness,
                                      bool dashed);

// The region of the sides of mask (1 to 15) around rect with the four side
// widths, as a path: two opposite rings for all sides, two trapezoids for
// top and bottom or right and left, else one outline of the contiguous run
// of sides. Null for mask 0.
[[nodiscard]] uft::Value borderRegionPath(int32_t mask, const BorderRect &rect,
                                          const float widths[4]);

// Draws the sides of mask in one style and colour. While *shapeUsed is
// false the first shape is node itself (and *shapeUsed becomes true); every
// further shape is a new rvt:shape after node. An unknown, null, "none" or
// "hidden" style and mask 0 draw nothing and leave *shapeUsed alone.
void paintBorderSides(AreaTreeNode *node, bool *shapeUsed,
                      const uft::Value &style, const uft::Value &colour,
                      int32_t mask, const BorderRect &rect,
                      const float widths[4]);

// Draws the four borders of a box, neighbouring sides that look the same
// (identical style, equal colour) in one group, walked top to left without
// wrapping round. Invisible sides count 0 wide. shapeUsed may be null.
void paintBorderBox(AreaTreeNode *node, const BorderRect &rect,
                    const Borders &borders, bool *shapeUsed);

} // namespace layout
