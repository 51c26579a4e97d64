#include "pdf/text/logical_order.h"

#include <algorithm>
#include <cstddef>
#include <vector>

#include "pdf/text/text_classes.h"

namespace quorrin::pdf::text {

namespace {

bool isDigit(uint32_t c) { return c >= '0' && c <= '9'; }
bool isBlank(uint32_t c) { return c == 0x20; }
// A letter of a left-to-right script (digits are weak: they follow the
// text around them).
bool isLeftToRightLetter(uint32_t c) { return !isRightToLeftChar(c) && !isDigit(c) && isNonWordChar(c) == 0; }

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

// Reverses [from, to) and puts back in their own order the runs in it of
// other than right-to-left characters that begin and end with a non-blank.
void reverseSpan(std::vector<PageChar>& chars, size_t from, size_t to) {
  std::reverse(chars.begin() + static_cast<std::ptrdiff_t>(from), chars.begin() + static_cast<std::ptrdiff_t>(to));
  size_t at = from;
  while (at < to) {
    const uint32_t c = chars[at].codePoint;
    if (isRightToLeftChar(c) || isBlank(c)) {
      ++at;
      continue;
    }
    size_t end = at + 1;
    size_t lastSolid = at + 1;
    while (end < to && !isRightToLeftChar(chars[end].codePoint)) {
      if (!isBlank(chars[end].codePoint)) lastSolid = end + 1;
      ++end;
    }
    std::reverse(chars.begin() + static_cast<std::ptrdiff_t>(at),
                 chars.begin() + static_cast<std::ptrdiff_t>(lastSolid));
    at = end;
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
