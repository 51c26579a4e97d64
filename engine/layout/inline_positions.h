#pragma once

#include <cstdint>

#include "foundation/value.h"

namespace layout {

class ElementStack;

// The x, y, dx, dy and rotate values (out, in that order) of the next n
// characters of SVG text in the top element of elements: each null or a
// Vector of the values of the first characters, every character's from the
// innermost element whose list reaches it. The character index of the top
// element and of its ancestors up to the nearest svg:text advances by n.
void textCharPositions(ElementStack& elements, int32_t n, uft::Value out[5]);

}  // namespace layout
