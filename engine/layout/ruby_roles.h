#pragma once

#include <cstdint>

namespace layout {

class ElementStack;

// The ruby role of the element at level of elements (-1: the top one), from
// its display: a ruby container (an element without a role inside one
// counts as part of it), a base, a text or a parenthesis. The role and the
// container's flags are computed on the first question and kept in the
// frame.
[[nodiscard]] bool isRubyContainer(ElementStack& elements, int32_t level = -1);
[[nodiscard]] bool isRubyBase(ElementStack& elements, int32_t level = -1);
[[nodiscard]] bool isRubyText(ElementStack& elements);
[[nodiscard]] bool isRubyParenthesis(ElementStack& elements);
// The flags word of a ruby pair for the text engine, for the top element:
// for a container its side, alignment and overhang, for a ruby text whether
// it declares no font size (0x10000); else 0.
[[nodiscard]] int32_t rubyAnnotationFlags(ElementStack& elements);

}  // namespace layout
