#pragma once

#include <cstdint>

// Line-break opportunities by the pair-table method of UAX #14. The iterator
// knows nothing of runs: a class source gives the line-break class of each
// position (classes 0-25 in the order of the UAX #14 pair table, 26 an inline
// object, 27 BK, 28 CR, 29 LF, 30 NL, 31 SP, 32-35 read as AL).
namespace mtext::cts {

// Callers embed this as the first member of their own source record.
struct BreakClassSource {
  int32_t (*classAt)(const BreakClassSource* source, int32_t index);
};

constexpr int32_t kBreakOpportunity = 2;
constexpr int32_t kBreakMandatory = 1;

// The next position p with position < p <= end. *kind is kBreakOpportunity
// when a break may fall before item p, kBreakMandatory when the text must break
// at p (after a mandatory-break character) or p is end.
int32_t nextBreakOpportunity(int32_t position, int32_t end, const BreakClassSource* source,
                             int32_t* kind);

namespace break_pairs {
constexpr int32_t kClassCM = 19;
constexpr int32_t kClassWJ = 20;
constexpr int32_t kClassAL = 11;
constexpr int32_t kClassBK = 27;
constexpr int32_t kClassCR = 28;
constexpr int32_t kClassLF = 29;
constexpr int32_t kClassNL = 30;
constexpr int32_t kClassSP = 31;

// 27 rows (class before) by 27 columns (class after), two bits an entry,
// four entries a byte with the first in the top bits.
extern const uint8_t kPairTable[27][7];

inline bool isHardBreak(int32_t c) { return c == kClassBK || c == kClassLF || c == kClassNL; }
}  // namespace break_pairs

// Pair-table action between two classes 0-26: 0 no break, 1 direct break,
// 2 break only with spaces between.
inline int32_t breakPairAction(int32_t before, int32_t after) {
  if (before < 0 || before > 26 || after < 0 || after > 26) return 1;
  return (break_pairs::kPairTable[before][after / 4] >> (2 * (3 - after % 4))) & 3;
}

// nextBreakOpportunity with the class of each index read by classAt(index):
// inlined where the walk knows its source.
template <typename ClassAt>
int32_t breakOpportunityAfter(int32_t position, int32_t end, ClassAt classAt, int32_t* kind) {
  using namespace break_pairs;
  int32_t c0 = classAt(position);
  *kind = kBreakMandatory;
  if (isHardBreak(c0)) return position + 1;
  int32_t current = c0;
  bool afterSpace = false;
  if (c0 >= 32 && c0 <= 35) {
    current = kClassAL;
  } else if (c0 == kClassSP) {
    current = kClassWJ;
    afterSpace = true;
  }
  for (int32_t i = position + 1; i < end; ++i) {
    int32_t c = classAt(i);
    if (c >= 32 && c <= 35) c = kClassAL;
    if (current == kClassCR) return c == kClassLF ? i + 1 : i;
    if (isHardBreak(c)) return i + 1;
    if (c == kClassCR) {
      current = kClassCR;
      continue;
    }
    if (c == kClassSP) {
      afterSpace = true;
      continue;
    }
    // Classes outside the pair table (an unexpected value from a source)
    // break directly.
    int32_t e = breakPairAction(current, c);
    if (e == 1 || (e == 2 && afterSpace)) {
      *kind = kBreakOpportunity;
      return i;
    }
    if (c != kClassCM || afterSpace) current = c;
    afterSpace = false;
  }
  return end;
}

}  // namespace mtext::cts
