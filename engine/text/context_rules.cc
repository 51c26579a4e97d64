// Context and chained context rules: by glyph sequences (format 1), class
// sequences (format 2) and coverage sequences (format 3).

#include "text/opentype_layout.h"

namespace mtext::cts {

namespace {


// Whether the glyph is covered by Coverage k of an array of 16-bit offsets
// that are relative to the subtable.
bool coveredBy(const LookupContext* context, uint32_t array, uint32_t k, int32_t at) {
  uint32_t offset = context->window->readU16(context->status, array + 2 * k);
  if (offset == 0) return false;
  return coverageIndex(context->window, context->status, context->subtable + offset, context->glyph(at)) != kNotCovered;
}

// How the values of a rule of format 1 or 2 are compared with glyphs: by id,
// or by class in the ClassDef of the sequence (backtrack, input, lookahead).
struct RuleMatcher {
  const LookupContext* context;
  uint32_t classDefs[3];  // all 0 for glyph ids
  bool byClass;

  bool matches(int32_t sequence, int32_t at, uint32_t value) const {
    uint32_t glyph = context->glyph(at);
    if (!byClass) return glyph == value;
    return uint32_t(classValue(context->window, context->status, classDefs[sequence], glyph)) == value;
  }
};

enum : int32_t { kBacktrack, kInput, kLookahead };

// Walks one rule: backtrack (chained only), input and lookahead (chained
// only) from the context's position. Fills `positions` with the input
// positions; false on a mismatch or a failed walk.
bool matchBacktrack(const RuleMatcher& matcher, uint32_t values, uint32_t count) {
  const LookupContext* context = matcher.context;
  int32_t at = context->position;
  for (uint32_t j = 0; j < count; ++j) {
    do {
      --at;
    } while (at >= context->lowerBound && context->isSkipped(at));
    if (at < context->lowerBound) return false;
    if (!matcher.matches(kBacktrack, at, context->window->readU16(context->status, values + 2 * j))) return false;
  }
  return true;
}

bool matchInput(const RuleMatcher& matcher, uint32_t values, uint32_t count, int32_t* positions) {
  const LookupContext* context = matcher.context;
  positions[0] = context->position;
  for (uint32_t k = 1; k < count; ++k) {
    int32_t at = positions[k - 1] + 1;
    while (at < context->rangeEnd && context->isSkipped(at)) ++at;
    if (at >= context->rangeEnd) return false;
    if (!matcher.matches(kInput, at, context->window->readU16(context->status, values + 2 * (k - 1)))) return false;
    positions[k] = at;
  }
  return true;
}

bool matchLookahead(const RuleMatcher& matcher, uint32_t values, uint32_t count, int32_t last) {
  const LookupContext* context = matcher.context;
  int32_t at = last;
  for (uint32_t k = 0; k < count; ++k) {
    ++at;
    while (at < context->lookaheadLimit && context->isSkipped(at)) ++at;
    if (at >= context->lookaheadLimit) return false;
    if (!matcher.matches(kLookahead, at, context->window->readU16(context->status, values + 2 * k))) return false;
  }
  return true;
}

// Formats 1 and 2 of context (chained 0) and chained context (chained 1)
// subtables: the rules of the selected rule set in stored order; the first
// that matches and is approved applies.
LookupResult applyRuleSets(LookupContext* context, int32_t format, int32_t chained) {
  TableWindow* window = context->window;
  int32_t* status = context->status;
  uint32_t subtable = context->subtable;
  RuleMatcher matcher{context, {0, 0, 0}, format == 2};
  uint32_t ruleSet = 0;
  if (format == 1) {
    ruleSet = indexedOffset(window, status, subtable, 4, context->coverageIndex);
  } else {
    uint32_t classSetCount = chained != 0 ? 10 : 6;
    if (chained != 0) {
      for (uint32_t k = 0; k < 3; ++k) matcher.classDefs[k] = resolveOffset16(window, status, subtable, 4 + 2 * k);
    } else {
      uint32_t classDef = resolveOffset16(window, status, subtable, 4);
      matcher.classDefs[0] = matcher.classDefs[1] = matcher.classDefs[2] = classDef;
    }
    int32_t inputClass = classValue(window, status, matcher.classDefs[kInput], context->glyph(context->position));
    // A class beyond the class sets has no rules (not an error of the font).
    if (uint32_t(inputClass) >= window->readU16(status, subtable + classSetCount)) return LookupResult();
    ruleSet = resolveOffset16(window, status, subtable, classSetCount + 2 + 2 * uint32_t(inputClass));
  }
  if (ruleSet == 0) return LookupResult();
  uint32_t ruleCount = cappedCount(window, status, ruleSet, ruleSet + 2, 2);
  MatchPositions buffer(context->memory);
  for (uint32_t r = 0; r < ruleCount; ++r) {
    uint32_t rule = resolveOffset16(window, status, ruleSet, 2 + 2 * r);
    if (rule == 0) continue;
    uint32_t cursor = rule;
    uint32_t backtrackCount = 0;
    uint32_t backtrack = 0;
    if (chained != 0) {
      backtrackCount = cappedCount(window, status, cursor, cursor + 2, 2);
      backtrack = cursor + 2;
      cursor = backtrack + 2 * backtrackCount;
    }
    // The stored input values start with the second input glyph.
    uint32_t inputCount = cappedCount(window, status, cursor, cursor + (chained != 0 ? 2 : 4), 2);
    if (inputCount == 0) {
      setError(status, chained != 0 ? kOtChainContextInput : kOtContextInput);
      return LookupResult();
    }
    uint32_t input = cursor + (chained != 0 ? 2 : 4);
    uint32_t lookaheadCount = 0;
    uint32_t lookahead = 0;
    uint32_t recordCount = 0;
    uint32_t records = 0;
    if (chained != 0) {
      cursor = input + 2 * (inputCount - 1);
      lookaheadCount = cappedCount(window, status, cursor, cursor + 2, 2);
      lookahead = cursor + 2;
      cursor = lookahead + 2 * lookaheadCount;
      recordCount = cappedCount(window, status, cursor, cursor + 2, 4);
      records = cursor + 2;
    } else {
      records = input + 2 * (inputCount - 1);
      recordCount = cappedCount(window, status, rule + 2, records, 4);
    }
    int32_t* positions = buffer.reserve(inputCount);
    if (positions == nullptr) {
      setError(status, kOtLigaturePositions);
      if (chained != 0) continue;
      return LookupResult();
    }
    if (!matchBacktrack(matcher, backtrack, backtrackCount)) continue;
    if (!matchInput(matcher, input, inputCount, positions)) continue;
    if (!matchLookahead(matcher, lookahead, lookaheadCount, positions[inputCount - 1])) continue;
    if (!context->approves(positions, int32_t(inputCount))) continue;
    return applyNestedLookups(context, int32_t(recordCount), records, positions, int32_t(inputCount));
  }
  return LookupResult();
}

}  // namespace

LookupResult applyContextGlyphs(LookupContext* context) { return applyRuleSets(context, 1, 0); }
LookupResult applyContextClasses(LookupContext* context) { return applyRuleSets(context, 2, 0); }
LookupResult applyChainContextGlyphs(LookupContext* context) { return applyRuleSets(context, 1, 1); }
LookupResult applyChainContextClasses(LookupContext* context) { return applyRuleSets(context, 2, 1); }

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
  MatchPositions buffer(context->memory);
  int32_t* positions = buffer.reserve(inputCount);
  if (positions == nullptr) {
    setError(status, kOtLigaturePositions);
    return LookupResult();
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
  return result;
}

}  // namespace mtext::cts
