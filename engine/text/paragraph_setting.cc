/*
 * Measures and sets ranges of a run, with the run's error word as the shared record of failure.
 * The width measurement feeds clusters to a line state and a glue accumulator and restarts both at
 * each usable break. The setting loop takes a slot, composes one line at its width and goes on
 * from the start that line gives for the next. Both can change the number of items, so the end of
 * the range moves as they work.
 */
#include "text/paragraph_setting.h"

#include <algorithm>

#include "text/annotation_fitting.h"
#include "text/glue_accumulator.h"
#include "text/line_breaker.h"
#include "text/line_composition.h"
#include "text/line_list.h"
#include "text/line_measurement.h"
#include "text/text_run.h"

namespace mtext::cts {

float minContentWidth(TextRun* run, int32_t start, int32_t end, LineBreaker* breaker) {
  if (TextRun::errorCode(run) != 0 || start >= end) return 0.0f;
  int32_t status = 0;
  GlueAccumulator* acc = GlueAccumulator::create(TextRun::client(run), &status);
  if (acc == nullptr) {
    TextRun::setError(run, status);
    return 0.0f;
  }
  if (TextRun::mayHoldReplacedItems(run)) {
    // Walks backwards so that a change in the item count at i does not move the indices still to
    // be visited.
    for (int32_t i = end - 1; i >= start; --i) end += TextRun::restoreReplacedItems(run, i, 1);
  }
  LineState st = LineState::begin(run, start, acc, 1);
  float result = 0.0f;
  // The child run of the annotation whose base is being measured: no
  // segment ends inside a base; one whose end was lost ends at the next
  // mandatory break or with the range.
  const void* open = nullptr;
  for (int32_t i = start; i < end;) {
    int32_t e = TextRun::clusterEnd(run, i, end);
    if (const void* starts = annotationStartingAt(run, i)) {
      open = starts;
      st.hasAnnotations = 1;
    }
    LineState::takeCluster(&st, breaker, run, i, e, end);
    if (open != nullptr && (e == end || TextRun::breakAction(run, e) == kMandatoryBreak ||
                            annotationEndingAt(run, e) == open)) {
      open = nullptr;
    }
    uint32_t boundary = TextRun::boundaryValue(run, e);
    if (open == nullptr && TextRun::breakAction(run, e) >= kBreakAllowed &&
        boundaryCharacterStart(boundary) != 0) {
      const OwnedAccumulator widened =
          st.hasAnnotations != 0 ? applyAnnotations(&st, run, breaker) : nullptr;
      // Segments with minimum lengths 30, 45 and 20 give 45. Annotations can widen a segment, so
      // the widened accumulator counts when there is one.
      result = std::max(result, GlueAccumulator::minimumLength(widened != nullptr ? widened.get() : acc));
      if (TextRun::errorCode(run) != 0) break;
      // The segment restarts at e; its deferred trailing clusters are dropped.
      GlueAccumulator::reset(acc);
      st = LineState::begin(run, e, acc, 1);
    }
    i = e;
  }
  // The break on an error also arrives here, so the accumulator is released either way.
  GlueAccumulator::destroy(acc);
  return result;
}

int32_t composeParagraph(TextRun* run, int32_t start, int32_t end, LineList* list,
                         int32_t hyphenationMode, LineBreaker* breaker, DecimalTest* decimalTest,
                         Hyphenator* hyphenator) {
  if (TextRun::errorCode(run) != 0 || start >= end) return start;
  int32_t d = start;
  while (end > d) {
    int32_t slot = LineList::takeNextSlot(list);
    if (LineList::errorCode(list) != 0) {
      TextRun::setError(run, LineList::errorCode(list));
      break;
    }
    if (slot < 0) break;
    LineListTabStops tabs{{tabStopSource}, list, slot};
    LineResult line{};
    int32_t newEnd = composeLines(run, d, end, LineList::slotWidth(list, slot),
                                  LineList::slotForceProgress(list, slot), hyphenationMode,
                                  breaker, &tabs.base, decimalTest, hyphenator, &line);
    // Tested before the write-back: a failed line records nothing in its slot, and d still names
    // its first item for the caller.
    if (TextRun::errorCode(run) != 0) break;
    LineList::setSlotNaturalLength(list, slot, line.naturalLength);
    LineList::setSlotHasTab(list, slot, line.hasTab);
    LineList::setSlotRange(list, slot, d, line.contentEnd, line.nextStart);
    LineList::setSlotSetLength(list, slot, line.setLength);
    d = line.nextStart;
    // nextStart and newEnd both count items after composing, so the old end must not be compared
    // with the new d.
    end = newEnd;
  }
  return d;
}

}  // namespace mtext::cts
