/*
 * Turns counter values into text in decimal, alphabetic, Roman, Greek and Cyrillic numbering.
 * formatCounter picks the formatter from the style's atom, and the letter systems share one
 * routine that takes the number of letters and a function from digit to code point. Both that
 * routine and the Roman one build their text from the last place backwards.
 */
#include "layout/counter_styles.h"

#include <string>

#include "foundation/predefined_atoms.h"
#include "foundation/string.h"

namespace layout {

namespace {

// Appends a code point below U+0800 in UTF-8.
void appendCodePoint(std::string& text, uint32_t code) {
  if (code < 0x80) {
    text += static_cast<char>(code);
  } else {
    // U+03B1 gives the bytes ce and b1: the upper five bits go into the first, the lower six into
    // the second.
    text += static_cast<char>(0xc0 | (code >> 6));
    text += static_cast<char>(0x80 | (code & 0x3f));
  }
}

// Bijective numbering over base letters: 1 is the first letter, base the
// last, base + 1 the first letter twice.
template <typename Letter>
uft::Value alphabetic(int32_t value, uint32_t base, Letter letter) {
  if (value < 1) return uft::Value();
  std::string reversed;
  // There is no zero letter, hence the n - 1: with base 26, 28 gives b and leaves 1, which gives
  // a, so the text is "ab".
  for (uint32_t n = static_cast<uint32_t>(value); n > 0; n = (n - 1) / base) {
    // Each letter is encoded on its own and inserted whole, which keeps the bytes of a two-byte
    // letter in order.
    std::string one;
    appendCodePoint(one, letter((n - 1) % base));
    reversed.insert(0, one);
  }
  return uft::String::fromCString(reversed.c_str());
}

uft::Value roman(int32_t value, bool upper) {
  static const char* const kDigits[4][10] = {
      {"", "i", "ii", "iii", "iv", "v", "vi", "vii", "viii", "ix"},
      {"", "x", "xx", "xxx", "xl", "l", "lx", "lxx", "lxxx", "xc"},
      {"", "c", "cc", "ccc", "cd", "d", "dc", "dcc", "dccc", "cm"},
      {"", "m", "mm", "mmm", "mmmm", "mmmmm", "mmmmmm", "mmmmmmm", "mmmmmmmm", "mmmmmmmmm"}};
  // The upper bound also keeps place within the four rows of the table.
  if (value < 0 || value >= 10000) return uft::Value();
  std::string text;
  // 1994 puts iv, xc, cm and m in front of one another, giving "mcmxciv".
  for (int place = 0; value > 0; ++place, value /= 10) text.insert(0, kDigits[place][value % 10]);
  if (upper) {
    for (char& c : text) c = static_cast<char>(c - 'a' + 'A');
  }
  return uft::String::fromCString(text.c_str());
}

}  // namespace

uft::Value formatDecimal(int32_t value) { return uft::String::fromInt(value); }

// 7 gives "07", while 10 and -3 are written as they are.
uft::Value formatDecimalLeadingZero(int32_t value) {
  if (value >= 0 && value <= 9) {
    const char text[3] = {'0', static_cast<char>('0' + value), 0};
    return uft::String::fromCString(text);
  }
  return uft::String::fromInt(value);
}

uft::Value formatLowerAlpha(int32_t value) {
  return alphabetic(value, 26, [](uint32_t digit) { return 'a' + digit; });
}

uft::Value formatUpperAlpha(int32_t value) {
  return alphabetic(value, 26, [](uint32_t digit) { return 'A' + digit; });
}

uft::Value formatLowerRoman(int32_t value) { return roman(value, false); }

uft::Value formatUpperRoman(int32_t value) { return roman(value, true); }

// 18 has digit 17, which the added one moves from U+03C2 to U+03C3.
uft::Value formatLowerGreek(int32_t value) {
  // Alpha to rho, then sigma (U+03C3) to omega: final sigma U+03C2 is no numeral.
  return alphabetic(value, 24, [](uint32_t digit) { return 0x3b1 + digit + (digit >= 17 ? 1 : 0); });
}

uft::Value formatLowerCyrillic(int32_t value) {
  // From digit 9 on the letters shift by one, so 10 gives U+043A.
  return alphabetic(value, 25, [](uint32_t digit) { return 0x430 + digit + (digit >= 9 ? 1 : 0); });
}

uft::Value formatCounter(const uft::Value& style, const uft::Value& value) {
  // This also catches the null that an absent counter yields.
  if (!value.isInt()) return uft::Value();
  const int32_t n = value.asInt();
  switch (style.atomIndex()) {
    case uft::atoms::k_decimal:
      return formatDecimal(n);
    case uft::atoms::k_decimal_leading_zero:
      return formatDecimalLeadingZero(n);
    case uft::atoms::k_lower_alpha:
    case uft::atoms::k_lower_latin:
      return formatLowerAlpha(n);
    case uft::atoms::k_upper_alpha:
    case uft::atoms::k_upper_latin:
      return formatUpperAlpha(n);
    case uft::atoms::k_lower_roman:
      return formatLowerRoman(n);
    case uft::atoms::k_upper_roman:
      return formatUpperRoman(n);
    case uft::atoms::k_lower_greek:
      return formatLowerGreek(n);
    case uft::atoms::k_lower_cyrillic:
      return formatLowerCyrillic(n);
    default:
      return uft::Value();
  }
}

}  // namespace layout
