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

// Pair-table action between two classes 0-26: 0 no break, 1 direct break,
// 2 break only with spaces between.
int32_t breakPairAction(int32_t before, int32_t after);

}  // namespace mtext::cts
