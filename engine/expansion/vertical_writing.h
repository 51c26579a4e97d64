#pragma once

// The conversion of a document written top to bottom, right to left
// ("vertical-rl") to the physical boxes of a frame turned by a quarter
// turn: each side takes the value of the side that follows it clockwise,
// widths and heights trade places.

#include "foundation/value.h"

namespace mdom {
class Node;
}

namespace xda {

// The four configurations of one side group, top, right, bottom, left.
struct SideGroup {
  const uft::Value& top;
  const uft::Value& right;
  const uft::Value& bottom;
  const uft::Value& left;
};

// Writes top := old right, right := old bottom, bottom := old left,
// left := old top on node's attributes; an absent value removes the
// attribute. Nothing happens when all four are absent.
void rotateSideAttributes(const mdom::Node& node, const SideGroup& sides);
// The same on a Dict of declarations (keyed by configuration), changed in
// place: the caller makes it its own first.
void rotateSideDeclarations(uft::Value& declarations, const SideGroup& sides);
// A box shorthand tuple of 1 to 4 values expanded to four sides (top,
// right, bottom, left) and rotated: the new 4-tuple (right, bottom, left,
// top). Null for null; four nulls for any other count.
[[nodiscard]] uft::Value rotateBoxShorthand(const uft::Value& shorthand);

// Converts the expanded tree under root when the document asks for
// vertical right-to-left writing: the styling rules of its head and style
// elements, then the body and every element in it. Each element's parsed
// "style" Dict is replaced by a converted copy, so that other holders of the
// shared Dict keep theirs.
void convertToVerticalWriting(const mdom::Node& root);

}  // namespace xda
