// Context and chained context rules matched by coverages (format 3).

#include "text/opentype_layout.h"

namespace mtext::cts {

namespace {

constexpr int32_t kStackPositions = 64;
constexpr int32_t kOtCoverageContextInput = 0x06DB1407;

// Whether the glyph is covered by Coverage k of an array of 16-bit offsets
// that are relative to the subtable.
bool coveredBy(const LookupContext* context, uint32_t array, uint32_t k, int32_t at) {
  uint32_t offset = context->window->readU16(context->status, array + 2 * k);
  if (offset == 0) return false;
  return coverageIndex(context->window, context->status, context->subtable + offset, context->glyph(at)) != kNotCovered;
}

}  // namespace

LookupResult applyCoverageContext(LookupContext* context, int32_t chained) {
  TableWindow* window = context->window;
  int32_t* status = context->status;
  uint32_t subtable = context->subtable;
  uint32_t cursor = subtable + 2;
  uint32_t backtrackCount = 0;
  uint32_t backtrack = 0;
  if (chained != 0) {
    backtrackCount = cappedCount(window, status, cursor, cursor + 2, 2);
    backtrack = cursor + 2;
    cursor = backtrack + 2 * backtrackCount;
  }
  uint32_t inputCount = cappedCount(window, status, cursor, cursor + 2, 2);
  if (inputCount == 0) {
    setError(status, kOtCoverageContextInput);
    return LookupResult();
  }
  uint32_t input = cursor + (chained != 0 ? 2 : 4);
  uint32_t lookaheadCount = 0;
  uint32_t lookahead = 0;
  uint32_t recordCount = 0;
  uint32_t records = 0;
  if (chained != 0) {
    cursor = input + 2 * inputCount;
    lookaheadCount = cappedCount(window, status, cursor, cursor + 2, 2);
    lookahead = cursor + 2;
    cursor = lookahead + 2 * lookaheadCount;
    recordCount = cappedCount(window, status, cursor, cursor + 2, 4);
    records = cursor + 2;
  } else {
    recordCount = cappedCount(window, status, subtable + 4, input + 2 * inputCount, 4);
    records = input + 2 * inputCount;
  }
  if (backtrackCount != 0) {
    bool reversed = backtrackCount >= 2 && context->backtrackOrder != nullptr &&
                    context->backtrackOrder(context->backtrackData) != 0;
    int32_t at = context->position;
    for (uint32_t j = 0; j < backtrackCount; ++j) {
      do {
        --at;
      } while (at >= context->lowerBound && context->isSkipped(at));
      if (at < context->lowerBound) return LookupResult();
      uint32_t k = reversed ? backtrackCount - 1 - j : j;
      if (!coveredBy(context, backtrack, k, at)) return LookupResult();
    }
  }
  if (!coveredBy(context, input, 0, context->position)) return LookupResult();
  int32_t stackPositions[kStackPositions];
  int32_t* positions = stackPositions;
  if (inputCount > uint32_t(kStackPositions)) {
    positions = static_cast<int32_t*>(context->memory->alloc(context->memory, sizeof(int32_t) * inputCount));
    if (positions == nullptr) {
      setError(status, kOtLigaturePositions);
      return LookupResult();
    }
  }
  LookupResult result;
  bool matched = true;
  positions[0] = context->position;
  for (uint32_t k = 1; k < inputCount && matched; ++k) {
    int32_t at = positions[k - 1] + 1;
    while (at < context->rangeEnd && context->isSkipped(at)) ++at;
    matched = at < context->rangeEnd && coveredBy(context, input, k, at);
    positions[k] = at;
  }
  if (matched) matched = context->approves(positions, int32_t(inputCount));
  if (matched) {
    int32_t at = positions[inputCount - 1];
    for (uint32_t k = 0; k < lookaheadCount && matched; ++k) {
      ++at;
      while (at < context->lookaheadLimit && context->isSkipped(at)) ++at;
      matched = at < context->lookaheadLimit && coveredBy(context, lookahead, k, at);
    }
  }
  if (matched) result = applyNestedLookups(context, int32_t(recordCount), records, positions, int32_t(inputCount));
  if (positions != stackPositions) context->memory->free(context->memory, positions);
  return result;
}

}  // namespace mtext::cts
