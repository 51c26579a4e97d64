/*
 * Finds positions in a range of a run by walking its entries one by one, writing nothing.
 */
#include "text/text_run_searches.h"

#include "text/text_run.h"
#include "text/text_run_internal.h"

namespace mtext::cts {

int32_t RunSearches::clusterStart(const TextRun* run, int32_t i) {
  // Part of no cluster when no entry at or before i has the flag: entry 0.
  while (i > 0 && boundaryBit29(TextRun::boundaryValue(run, i)) == 0) --i;
  return i;
}

int32_t RunSearches::nextBoundaryBit5(const TextRun* run, int32_t i, int32_t end) {
  // Entry i itself is not tested, so passing the result back in moves on to the next marked entry;
  // end means there is none.
  if (i >= end) return i;
  for (int32_t j = i + 1; j < end; ++j) {
    if (TextRun::boundaryBit5(run, j) != 0) return j;
  }
  return end;
}

int32_t RunSearches::nextNestedItem(const TextRun* run, int32_t i, int32_t end) {
  if (i >= end) return i;
  // Starts at i, not after it: to find a further nested item the caller must pass the found index
  // plus one.
  for (int32_t j = i; j < end; ++j) {
    if (TextRun::itemKind(run, j) == 4) return j;
  }
  return end;
}

namespace {

template <typename Same>
int32_t spanEnd(const TextRun* run, int32_t i, int32_t end, Same same) {
  // Later items are compared with item i, not with their neighbour. The result is at least i + 1,
  // even for i >= end, so a loop stepping by it moves forward.
  if (i + 1 >= end) return i + 1;
  for (int32_t j = i + 1; j < end; ++j) {
    if (!same(RunRecords::item(run, i), RunRecords::item(run, j), j)) return j;
  }
  return end;
}

}  // namespace

int32_t RunSearches::scriptSpanEnd(const TextRun* run, int32_t i, int32_t end) {
  return spanEnd(run, i, end, [&](const Item&, const Item&, int32_t j) {
    return TextRun::itemScript(run, i) == TextRun::itemScript(run, j);
  });
}

int32_t RunSearches::fontSpanEnd(const TextRun* run, int32_t i, int32_t end) {
  return spanEnd(run, i, end,
                 [](const Item& a, const Item& b, int32_t) { return a.font == b.font; });
}

int32_t RunSearches::scaleSpanEnd(const TextRun* run, int32_t i, int32_t end) {
  return spanEnd(run, i, end,
                 [](const Item& a, const Item& b, int32_t) { return a.size == b.size; });
}

}  // namespace mtext::cts
