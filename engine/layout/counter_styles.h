#pragma once

#include <cstdint>

#include "foundation/value.h"

// The text of a list counter in the numbering system a list-style-type
// names. Null means that no text is drawn: the value is no integer, lies
// outside the system's range, or the style is no numbering system.
namespace layout {

[[nodiscard]] uft::Value formatCounter(const uft::Value& style, const uft::Value& value);

[[nodiscard]] uft::Value formatDecimal(int32_t value);
[[nodiscard]] uft::Value formatDecimalLeadingZero(int32_t value);
// The letter systems count 1 a, 26 z, 27 aa (each place a letter, no zero).
[[nodiscard]] uft::Value formatLowerAlpha(int32_t value);
[[nodiscard]] uft::Value formatUpperAlpha(int32_t value);
// 0 is the empty text, 4000 mmmm; below 0 and from 10000 on null.
[[nodiscard]] uft::Value formatLowerRoman(int32_t value);
[[nodiscard]] uft::Value formatUpperRoman(int32_t value);
// The 24 letters alpha to omega (no final sigma).
[[nodiscard]] uft::Value formatLowerGreek(int32_t value);
// The 25 letters U+0430 to U+0449 without U+0439.
[[nodiscard]] uft::Value formatLowerCyrillic(int32_t value);

}  // namespace layout
