// Context and chained context rules: by glyph sequences (format 1), class
// sequences (format 2) and coverage sequences (format 3).

#include "text/lookup_dispatch_internal.h"

namespace mtext::cts {

RuleLayout readRule(LayoutTable* window, int32_t* status, uint32_t start, bool chained, bool firstInputStored) {
  RuleLayout rule;
  uint32_t cursor = start;
  if (chained) {
    rule.backtrackCount = cappedCount(window, status, cursor, cursor + 2, 2);
    rule.backtrack = cursor + 2;
    cursor = rule.backtrack + 2 * rule.backtrackCount;
  }
  rule.input = cursor + (chained ? 2 : 4);
  rule.inputCount = cappedCount(window, status, cursor, rule.input, 2);
  if (rule.inputCount == 0) return rule;
  uint32_t inputEnd = rule.input + 2 * (firstInputStored ? rule.inputCount : rule.inputCount - 1);
  if (chained) {
    rule.lookaheadCount = cappedCount(window, status, inputEnd, inputEnd + 2, 2);
    rule.lookahead = inputEnd + 2;
    uint32_t recordsAt = rule.lookahead + 2 * rule.lookaheadCount;
    rule.recordCount = cappedCount(window, status, recordsAt, recordsAt + 2, 4);
    rule.records = recordsAt + 2;
  } else {
    rule.records = inputEnd;
    rule.recordCount = cappedCount(window, status, cursor + 2, rule.records, 4);
  }
  return rule;
}

namespace {

// How the stored values of a rule are compared with glyphs: glyph ids
// (format 1), classes in the ClassDef of the sequence (format 2: backtrack,
// input, lookahead), or Coverage offsets relative to the subtable (format 3).
struct RuleMatcher {
  const LookupContext* context;
  int32_t format;
  uint32_t classDefs[3];

  bool matches(int32_t sequence, int32_t at, uint32_t value) const {
    uint32_t glyph = context->glyph(at);
    switch (format) {
      case 1:
        return glyph == value;
      case 2:
        return uint32_t(classValue(context->window, context->status, classDefs[sequence], glyph)) == value;
      default:
        return value != 0 &&
               coverageIndex(context->window, context->status, context->subtable + value, glyph) != kNotCovered;
    }
  }
};

enum : int32_t { kBacktrack, kInput, kLookahead };

// The walks of a rule from the context's position: backtrack (value j
// against the j-th glyph found walking backward, or value count - 1 - j in
// the reversed order), input (the first glyph is the current one; values
// for the second on) filling `positions`, and lookahead. Each is false on a
// mismatch or a failed walk.
bool matchBacktrack(const RuleMatcher& matcher, uint32_t values, uint32_t count, bool reversed) {
  const LookupContext* context = matcher.context;
  int32_t at = context->position;
  for (uint32_t j = 0; j < count; ++j) {
    do {
      --at;
    } while (at >= context->lowerBound && context->isSkipped(at));
    if (at < context->lowerBound) return false;
    uint32_t k = reversed ? count - 1 - j : j;
    if (!matcher.matches(kBacktrack, at, context->window->readU16(context->status, values + 2 * k))) return false;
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
  LayoutTable* window = context->window;
  int32_t* status = context->status;
  uint32_t subtable = context->subtable;
  RuleMatcher matcher{context, format, {0, 0, 0}};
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
    RuleLayout layout = readRule(window, status, rule, chained != 0, false);
    uint32_t inputCount = layout.inputCount;
    if (inputCount == 0) {
      setError(status, chained != 0 ? kOtChainContextInput : kOtContextInput);
      return LookupResult();
    }
    int32_t* positions = buffer.reserve(inputCount);
    if (positions == nullptr) {
      setError(status, kOtLigaturePositions);
      if (chained != 0) continue;
      return LookupResult();
    }
    if (!matchBacktrack(matcher, layout.backtrack, layout.backtrackCount, false)) continue;
    if (!matchInput(matcher, layout.input, inputCount, positions)) continue;
    if (!matchLookahead(matcher, layout.lookahead, layout.lookaheadCount, positions[inputCount - 1])) continue;
    if (!context->approves(positions, int32_t(inputCount))) continue;
    return applyNestedLookups(context, int32_t(layout.recordCount), layout.records, positions, int32_t(inputCount));
  }
  return LookupResult();
}

}  // namespace

LookupResult applyContextGlyphs(LookupContext* context) { return applyRuleSets(context, 1, 0); }
LookupResult applyContextClasses(LookupContext* context) { return applyRuleSets(context, 2, 0); }
LookupResult applyChainContextGlyphs(LookupContext* context) { return applyRuleSets(context, 1, 1); }
LookupResult applyChainContextClasses(LookupContext* context) { return applyRuleSets(context, 2, 1); }

LookupResult applyCoverageContext(LookupContext* context, int32_t chained) {
  int32_t* status = context->status;
  RuleLayout layout = readRule(context->window, status, context->subtable + 2, chained != 0, true);
  uint32_t inputCount = layout.inputCount;
  if (inputCount == 0) {
    setError(status, kOtCoverageContextInput);
    return LookupResult();
  }
  RuleMatcher matcher{context, 3, {0, 0, 0}};
  // Fonts of one old tool list the backtrack Coverages in reverse; the
  // font's predicate says so.
  bool reversed = layout.backtrackCount >= 2 && context->backtrackOrder != nullptr &&
                  context->backtrackOrder(context->backtrackData) != 0;
  if (!matchBacktrack(matcher, layout.backtrack, layout.backtrackCount, reversed)) return LookupResult();
  uint32_t first = context->window->readU16(status, layout.input);
  if (!matcher.matches(kInput, context->position, first)) return LookupResult();
  MatchPositions buffer(context->memory);
  int32_t* positions = buffer.reserve(inputCount);
  if (positions == nullptr) {
    setError(status, kOtLigaturePositions);
    return LookupResult();
  }
  if (!matchInput(matcher, layout.input + 2, inputCount, positions)) return LookupResult();
  // Format 3 asks the filter before the lookahead is matched.
  if (!context->approves(positions, int32_t(inputCount))) return LookupResult();
  if (!matchLookahead(matcher, layout.lookahead, layout.lookaheadCount, positions[inputCount - 1])) {
    return LookupResult();
  }
  return applyNestedLookups(context, int32_t(layout.recordCount), layout.records, positions, int32_t(inputCount));
}

}  // namespace mtext::cts
