#pragma once

#include <cstddef>
#include <cstdint>

// Line-break opportunities by the pair-table method of the Unicode
// line-breaking algorithm (UAX #14): each character's line-break class, and
// the action for the gap between two characters read from a table by the
// class before and the class after, with spaces and mandatory breaks
// handled around the table.
namespace mtext {

// Line-break classes as the table counts them.
enum LineBreakClass : uint8_t {
  kLbNone = 0,
  kLbSA = 1,
  kLbXX = 2,
  kLbAI = 3,
  kLbOP = 4,
  kLbCL = 5,
  kLbQU = 6,
  kLbGL = 7,
  kLbNS = 8,
  kLbEX = 9,
  kLbSY = 10,
  kLbIS = 11,
  kLbPR = 12,
  kLbPO = 13,
  kLbNU = 14,
  kLbAL = 15,
  kLbID = 16,
  kLbIN = 17,
  kLbHY = 18,
  kLbBA = 19,
  kLbBB = 20,
  kLbB2 = 21,
  kLbZW = 22,
  kLbCM = 23,
  kLbWJ = 24,
  kLbCR = 25,
  kLbLF = 26,
  kLbNL = 27,
  kLbSG = 28,
  kLbCB = 29,
  kLbBK = 30,
  kLbSP = 31,
};

// Actions written for a gap; an action below 2 is a break opportunity.
enum LineBreakAction : uint8_t {
  kBreakDirect = 0,    // a break is allowed (also after a mandatory break)
  kBreakIndirect = 1,  // allowed, because spaces stand before the next character
  kBreakProhibited = 3,
};

// The class of a code point in the Unicode 5.1 data (XX past U+10FFFF),
// except that the soft hyphen is WJ (a word never breaks at it) and the
// Hangul classes, which the pair table has no rows for, are ID.
[[nodiscard]] uint8_t lineBreakClass(uint32_t codePoint);

// The class the pair resolution works with: AI, SG, XX and SA count as AL
// and CB as ID (UAX #14's rule for classes without a context of their own);
// the others stay.
[[nodiscard]] uint8_t resolvedLineBreakClass(uint8_t lineBreakClass);

// Writes breaks[k], the action for the gap after classes[k], for k < n;
// classes[-1] must be readable (it stands for the class before a leading
// space). Classes are resolved ones. After BK, LF, NL and a CR not
// followed by LF the gap is a break; before them there is none. Returns
// the count written (n).
size_t resolveLineBreaks(const uint8_t* classes, uint8_t* breaks, size_t n);

}  // namespace mtext
