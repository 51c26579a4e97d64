#pragma once

// Byte-level helpers shared by the style-value parsers: the text of a Value,
// blanks, CSS numbers and atoms made from byte ranges.

#include <cstddef>

#include "foundation/value.h"

namespace css {

// The first characters of every numeric value parser.
inline constexpr char kNumberFirstChars[] = "01234567890.+-";

// The UTF-8 bytes of a Value's string form, kept alive as long as this
// object: a string is read in place, anything else through toString (so null
// reads as "null").
class TextBytes {
 public:
  explicit TextBytes(const uft::Value& value);
  [[nodiscard]] const char* begin() const { return m_begin; }
  [[nodiscard]] const char* end() const { return m_end; }
  [[nodiscard]] size_t size() const { return static_cast<size_t>(m_end - m_begin); }

 private:
  uft::Value m_text;
  const char* m_begin;
  const char* m_end;
};

// CSS white space: space, tab, line feed, carriage return, form feed.
[[nodiscard]] inline bool isCssBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}
[[nodiscard]] inline bool isAsciiLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
[[nodiscard]] inline bool isDigit(char c) { return c >= '0' && c <= '9'; }
[[nodiscard]] inline char lowerAscii(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
}

// The first non-blank position at or after begin, or end.
[[nodiscard]] const char* skipBlanks(const char* begin, const char* end);
// The end of [begin, end) without its trailing blanks.
[[nodiscard]] const char* trimBlanks(const char* begin, const char* end);
// A CSS number: optional sign, then digits with an optional fraction, or a
// fraction alone ("12", "1.5", ".5"); no exponent. Returns the position after
// it, or begin when none starts there (out is then left alone).
const char* scanNumber(const char* begin, const char* end, float* out);
// x as a float, saturated at the float range (NaN stays NaN).
[[nodiscard]] float narrowToFloat(double x);
// The atom of the bytes with ASCII letters lowered.
[[nodiscard]] uft::Value lowerAtom(const char* begin, const char* end);
// True when [begin, end) equals the lower-case ASCII word, ignoring case.
[[nodiscard]] bool equalsIgnoreCase(const char* begin, const char* end, const char* word);

}  // namespace css
