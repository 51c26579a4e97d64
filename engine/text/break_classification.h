#pragma once

#include <cstdint>

#include "text/break_opportunity.h"

// Prepares a run for line composition: trim classes of character items,
// break classes of all items (from the line breaker) and the break action of
// every boundary of the range (from the break-opportunity iterator).
namespace mtext::cts {

class TextRun;
struct LineBreaker;

// Trim classes, break classes, then break actions of [start, end]: 2 at an
// opportunity, 3 after a mandatory break and at end, 1 elsewhere; actions the
// client set before are kept, except at end. Does nothing when the run has an
// error or start >= end.
void classifyBreaks(TextRun* run, int32_t start, int32_t end, LineBreaker* breaker);
// Trim and break classes, then every boundary of [start, end) no break and end
// mandatory.
void classifyWithoutBreaks(TextRun* run, int32_t start, int32_t end, LineBreaker* breaker);

void assignTrimClasses(TextRun* run, int32_t from, int32_t to, int32_t rotation,
                       LineBreaker* breaker);
void assignBreakClasses(TextRun* run, int32_t from, int32_t to, LineBreaker* breaker);

// The class source over a run's items for the break-opportunity iterator.
struct BreakClassRunSource {
  BreakClassSource base;
  const TextRun* run;
  const LineBreaker* breaker;
};
int32_t breakClassSource(const BreakClassSource* source, int32_t index);

}  // namespace mtext::cts
