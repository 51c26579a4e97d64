// The plan walk: lookups in plan order over the positions of a range, the
// subtable dispatch by lookup type and format, and nested lookups of matched
// context rules.

#include "text/lookup_dispatch_internal.h"
#include "text/lookup_start_glyphs.h"

namespace mtext::cts {

namespace {

constexpr uint32_t kSingleLookup = 1;  // GSUB lookup types
constexpr uint32_t kMultipleLookup = 2;
constexpr uint32_t kAlternateLookup = 3;
constexpr uint32_t kLigatureLookup = 4;
constexpr uint32_t kContextLookup = 5;
constexpr uint32_t kChainedContextLookup = 6;
constexpr uint32_t kExtensionLookup = 7;
constexpr uint32_t kPositioningExtensionLookup = 9;  // GPOS
constexpr int32_t kNothingMergedAway = 0x7FFFFFFF;

LookupResult applyContext3(LookupContext* context) { return applyCoverageContext(context, 0); }
LookupResult applyChainContext3(LookupContext* context) { return applyCoverageContext(context, 1); }

// The processors of the context lookups, by format (shared by GSUB 5/6 and
// GPOS 7/8).
Processor contextProcessor(bool chained, uint32_t format, bool* ownCoverage) {
  *ownCoverage = format == 3;
  switch (format) {
    case 1:
      return chained ? applyChainContextGlyphs : applyContextGlyphs;
    case 2:
      return chained ? applyChainContextClasses : applyContextClasses;
    case 3:
      return chained ? applyChainContext3 : applyContext3;
    default:
      return nullptr;
  }
}

// Tries the lookup's subtables at the context's position; the first that
// applies gives the result.
LookupResult trySubtables(LookupContext* context, uint32_t lookup, uint32_t type, uint32_t subtableCount) {
  LayoutTable* window = context->window;
  int32_t* status = context->status;
  for (uint32_t i = 0; i < subtableCount; ++i) {
    if (context->subtablesLeft != nullptr && --*context->subtablesLeft < 0) {
      setError(status, kOtNestingLimit);
      return LookupResult();
    }
    const ResolvedSubtable resolved = resolveSubtable(window, status, context->tableTag, lookup, type, i);
    const uint32_t subtable = resolved.offset;
    const uint32_t subtableType = resolved.type;
    if (subtable == 0) continue;
    if (isMarkAttachment(context->tableTag, subtableType) &&
        boundaryBit29(TextRun::boundaryValue(context->run, context->position)) != 0) {
      continue;
    }
    bool ownCoverage = false;
    Processor processor = processorFor(context->tableTag, subtableType, window->readU16(status, subtable),
                                       &ownCoverage);
    if (processor == nullptr) {
      setError(status, kOtUnsupportedSubtable);
      continue;
    }
    context->subtable = subtable;
    if (!ownCoverage) {
      uint32_t index = coverageIndex(window, status, resolveOffset16(window, status, subtable, 2),
                                     context->glyph(context->position));
      if (index == kNotCovered) continue;
      context->coverageIndex = index;
    }
    LookupResult result = processor(context);
    if (result.applied != 0) return result;
  }
  return LookupResult();
}

// Reads the lookup's flags and mark filtering set into the context; returns
// the subtable count.
uint32_t loadLookup(LookupContext* context, uint32_t lookup) {
  LayoutTable* window = context->window;
  int32_t* status = context->status;
  context->lookupFlags = int32_t(window->readU16(status, lookup + 2));
  uint32_t subtableCount = cappedCount(window, status, lookup + 4, lookup + 6, 2);
  context->markFilteringSet = (context->lookupFlags & kFlagUseMarkFilteringSet) != 0
                                  ? int32_t(window->readU16(status, lookup + 6 + 2 * subtableCount))
                                  : 0xFFFF;
  return subtableCount;
}

bool errorPending(const LookupContext* context) {
  return *context->status != 0 || TextRun::errorCode(context->run) != 0;
}

// The walk of one lookup over the context's range; false when the plan
// application must stop (its subtable budget is spent or growth failed).
bool walkLookup(LookupContext* context, int32_t rangeStart, uint32_t lookup, uint32_t type, uint32_t subtableCount,
                const LookupStartGlyphs* starts) {
  context->position = rangeStart;
  while (context->position < context->rangeEnd) {
    if (*context->subtablesLeft < 0) return false;
    // A glyph no subtable covers is passed over without trying them; the
    // set is asked first, as it is cheaper than the lookup flags' test and
    // exists only where that test cannot record an error.
    if ((starts != nullptr && !starts->contains(context->glyph(context->position))) ||
        context->isSkipped(context->position)) {
      ++context->position;
      continue;
    }
    LookupResult result = trySubtables(context, lookup, type, subtableCount);
    if (result.applied == 0) {
      ++context->position;
      continue;
    }
    if (result.change > 0 && errorPending(context)) return false;
    // Every application moves forward, whatever the font data says.
    context->position = result.next > context->position ? result.next : context->position + 1;
    context->rangeEnd += result.change;
    context->lookaheadLimit += result.change;
  }
  return true;
}

// Whether a GSUB subtable of the type changes the run only at and after the
// walk's position and reads nothing behind it: single, multiple, alternate
// and ligature substitutions do. Context rules read their backtrack, and
// their nested lookups edit the matched items at once.
bool readsOnlyAhead(uint32_t type) { return type >= kSingleLookup && type <= kLigatureLookup; }

// Whether the walk of a GSUB lookup may leave the items its ligatures merge
// away behind its position until it ends: no subtable of the lookup, itself
// or through an extension, reads behind the position.
bool mayMergeInPlace(LayoutTable* window, uint32_t lookup, uint32_t type, uint32_t subtableCount) {
  if (type != kExtensionLookup) return readsOnlyAhead(type);
  // A fault of the font is reported when the walk tries the subtable.
  int32_t status = 0;
  for (uint32_t i = 0; i < subtableCount; ++i) {
    if (!readsOnlyAhead(resolveSubtable(window, &status, kTagGSUB, lookup, type, i).type) || status != 0) {
      return false;
    }
  }
  return true;
}

// While it lives, the ligatures of the context's walk merge in place
// (LookupContext::mergedAwayFrom); when it goes, even by an exception, the
// items they merged away leave the run and the context's range follows.
class InPlaceMerging {
 public:
  InPlaceMerging(LookupContext* context, bool on) : m_context(context) {
    context->mergedAwayFrom = on ? &m_from : nullptr;
  }
  ~InPlaceMerging() {
    m_context->mergedAwayFrom = nullptr;
    if (m_from == kNothingMergedAway) return;
    const int32_t removed = TextRun::removeMergedAway(m_context->run, m_from, m_context->rangeEnd);
    m_context->rangeEnd -= removed;
    m_context->lookaheadLimit -= removed;
  }
  InPlaceMerging(const InPlaceMerging&) = delete;
  InPlaceMerging& operator=(const InPlaceMerging&) = delete;

 private:
  LookupContext* m_context;
  int32_t m_from = kNothingMergedAway;
};

// Walks one lookup over the context's range; false when the plan
// application must stop. When the lookup reads nothing behind the walk's
// position, the items its ligatures merge away wait behind it and go in one
// sweep, instead of each ligature moving the rest of the run.
bool applyLookup(LookupContext* context, int32_t rangeStart, uint32_t lookup, uint32_t type, uint32_t subtableCount,
                 const LookupStartGlyphs* starts) {
  const InPlaceMerging merging(
      context, context->tableTag == kTagGSUB && mayMergeInPlace(context->window, lookup, type, subtableCount));
  return walkLookup(context, rangeStart, lookup, type, subtableCount, starts);
}

}  // namespace

Processor processorFor(uint32_t tableTag, uint32_t type, uint32_t format, bool* ownCoverage) {
  *ownCoverage = false;
  if (tableTag == kTagGSUB) {
    switch (type) {
      case kSingleLookup:
        return format == 1 ? substituteSingleDelta : format == 2 ? substituteSingleArray : nullptr;
      case kMultipleLookup:
        return format == 1 ? substituteMultiple : nullptr;
      case kAlternateLookup:
        return format == 1 ? substituteAlternate : nullptr;
      case kLigatureLookup:
        return format == 1 ? substituteLigature : nullptr;
      case kContextLookup:
      case kChainedContextLookup:
        return contextProcessor(type == kChainedContextLookup, format, ownCoverage);
      default:
        return nullptr;
    }
  }
  switch (type) {
    case 1:
      return format == 1 ? positionSingleShared : format == 2 ? positionSingleArray : nullptr;
    case 2:
      return format == 1 ? positionPairGlyphs : format == 2 ? positionPairClasses : nullptr;
    case 3:
      return format == 1 ? attachCursive : nullptr;
    case 4:
      return format == 1 ? attachMarkToBase : nullptr;
    case 5:
      return format == 1 ? attachMarkToLigature : nullptr;
    case 6:
      return format == 1 ? attachMarkToMark : nullptr;
    case 7:
    case 8:
      return contextProcessor(type == 8, format, ownCoverage);
    default:
      return nullptr;
  }
}

ResolvedSubtable resolveSubtable(LayoutTable* window, int32_t* status, uint32_t tableTag, uint32_t lookup,
                                 uint32_t type, uint32_t index) {
  ResolvedSubtable resolved;
  resolved.type = type;
  uint32_t subtable = resolveOffset16(window, status, lookup, 6 + 2 * index);
  if (subtable == 0) return resolved;
  bool extension = (tableTag == kTagGSUB && type == kExtensionLookup) ||
                   (tableTag == kTagGPOS && type == kPositioningExtensionLookup);
  if (extension) {
    if (window->readU16(status, subtable) != 1) {
      setError(status, kOtUnsupportedSubtable);
      return resolved;
    }
    resolved.type = window->readU16(status, subtable + 2);
    uint32_t offset = window->readU32(status, subtable + 4);
    // An extension that leads to another extension is not supported.
    if (offset == 0 || resolved.type == type) {
      setError(status, kOtUnsupportedSubtable);
      return resolved;
    }
    subtable += offset;
  }
  resolved.offset = subtable;
  return resolved;
}

int32_t applyLookupPlan(ClientMemory* memory, int32_t* status, TextRun* run, uint32_t tableTag, TableWindow* window,
                        TableWindow* gdef, const LookupPlan* plan, int32_t lowerBound, int32_t lookaheadLimit,
                        int32_t rangeStart, int32_t rangeEnd, LookupFilter* filter,
                        BacktrackOrderPredicate backtrackOrder, const void* backtrackData) {
  if (memory == nullptr || status == nullptr || run == nullptr || window == nullptr || plan == nullptr ||
      (tableTag != kTagGSUB && tableTag != kTagGPOS)) {
    setError(status, kOtApplyArguments);
    return rangeEnd;
  }
  int64_t budget = kNestedWorkBase + int64_t(kNestedWorkPerItem) * (rangeEnd > rangeStart ? rangeEnd - rangeStart : 0);
  int32_t workLeft = budget > 0x7FFFFFFF ? 0x7FFFFFFF : int32_t(budget);
  int64_t growth = kGrowthBase + int64_t(kGrowthPerItem) * (rangeEnd > rangeStart ? rangeEnd - rangeStart : 0);
  int32_t growthLeft = growth > 0x3FFFFFFF ? 0x3FFFFFFF : int32_t(growth);
  int64_t tries = kSubtableWorkBase + int64_t(kSubtableWorkPerItem) * (rangeEnd > rangeStart ? rangeEnd - rangeStart : 0);
  int32_t subtablesLeft = tries > 0x7FFFFFFF ? 0x7FFFFFFF : int32_t(tries);
  LayoutTable table(window);
  LookupContext context;
  context.run = run;
  context.filter = filter;
  context.tableTag = tableTag;
  context.window = &table;
  context.status = status;
  context.gdef = gdef;
  context.backtrackData = backtrackData;
  context.backtrackOrder = backtrackOrder;
  context.position = rangeStart;
  context.lowerBound = lowerBound;
  context.lookaheadLimit = lookaheadLimit;
  context.rangeEnd = rangeEnd;
  context.memory = memory;
  context.workLeft = &workLeft;
  context.growthLeft = &growthLeft;
  context.subtablesLeft = &subtablesLeft;
  context.pairSetOrder = plan->pairSetOrder;
  context.pairClasses = plan->pairClasses;

  int32_t markLookupsDecision = -1;  // -1 undecided, 0 pass over, 1 apply
  for (int32_t k = 0; k < plan->count;) {
    uint32_t lookup = plan->lookupOffsets[k];
    int32_t same = 1;
    while (k + same < plan->count && plan->lookupOffsets[k + same] == lookup) ++same;
    context.features = plan->featureIndices + k;
    context.featureCount = same;
    const LookupStartGlyphs* starts = plan->startGlyphs != nullptr ? plan->startGlyphs[k] : nullptr;
    k += same;

    uint32_t type = table.readU16(status, lookup);
    if (isMarkAttachment(tableTag, type)) {
      if (markLookupsDecision < 0) {
        markLookupsDecision = 0;
        for (int32_t i = rangeStart; i < context.rangeEnd; ++i) {
          if (boundaryBit29(TextRun::boundaryValue(run, i)) == 0) {
            markLookupsDecision = 1;
            break;
          }
        }
      }
      if (markLookupsDecision == 0) continue;
    }
    uint32_t subtableCount = loadLookup(&context, lookup);
    if (!applyLookup(&context, rangeStart, lookup, type, subtableCount, starts)) break;
  }
  return context.rangeEnd;
}

LookupResult applyNestedLookups(LookupContext* context, int32_t recordCount, uint32_t records,
                                const int32_t* positions, int32_t matchedCount) {
  LookupResult result;
  result.applied = 1;
  int32_t total = 0;
  LayoutTable* window = context->window;
  int32_t* status = context->status;
  LookupContext nested = *context;
  nested.mergedAwayFrom = nullptr;
  nested.rangeEnd = positions[matchedCount - 1] + 1;
  nested.depth = context->depth + 1;
  uint32_t lookupList = resolveOffset16(window, status, 0, 8);
  uint32_t lookupCount = lookupList == 0 ? 0 : cappedCount(window, status, lookupList, lookupList + 2, 2);
  for (int32_t r = 0; r < recordCount; ++r) {
    uint32_t record = records + 4 * uint32_t(r);
    uint32_t sequenceIndex = window->readU16(status, record);
    uint32_t lookupIndex = window->readU16(status, record + 2);
    if (sequenceIndex >= uint32_t(matchedCount)) {
      setError(status, kOtSequenceIndex);
      break;
    }
    // Lookups that call lookups have a depth and a work bound: font data
    // could otherwise recurse without end.
    if (nested.depth > kMaxNestingDepth || context->workLeft == nullptr || *context->workLeft <= 0) {
      setError(status, kOtNestingLimit);
      break;
    }
    --*context->workLeft;
    if (lookupIndex >= lookupCount) {
      setError(status, kOtIndexOutOfRange);
      continue;
    }
    uint32_t lookup = resolveOffset16(window, status, lookupList, 2 + 2 * lookupIndex);
    if (lookup == 0) continue;
    // A recorded position that an earlier record's change moved past the end
    // of the matched items is stale: the record is passed over.
    int32_t at = positions[sequenceIndex];
    if (at >= nested.rangeEnd) continue;
    uint32_t type = window->readU16(status, lookup);
    uint32_t subtableCount = loadLookup(&nested, lookup);
    nested.position = at;
    if (nested.isSkipped(at)) continue;
    LookupResult applied = trySubtables(&nested, lookup, type, subtableCount);
    if (applied.applied == 0) continue;
    if (applied.change > 0 && errorPending(&nested)) {
      result.next = positions[matchedCount - 1] + 1 + total;
      result.change = total;
      return result;
    }
    nested.rangeEnd += applied.change;
    nested.lookaheadLimit += applied.change;
    total += applied.change;
  }
  result.next = positions[matchedCount - 1] + 1 + total;
  result.change = total;
  return result;
}

}  // namespace mtext::cts
