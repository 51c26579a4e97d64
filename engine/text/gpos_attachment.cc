// GPOS attachments: cursive chains and marks attached to bases, ligature
// components and other marks through anchor points.

#include "text/opentype_layout.h"

namespace mtext::cts {

namespace {

// Reads both anchors and attaches; nothing when an anchor is absent or of a
// format other than 1, 2 or 3 (recorded).
void attachByAnchors(const LookupContext* context, int32_t anchorItem, uint32_t anchor, int32_t attachedItem,
                     uint32_t attachedAnchor, int32_t cursive) {
  if (anchor == 0 || attachedAnchor == 0) return;
  LayoutTable* window = context->window;
  int32_t* status = context->status;
  uint32_t format = window->readU16(status, anchor);
  uint32_t attachedFormat = window->readU16(status, attachedAnchor);
  if (format < 1 || format > 3 || attachedFormat < 1 || attachedFormat > 3) {
    setError(status, kOtAnchorFormat);
    return;
  }
  TextRun::attachItems(context->run, anchorItem, window->readS16(status, anchor + 2),
                       window->readS16(status, anchor + 4), attachedItem, window->readS16(status, attachedAnchor + 2),
                       window->readS16(status, attachedAnchor + 4), cursive,
                       cursive != 0 ? context->lookupFlags & kFlagRightToLeft : 0);
}

// The mark's class and anchor from the MarkArray record of its coverage
// index; false when the index or class lies outside the arrays.
bool markRecord(const LookupContext* context, uint32_t markArray, uint32_t markClassCount, uint32_t* markClass,
                uint32_t* anchor) {
  if (markArray == 0 || !indexBelowCount(context->window, context->status, markArray, context->coverageIndex)) {
    return false;
  }
  uint32_t record = markArray + 2 + 4 * context->coverageIndex;
  *markClass = context->window->readU16(context->status, record);
  if (*markClass >= markClassCount) {
    setError(context->status, kOtIndexOutOfRange);
    return false;
  }
  *anchor = resolveOffset16(context->window, context->status, markArray, 2 + 4 * context->coverageIndex + 2);
  return true;
}

// The anchor of (row, mark class) in an array of rows of markClassCount
// anchor offsets after a 16-bit row count (BaseArray, Mark2Array,
// LigatureAttach); 0 when absent or the row lies outside the array.
uint32_t rowAnchor(const LookupContext* context, uint32_t array, uint32_t row, uint32_t markClassCount,
                   uint32_t markClass) {
  if (array == 0 || !indexBelowCount(context->window, context->status, array, row)) return 0;
  uint64_t field = 2 + 2 * (uint64_t(row) * markClassCount + markClass);
  if (field + 2 > uint64_t(context->window->length())) {
    setError(context->status, kOtIndexOutOfRange);
    return 0;
  }
  return resolveOffset16(context->window, context->status, array, uint32_t(field));
}

// The base or ligature before the mark: skipped items are passed over, and
// with a GDEF table marks too; without GDEF the item before the mark.
// -1 when there is none.
int32_t basePartner(const LookupContext* context) {
  int32_t at = context->position - 1;
  while (at >= context->lowerBound &&
         (context->isSkipped(at) || (context->gdef != nullptr && context->glyphClass(at) == kGlyphMark))) {
    --at;
  }
  return at >= context->lowerBound ? at : -1;
}

// Mark to base (ligature false) and mark to ligature (true).
LookupResult attachMarkToBaseOrLigature(LookupContext* context, bool ligature) {
  LayoutTable* window = context->window;
  int32_t* status = context->status;
  uint32_t subtable = context->subtable;
  int32_t mark = context->position;
  int32_t base = basePartner(context);
  if (base < 0) return LookupResult();
  uint32_t baseCoverage = resolveOffset16(window, status, subtable, 4);
  uint32_t baseIndex = coverageIndex(window, status, baseCoverage, context->glyph(base));
  if (baseIndex == kNotCovered) return LookupResult();
  int32_t pair[2] = {base, mark};
  if (!context->approves(pair, 2)) return LookupResult();
  uint32_t markClassCount = window->readU16(status, subtable + 6);
  uint32_t markClass = 0;
  uint32_t markAnchor = 0;
  if (markRecord(context, resolveOffset16(window, status, subtable, 8), markClassCount, &markClass, &markAnchor)) {
    uint32_t array = resolveOffset16(window, status, subtable, 10);
    uint32_t baseAnchor = 0;
    if (!ligature) {
      baseAnchor = rowAnchor(context, array, baseIndex, markClassCount, markClass);
    } else if (array != 0) {
      uint32_t attach = indexedOffset(window, status, array, 0, baseIndex);
      uint32_t component = uint32_t(TextRun::itemLigatureComponent(context->run, mark));
      baseAnchor = rowAnchor(context, attach, component, markClassCount, markClass);
    }
    attachByAnchors(context, base, baseAnchor, mark, markAnchor, 0);
  }
  return appliedResult(mark + 1);
}

}  // namespace

LookupResult attachMarkToBase(LookupContext* context) { return attachMarkToBaseOrLigature(context, false); }

LookupResult attachMarkToLigature(LookupContext* context) { return attachMarkToBaseOrLigature(context, true); }

LookupResult attachMarkToMark(LookupContext* context) {
  LayoutTable* window = context->window;
  int32_t* status = context->status;
  uint32_t subtable = context->subtable;
  int32_t mark = context->position;
  int32_t partner = mark - 1;
  while (partner >= context->lowerBound && context->isSkipped(partner)) --partner;
  if (partner < context->lowerBound) return LookupResult();
  uint32_t partnerIndex =
      coverageIndex(window, status, resolveOffset16(window, status, subtable, 4), context->glyph(partner));
  if (partnerIndex == kNotCovered) return LookupResult();
  int32_t pair[2] = {partner, mark};
  if (!context->approves(pair, 2)) return LookupResult();
  // Marks on different components of a ligature do not attach to each other.
  if (TextRun::itemLigatureComponent(context->run, partner) != TextRun::itemLigatureComponent(context->run, mark)) {
    return LookupResult();
  }
  uint32_t markClassCount = window->readU16(status, subtable + 6);
  uint32_t markClass = 0;
  uint32_t markAnchor = 0;
  if (markRecord(context, resolveOffset16(window, status, subtable, 8), markClassCount, &markClass, &markAnchor)) {
    uint32_t partnerAnchor =
        rowAnchor(context, resolveOffset16(window, status, subtable, 10), partnerIndex, markClassCount, markClass);
    attachByAnchors(context, partner, partnerAnchor, mark, markAnchor, 0);
  }
  return appliedResult(mark + 1);
}

LookupResult attachCursive(LookupContext* context) {
  LayoutTable* window = context->window;
  int32_t* status = context->status;
  uint32_t subtable = context->subtable;
  int32_t current = context->position;
  int32_t next = current + 1;
  while (next < context->rangeEnd && context->isSkipped(next)) ++next;
  if (next >= context->rangeEnd) return LookupResult();
  int32_t pair[2] = {current, next};
  if (!context->approves(pair, 2)) return LookupResult();
  uint32_t coverage = resolveOffset16(window, status, subtable, 2);
  uint32_t nextIndex = coverageIndex(window, status, coverage, context->glyph(next));
  if (nextIndex == kNotCovered) return LookupResult();
  if (!indexBelowCount(window, status, subtable + 4, context->coverageIndex) ||
      !indexBelowCount(window, status, subtable + 4, nextIndex)) {
    return LookupResult();
  }
  uint32_t exitAnchor = resolveOffset16(window, status, subtable, 6 + 4 * context->coverageIndex + 2);
  uint32_t entryAnchor = resolveOffset16(window, status, subtable, 6 + 4 * nextIndex);
  attachByAnchors(context, current, exitAnchor, next, entryAnchor, 1);
  // Never reported as applied: the lookup's other subtables are tried at the
  // same glyph, then the walk moves on by one.
  return LookupResult();
}

}  // namespace mtext::cts
