#include "pdf/text/logical_order.h"

#include <algorithm>
#include <cstddef>
#include <vector>

#include "pdf/text/text_classes.h"
#include "text/unicode_properties.h"

namespace quorrin::pdf::text {

namespace {

// The bidirectional classes of combining marks and of the signs that go
// with numbers (%, $, °...).
constexpr int32_t kBidiClassNonSpacingMark = 11;
constexpr int32_t kBidiClassNumberSign = 7;
constexpr int32_t kBidiClassCommonSeparator = 4;
constexpr int32_t kBidiClassNumberSeparator = 6;

bool isDigit(uint32_t c) { return c >= '0' && c <= '9'; }
bool isMark(uint32_t c) { return mtext::cts::bidiClass(static_cast<int32_t>(c)) == kBidiClassNonSpacingMark; }
bool isNumberSign(uint32_t c) { return mtext::cts::bidiClass(static_cast<int32_t>(c)) == kBidiClassNumberSign; }
// A separator that a number keeps between two of its digits (".", ",",
// ":", "/", "+", "-").
bool isNumberSeparator(uint32_t c) {
  const int32_t type = mtext::cts::bidiClass(static_cast<int32_t>(c));
  return type == kBidiClassCommonSeparator || type == kBidiClassNumberSeparator;
}
// A letter of a left-to-right script (digits are weak: they follow the
// text around them; marks take the direction of their letters).
bool isLeftToRightLetter(uint32_t c) {
  return !isRightToLeftChar(c) && !isDigit(c) && !isMark(c) && isNonWordChar(c) == 0;
}

float along(const TextLine& line, const PageChar& c) { return c.x0 * line.dx + c.y0 * line.dy; }

// Whether the right-to-left letters advance along the line in the order
// shown; false with fewer than two of them.
bool inVisualOrder(const TextLine& line) {
  const PageChar* previous = nullptr;
  bool advanced = false;
  for (const PageChar& c : line.chars) {
    if (!isRightToLeftChar(c.codePoint)) continue;
    if (previous != nullptr) {
      if (along(line, c) < along(line, *previous)) return false;
      advanced = true;
    }
    previous = &c;
  }
  return advanced;
}

// Left-to-right letters and digits keep their own order in right-to-left
// text.
bool keepsOrder(uint32_t c) { return isDigit(c) || isLeftToRightLetter(c); }

uint32_t mirrored(uint32_t c) { return static_cast<uint32_t>(mtext::cts::mirroredCharacter(static_cast<int32_t>(c))); }

bool isOpeningBracket(uint32_t c) { return c == '(' || c == '[' || c == '{'; }
bool isClosingBracket(uint32_t c) { return c == ')' || c == ']' || c == '}'; }

// Widens the run [first, last) of text read right to left (reversed and
// mirrored) over the bracket before it that pairs with a closing one of
// the run left open, and over the bracket after it that pairs with an
// opening one: a pair that encloses left-to-right text belongs to it.
void takePairedBrackets(const std::vector<PageChar>& chars, size_t from, size_t to, size_t& first, size_t& last) {
  std::vector<uint32_t> open;
  bool unopened = false;
  for (size_t i = first; i < last; ++i) {
    const uint32_t c = chars[i].codePoint;
    if (isOpeningBracket(c)) {
      open.push_back(c);
    } else if (isClosingBracket(c)) {
      if (!open.empty() && mirrored(open.back()) == c) {
        open.pop_back();
      } else if (open.empty()) {
        unopened = unopened || (first > from && mirrored(chars[first - 1].codePoint) == c);
      }
    }
  }
  if (unopened) --first;
  if (!open.empty() && last < to && chars[last].codePoint == mirrored(open.back())) ++last;
}

// Reverses [first, last), each letter staying before the marks drawn
// over it.
void reverseClusters(std::vector<PageChar>& chars, size_t first, size_t last) {
  auto it = [&](size_t i) { return chars.begin() + static_cast<std::ptrdiff_t>(i); };
  std::reverse(it(first), it(last));
  for (size_t i = first; i < last; ++i) {
    size_t base = i;
    while (base < last && isMark(chars[base].codePoint)) ++base;
    if (base > i && base < last) std::rotate(it(i), it(base), it(base + 1));
    i = base;
  }
}

void mirror(std::vector<PageChar>& chars, size_t first, size_t last) {
  for (size_t i = first; i < last; ++i) chars[i].codePoint = mirrored(chars[i].codePoint);
}

// Reverses [from, to), shown left to right, into reading order: the
// characters read right to left, those with mirrored forms (brackets) as
// their mirrors, except the runs that keep their own order and forms:
// from a left-to-right letter to the last letter or digit before the next
// right-to-left character (with what lies between them), and numbers
// (digits with the separators between them); each with the marks over its
// last letter, a number's signs and the brackets that pair around it.
void reverseSpan(std::vector<PageChar>& chars, size_t from, size_t to) {
  reverseClusters(chars, from, to);
  mirror(chars, from, to);
  size_t at = from;
  while (at < to) {
    if (!keepsOrder(chars[at].codePoint)) {
      ++at;
      continue;
    }
    size_t end = at + 1;
    size_t last = at + 1;
    if (isDigit(chars[at].codePoint)) {
      // A number after right-to-left text (one after left-to-right letters
      // reads with them): its digits with the separators between them.
      while (end < to && (isDigit(chars[end].codePoint) ||
                          (isNumberSeparator(chars[end].codePoint) && end + 1 < to && isDigit(chars[end + 1].codePoint)))) {
        ++end;
      }
      last = end;
    } else {
      while (end < to && !isRightToLeftChar(chars[end].codePoint)) {
        if (keepsOrder(chars[end].codePoint)) last = end + 1;
        ++end;
      }
    }
    while (last < to && isMark(chars[last].codePoint)) ++last;
    size_t first = at;
    if (first > from && isDigit(chars[first].codePoint) && isNumberSign(chars[first - 1].codePoint)) --first;
    if (last < to && isDigit(chars[last - 1].codePoint) && isNumberSign(chars[last].codePoint)) ++last;
    takePairedBrackets(chars, from, to, first, last);
    reverseClusters(chars, first, last);
    mirror(chars, first, last);
    at = std::max(end, last);
  }
}

}  // namespace

void putInLogicalOrder(TextLine& line) {
  if (!inVisualOrder(line)) return;
  std::vector<PageChar>& chars = line.chars;
  const auto rightToLeft =
      std::count_if(chars.begin(), chars.end(), [](const PageChar& c) { return isRightToLeftChar(c.codePoint); });
  const auto leftToRight =
      std::count_if(chars.begin(), chars.end(), [](const PageChar& c) { return isLeftToRightLetter(c.codePoint); });
  if (rightToLeft > leftToRight) {
    reverseSpan(chars, 0, chars.size());
    return;
  }
  size_t at = 0;
  while (at < chars.size()) {
    if (!isRightToLeftChar(chars[at].codePoint)) {
      ++at;
      continue;
    }
    size_t end = at + 1;
    size_t lastRightToLeft = at + 1;
    while (end < chars.size() && !isLeftToRightLetter(chars[end].codePoint)) {
      if (isRightToLeftChar(chars[end].codePoint)) lastRightToLeft = end + 1;
      ++end;
    }
    reverseSpan(chars, at, lastRightToLeft);
    at = end;
  }
}

}  // namespace quorrin::pdf::text
