/*
 * Orders the items of a line from left to right by simple character classes, and prepares line
 * levels and a starting pen from the stored bidirectional levels. For the first task, each neutral
 * combines the state left by earlier characters with a look ahead; the direction bytes are then
 * grouped into runs and laid out from the right edge. The run's seen-right-to-left flag is set on
 * the way and read for later neutrals and lines, so the sequence in which lines are handled can
 * affect the result.
 */
#include "text/right_to_left_order.h"

#include <algorithm>

#include "text/text_run.h"
#include "text/unicode_properties.h"

namespace mtext::cts {
namespace {

enum class CharClass { kRightToLeft, kLeftToRight, kDigit, kNeutral };

constexpr int32_t kBidiClassL = 8;

bool isRightToLeftLetter(int32_t c) {
  // The ranges leave out 0x0660 to 0x066D and 0x06F0 to 0x06F9, which hold the Arabic-Indic
  // digits. Those pass on to the test for 0x100 and above in classOf, and so read left to right as
  // strong characters.
  return (c >= 0x0590 && c <= 0x05FF) || (c >= 0x0600 && c <= 0x065F) ||
         (c >= 0x066E && c <= 0x06EF) || (c >= 0x06FA && c <= 0x06FF);
}

bool isRightToLeftMark(int32_t c) {
  return (c >= 0x05B0 && c <= 0x05BC) || c == 0x05C1 || c == 0x05C2 ||
         (c >= 0x064B && c <= 0x0658) || c == 0x0670 || (c >= 0x06D6 && c <= 0x06DC) ||
         (c >= 0x06DF && c <= 0x06E8) || (c >= 0x06EA && c <= 0x06ED);
}

// Items that are not characters carry a control value and class as neutral.
// Latin-1 letters are left to right by their bidirectional class.
CharClass classOf(const TextRun* run, int32_t i) {
  int32_t c = TextRun::itemCharacter(run, i);
  if (isRightToLeftLetter(c)) return CharClass::kRightToLeft;
  if (c >= '0' && c <= '9') return CharClass::kDigit;
  if (c >= 0x100) return CharClass::kLeftToRight;
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) return CharClass::kLeftToRight;
  if (c >= 0x80 && bidiClass(c) == kBidiClassL) return CharClass::kLeftToRight;
  return CharClass::kNeutral;
}

bool isSeparator(int32_t c) { return c == ',' || c == '.' || c == '/' || c == '-' || c == ':'; }

struct LineState {
  bool numberPending = false;
  // Starts true, so neutrals before the first strong character behave as if they followed
  // right-to-left text.
  bool previousRightToLeft = true;  // direction of the last strong character
  bool sawLeftToRight = false;
  bool sawRightToLeft = false;
};

struct LookAhead {
  bool reachedEnd = true;
  bool nextRightToLeft;
  bool separator = false;
  bool digitAhead = false;
};

// Finds what decides the neutral at offset t. After a number, the next item that is not neutral
// settles it; otherwise digits are only noted and the search goes on to a strong character. If
// none turns up, reachedEnd stays true even when digits were seen.
LookAhead lookAhead(const TextRun* run, int32_t start, int32_t t, int32_t n, const LineState& s) {
  LookAhead a;
  a.nextRightToLeft = s.previousRightToLeft;
  for (int32_t j = t + 1; j < n; ++j) {
    CharClass k = classOf(run, start + j);
    if (k == CharClass::kNeutral) continue;
    if (k == CharClass::kDigit) {
      a.digitAhead = true;
      if (j == t + 1 && s.numberPending) {
        a.separator = isSeparator(TextRun::itemCharacter(run, start + t));
      } else if (!s.numberPending) {
        continue;
      }
    } else {
      a.nextRightToLeft = k == CharClass::kRightToLeft;
    }
    a.reachedEnd = false;
    return a;
  }
  return a;
}

// The direction of the neutral at t; updates the state.
uint8_t neutralDirection(const LookAhead& a, int32_t t, int32_t n, LineState* s) {
  // Neutrals with nothing decisive after them go right to left, and a pending number stays pending
  // for the next neutral.
  if (a.reachedEnd) return 1;
  bool last = t >= n - 1;
  uint8_t dir;
  if (s->numberPending) {
    // In "1,2" the comma is a separator directly before a digit and gets 0, which keeps the number
    // in one run. In "1 2" the space gets 1 and splits the digits into two runs, so the 2 ends up
    // left of the 1.
    dir = (a.separator || (!a.digitAhead && !a.nextRightToLeft && !last)) ? 0 : 1;
  } else {
    dir = (!s->previousRightToLeft && (a.digitAhead || (!a.nextRightToLeft && !last))) ? 0 : 1;
  }
  s->numberPending = false;
  return dir;
}

// What the classification of a line found.
struct LineClasses {
  bool strong;             // a strong character
  bool rightToLeftLetter;  // a right-to-left one among them
  bool hebrewOrArabic;     // the first item's locale is Hebrew or Arabic
};

// Classifies the line and mirrors neutrals read right to left.
LineClasses classify(TextRun* run, int32_t start, int32_t n, uint8_t* marks, uint8_t* dir) {
  LineState s;
  bool hebrewOrArabic = n > 0 && TextRun::isHebrewOrArabicItem(run, start) != 0;
  for (int32_t t = 0; t < n; ++t) {
    int32_t i = start + t;
    marks[t] = 0;
    switch (classOf(run, i)) {
      case CharClass::kRightToLeft:
        dir[t] = 1;
        marks[t] = isRightToLeftMark(TextRun::itemCharacter(run, i)) ? 1 : 0;
        TextRun::setSeenRightToLeft(run);
        s.previousRightToLeft = true;
        s.numberPending = false;
        s.sawRightToLeft = true;
        break;
      case CharClass::kLeftToRight:
        dir[t] = 0;
        s.previousRightToLeft = false;
        s.numberPending = false;
        s.sawLeftToRight = true;
        break;
      case CharClass::kDigit:
        dir[t] = 0;
        s.numberPending = true;
        break;
      case CharClass::kNeutral: {
        LookAhead a = lookAhead(run, start, t, n, s);
        dir[t] = neutralDirection(a, t, n, &s);
        // The glyph is swapped only at an even bidirectional level, and a negative mirrored glyph
        // leaves the item's code as it is.
        bool mirror = (hebrewOrArabic || TextRun::seenRightToLeft(run) != 0) &&
                      (a.nextRightToLeft || s.sawRightToLeft) &&
                      (TextRun::itemBidiLevel(run, i) & 1) == 0 && dir[t] == 1 &&
                      TextRun::itemMirroredGlyph(run, i) >= 0;
        if (mirror) TextRun::setItemCode(run, i, TextRun::itemMirroredGlyph(run, i));
        break;
      }
    }
  }
  return {s.sawLeftToRight || s.sawRightToLeft, s.sawRightToLeft, hebrewOrArabic};
}

}  // namespace

int32_t orderRightToLeftLine(TextRun* run, int32_t start, int32_t end, int32_t* order,
                             uint8_t* marks, uint8_t* dir) {
  int32_t n = end - start;
  if (n <= 0) return TextRun::seenRightToLeft(run);
  const LineClasses classes = classify(run, start, n, marks, dir);
  // One right-to-left letter is enough, even in a mostly Latin line. A line with no strong
  // character, such as digits alone, follows the locale or the flag left by earlier text.
  bool rightToLeft =
      classes.rightToLeftLetter || (!classes.strong && (classes.hebrewOrArabic || TextRun::seenRightToLeft(run) != 0));
  if (!rightToLeft) {
    for (int32_t v = 0; v < n; ++v) order[v] = v;
    return 0;
  }
  // Runs of one direction from the right edge; right-to-left runs reversed.
  for (int32_t s = 0; s < n;) {
    int32_t e = s;
    while (e + 1 < n && dir[e + 1] == dir[s]) ++e;
    for (int32_t k = s; k <= e; ++k) {
      // order maps a visual position to an offset in the line. With directions 1 1 0 0 1, offsets
      // 0 and 1 go to positions 4 and 3, offsets 2 and 3 keep their sequence at 1 and 2, and
      // offset 4 goes to 0, giving order 4 2 3 1 0.
      int32_t v = dir[s] == 0 ? n - 1 - e + (k - s) : n - 1 - k;
      order[v] = k;
    }
    s = e + 1;
  }
  return 1;
}

void copyLineLevels(TextRun* run, int32_t from, int32_t to) {
  for (int32_t i = from; i < to; ++i) {
    TextRun::setItemLineLevel(run, i, TextRun::itemBidiLevel(run, i));
    if (TextRun::itemKind(run, i) == 4) {
      TextRun* nested = TextRun::nestedRun(run, i);
      if (nested != nullptr) copyLineLevels(nested, 0, TextRun::itemCount(nested));
    }
  }
}

void prepareLineLevels(TextRun* run, int32_t start, int32_t baseFrom, int32_t end) {
  copyLineLevels(run, start, baseFrom);
  int32_t level = TextRun::paragraphLevel(run) & 0x7F;
  // Items from baseFrom on take the paragraph level instead of their own. The maximum keeps the
  // loop inside the line when baseFrom lies before start.
  for (int32_t i = std::max(baseFrom, start); i < end; ++i) TextRun::setItemLineLevel(run, i, level);
}

float lineStartAdvance(TextRun* run, int32_t baseFrom, int32_t end) {
  float pen = 0.0f;
  if ((TextRun::paragraphLevel(run) & 1) == 0) return pen;
  for (int32_t i = baseFrom; i < end; ++i) {
    // In a right-to-left paragraph the pen starts left of zero by the full width of the items from
    // baseFrom on: advances of 3 and 4 without extra space give -7.
    pen -= (TextRun::itemSpaceBefore(run, i) + TextRun::itemAdvance(run, i)) +
           TextRun::itemSpaceAfter(run, i);
  }
  return pen;
}

}  // namespace mtext::cts
