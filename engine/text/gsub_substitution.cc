// GSUB single, multiple, alternate and ligature substitution.

#include <algorithm>

#include "text/opentype_layout.h"

namespace mtext::cts {

// A refused item leaves the run as it was. The result carries the position to go on from and the
// change in item count, which is 0 here.
LookupResult substituteSingleDelta(LookupContext* context) {
  int32_t at = context->position;
  if (!context->approves(&at, 1)) return LookupResult();
  // The delta is read as unsigned and the sum is cut to 16 bits, so negative deltas work by
  // wrapping: glyph 5 with delta 0xFFFE gives 0x10003, cut to glyph 3.
  uint32_t delta = context->window->readU16(context->status, context->subtable + 4);
  TextRun::setItemCode(context->run, at, int32_t((context->glyph(at) + delta) & 0xFFFF));
  return appliedResult(at + 1, 0);
}

LookupResult substituteSingleArray(LookupContext* context) {
  LayoutTable* window = context->window;
  int32_t at = context->position;
  // The coverage index comes from a different table than the glyph array, so it is checked against
  // the array's capped length before it is used as an index.
  if (context->coverageIndex >= cappedCount(window, context->status, context->subtable + 4, context->subtable + 6, 2)) {
    setError(context->status, kOtIndexOutOfRange);
    return LookupResult();
  }
  if (!context->approves(&at, 1)) return LookupResult();
  uint32_t glyph = window->readU16(context->status, context->subtable + 6 + 2 * context->coverageIndex);
  TextRun::setItemCode(context->run, at, int32_t(glyph));
  return appliedResult(at + 1, 0);
}

LookupResult substituteMultiple(LookupContext* context) {
  LayoutTable* window = context->window;
  int32_t* status = context->status;
  int32_t at = context->position;
  uint32_t sequence = indexedOffset(context->window, context->status, context->subtable, 4, context->coverageIndex);
  if (sequence == 0) return LookupResult();
  uint32_t count = cappedCount(window, status, sequence, sequence + 2, 2);
  if (count == 0) {
    setError(status, kOtEmptySequence);
    return LookupResult();
  }
  // Font data cannot make the run grow without end: each plan application
  // may add a bounded number of items.
  if (context->growthLeft != nullptr) {
    // One item is replaced by count items, so the cost is count - 1. A sequence of one glyph costs
    // nothing and passes even when nothing is left.
    if (int64_t(count) - 1 > *context->growthLeft) {
      setError(status, kOtGrowthLimit);
      return LookupResult();
    }
  }
  // Approval comes after the checks and before the budget is charged, so a refused substitution
  // uses up no growth.
  if (!context->approves(&at, 1)) return LookupResult();
  if (context->growthLeft != nullptr) *context->growthLeft -= int32_t(count) - 1;
  ClientMemory* memory = context->memory;
  auto* codes = static_cast<int32_t*>(memory->alloc(memory, sizeof(int32_t) * count));
  if (codes == nullptr) {
    setError(status, kOtSequenceCodes);
    return LookupResult();
  }
  for (uint32_t i = 0; i < count; ++i) codes[i] = int32_t(window->readU16(status, sequence + 2 + 2 * i));
  TextRun::replaceItemWithCodes(context->run, at, codes, int32_t(count));
  memory->free(memory, codes);
  // The walk goes on behind the inserted glyphs, so they are not substituted again: three glyphs
  // at position 4 give next position 7 and a growth of 2.
  return appliedResult(at + int32_t(count), int32_t(count) - 1);
}

LookupResult substituteAlternate(LookupContext* context) {
  LayoutTable* window = context->window;
  int32_t at = context->position;
  uint32_t set = indexedOffset(context->window, context->status, context->subtable, 4, context->coverageIndex);
  // A missing or empty set is no error, the lookup just does not apply. Otherwise the first
  // alternate is taken.
  if (set == 0 || window->readU16(context->status, set) == 0) return LookupResult();
  if (!context->approves(&at, 1)) return LookupResult();
  TextRun::setItemCode(context->run, at, int32_t(window->readU16(context->status, set + 2)));
  return appliedResult(at + 1, 0);
}

LookupResult substituteLigature(LookupContext* context) {
  LayoutTable* window = context->window;
  int32_t* status = context->status;
  TextRun* run = context->run;
  ClientMemory* memory = context->memory;
  uint32_t set = indexedOffset(context->window, context->status, context->subtable, 4, context->coverageIndex);
  if (set == 0) return LookupResult();
  uint32_t ligatureCount = cappedCount(window, status, set, set + 2, 2);
  MatchPositions buffer(memory);
  LookupResult result;
  // Ligatures are tried in the order of the font's set and the first that applies ends the loop,
  // so a longer ligature must be listed before its own prefix to win.
  for (uint32_t l = 0; l < ligatureCount && result.applied == 0; ++l) {
    uint32_t ligature = resolveOffset16(window, status, set, 2 + 2 * l);
    if (ligature == 0) continue;
    // The components after the first must fit in the table.
    int32_t componentCount = int32_t(cappedCount(window, status, ligature + 2, ligature + 2, 2));
    if (componentCount == 0) continue;
    int32_t* positions = buffer.reserve(uint32_t(componentCount));
    if (positions == nullptr) {
      setError(status, kOtLigaturePositions);
      break;
    }
    positions[0] = context->position;
    bool matched = true;
    bool contiguous = true;
    for (int32_t k = 1; k < componentCount && matched; ++k) {
      // Skipped items between two components are stepped over, but not beyond rangeEnd. They stay
      // in the run.
      int32_t at = positions[k - 1] + 1;
      while (at < context->rangeEnd && context->isSkipped(at)) ++at;
      if (at >= context->rangeEnd ||
          context->glyph(at) != window->readU16(status, ligature + 4 + 2 * uint32_t(k - 1))) {
        matched = false;
        break;
      }
      if (at != positions[k - 1] + 1) contiguous = false;
      positions[k] = at;
    }
    if (!matched || !context->approves(positions, componentCount)) continue;

    uint32_t ligatureGlyph = window->readU16(status, ligature);
    bool counted = context->gdef != nullptr &&
                   classValue(context->gdef, status, resolveOffset16(context->gdef, status, 0, 4), ligatureGlyph) ==
                       kGlyphLigature;
    // Component count of the parts already passed. A mark behind a later part is renumbered by it:
    // if the first part was itself a ligature of 2, marks behind the second part get 2 added.
    int32_t sum = 0;
    if (context->gdef != nullptr) {
      for (int32_t k = 0; k < componentCount; ++k) {
        int32_t stop = k + 1 < componentCount ? positions[k + 1] : context->rangeEnd;
        // This runs before the merge because it needs the old positions. It covers the marks
        // directly behind a component and stops at the first other glyph class.
        for (int32_t at = positions[k] + 1; at < stop && context->glyphClass(at) == kGlyphMark; ++at) {
          if (!counted) {
            TextRun::setItemLigatureComponent(run, at, 0);
          } else {
            int32_t number = TextRun::itemLigatureComponent(run, at) + sum;
            if (number < 0xFFFF) TextRun::setItemLigatureComponent(run, at, number);
          }
        }
        sum += TextRun::itemComponentCount(run, positions[k]);
      }
    }
    int32_t last = positions[componentCount - 1];
    if (context->mergedAwayFrom != nullptr) {
      // The walk goes on after the last component; the others keep their
      // slots until it ends.
      TextRun::mergeItemsInPlace(run, positions, componentCount, int32_t(ligatureGlyph));
      if (componentCount > 1) *context->mergedAwayFrom = std::min(*context->mergedAwayFrom, positions[1]);
    } else if (contiguous) {
      TextRun::mergeItemRange(run, positions[0], last + 1, int32_t(ligatureGlyph));
    } else {
      TextRun::mergeItems(run, positions, componentCount, int32_t(ligatureGlyph));
    }
    int32_t components = counted ? sum : 1;
    if (components < 0xFFFF) TextRun::setItemComponentCount(run, positions[0], components);
    // In-place merging keeps the slots, so nothing counts as removed. Otherwise components at 3, 5
    // and 6 remove two items, and the next position is 6 + 1 - 2 = 5.
    int32_t removed = context->mergedAwayFrom != nullptr ? 0 : componentCount - 1;
    result = appliedResult(last + 1 - removed, -removed);
  }
  return result;
}

}  // namespace mtext::cts
