#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace quorrin::pdf {

// Numeral styles of page labels, by the first character of the label
// dictionary's "S" name.
enum class NumeralStyle : char {
  kNone = 0,
  kDecimal = 'D',
  kUpperRoman = 'R',
  kLowerRoman = 'r',
  kUpperLetters = 'A',
  kLowerLetters = 'a',
};

// Most letters a letter or roman label holds (3888 and 390 are the largest
// numbers written).
inline constexpr size_t kMaxNumeralLetters = 15;
inline constexpr int32_t kMaxRomanNumber = 3888;
inline constexpr int32_t kMaxLetterNumber = 390;

// Roman numeral of `value` in lower case: empty for 0, "?" outside 0..3888.
[[nodiscard]] std::string formatRomanNumeral(int32_t value);
// Letters numeral: a to z, then aa to zz and so on up to fifteen repetitions;
// empty below 1, "?" above 390.
[[nodiscard]] std::string formatLetterLabel(int32_t value);
// The numeric part of a label in `style` (the upper-case styles in upper
// case; decimal signed; "?" for an unknown style character; empty for none).
[[nodiscard]] std::string formatNumeral(char style, int32_t value);

// The value of lower-case roman letters read left to right, a letter larger
// than the one before it subtracting that one twice (so "iv" is 4; malformed
// sequences such as "iiiiv" are not refused). Empty text reads 0; -1 for any
// other character, and for more than fifteen letters.
[[nodiscard]] int32_t parseLowerRomanNumeral(std::string_view text);
// The value of a run of one lower-case letter (a is 1, bb is 28), or -1.
[[nodiscard]] int32_t parseLetterLabel(std::string_view text);

}  // namespace quorrin::pdf
