/*
 * Finds blanks, numbers and words in byte ranges given as begin and end pointers; the scanners
 * return the position where they stopped.
 */
#include "style/css_text_internal.h"

#include <cfloat>
#include <string>

#include "foundation/scanner.h"
#include "foundation/string.h"

namespace css {

TextBytes::TextBytes(const uft::Value& value)
    : m_text(value.isString() ? value : value.toString()) {
  if (m_text.isString()) {
    m_begin = uft::String::data(m_text);
    m_end = m_begin + uft::String::length(m_text);
  } else {
    m_begin = m_end = "";
  }
}

const char* skipBlanks(const char* begin, const char* end) {
  while (begin < end && isCssBlank(*begin)) ++begin;
  return begin;
}

const char* trimBlanks(const char* begin, const char* end) {
  while (end > begin && isCssBlank(end[-1])) --end;
  return end;
}

const char* scanNumber(const char* begin, const char* end, float* out) {
  const char* p = begin;
  if (p < end && (*p == '+' || *p == '-')) ++p;
  const char* digits = p;
  while (p < end && isDigit(*p)) ++p;
  bool whole = p != digits;
  // The dot counts only with a digit after it: "1.x" gives 1 and stops at the dot, while "." alone
  // fails.
  if (p + 1 < end && *p == '.' && isDigit(p[1])) {
    p += 2;
    while (p < end && isDigit(*p)) ++p;
  } else if (!whole) {
    return begin;
  }
  double number = 0;
  uft::parseDouble(begin, &number, p);
  *out = narrowToFloat(number);
  return p;
}

float narrowToFloat(double x) {
  // Clamping first turns large values and infinities into the largest finite float; NaN fails both
  // comparisons and reaches the cast.
  if (x > FLT_MAX) return FLT_MAX;
  if (x < -FLT_MAX) return -FLT_MAX;
  return static_cast<float>(x);
}

uft::Value lowerAtom(const char* begin, const char* end) {
  std::string text(begin, end);
  for (char& c : text) c = lowerAscii(c);
  return uft::String::atomFromBytes(text.data(), text.size());
}

bool equalsIgnoreCase(const char* begin, const char* end, const char* word) {
  for (; begin < end; ++begin, ++word) {
    // Testing for the word's end first stops a longer text such as "rgba" from reading past the
    // end of "rgb".
    if (*word == '\0' || lowerAscii(*begin) != *word) return false;
  }
  return *word == '\0';
}

}  // namespace css
