// GPOS single and pair adjustment: ValueRecords added to the items' placement
// and advance in font units.

#include "text/opentype_layout.h"
#include "text/pair_class_memo.h"
#include "text/pair_set_order.h"

namespace mtext::cts {

namespace {

// Bytes of a ValueRecord: two per set bit among bits 0 to 7 (the Device
// offsets of bits 4 to 7 are counted but never read).
uint32_t valueRecordSize(uint32_t valueFormat) {
  uint32_t bits = valueFormat & 0xFF;
  uint32_t count = 0;
  for (; bits != 0; bits &= bits - 1) ++count;
  return 2 * count;
}

// Adds the record's XPlacement, YPlacement, XAdvance and YAdvance to the
// item (absent fields count 0; a record of zeros changes nothing).
void applyValueRecord(const LookupContext* context, uint32_t valueFormat, uint32_t record, int32_t at) {
  int32_t values[4] = {};
  uint32_t field = record;
  for (uint32_t bit = 0; bit < 4; ++bit) {
    if ((valueFormat & (1u << bit)) == 0) continue;
    values[bit] = context->window->readS16(context->status, field);
    field += 2;
  }
  if (values[0] == 0 && values[1] == 0 && values[2] == 0 && values[3] == 0) return;
  TextRun::addItemOffsets(context->run, at, values[0], values[1], values[2], values[3]);
}

struct Pair {
  int32_t second;
  uint32_t format1;
  uint32_t format2;
};

// The pair's second glyph (the first item after the current one that the
// lookup flags do not pass over, before the range end) and the two value
// formats; false when there is no second glyph or the filter refuses the
// pair (it is asked before the pair data is searched).
bool startPair(const LookupContext* context, Pair* pair) {
  int32_t at = context->position + 1;
  while (at < context->rangeEnd && context->isSkipped(at)) ++at;
  if (at >= context->rangeEnd) return false;
  int32_t positions[2] = {context->position, at};
  if (!context->approves(positions, 2)) return false;
  pair->second = at;
  pair->format1 = context->window->readU16(context->status, context->subtable + 4);
  pair->format2 = context->window->readU16(context->status, context->subtable + 6);
  return true;
}

}  // namespace

LookupResult positionSingleShared(LookupContext* context) {
  int32_t at = context->position;
  if (!context->approves(&at, 1)) return LookupResult();
  uint32_t valueFormat = context->window->readU16(context->status, context->subtable + 4);
  applyValueRecord(context, valueFormat, context->subtable + 6, at);
  return appliedResult(at + 1);
}

LookupResult positionSingleArray(LookupContext* context) {
  int32_t at = context->position;
  uint32_t subtable = context->subtable;
  if (!indexBelowCount(context->window, context->status, subtable + 6, context->coverageIndex)) {
    return LookupResult();
  }
  if (!context->approves(&at, 1)) return LookupResult();
  uint32_t valueFormat = context->window->readU16(context->status, subtable + 4);
  applyValueRecord(context, valueFormat, subtable + 8 + context->coverageIndex * valueRecordSize(valueFormat), at);
  return appliedResult(at + 1);
}

namespace {

// Applies the pair's two records and gives the result: processing goes on
// after the second glyph when it was adjusted, else at it.
LookupResult applyPair(const LookupContext* context, const Pair& pair, uint32_t record) {
  if (pair.format1 != 0) applyValueRecord(context, pair.format1, record, context->position);
  if (pair.format2 != 0) applyValueRecord(context, pair.format2, record + valueRecordSize(pair.format1), pair.second);
  return appliedResult(pair.format2 != 0 ? pair.second + 1 : pair.second);
}

// The first PairValueRecord of the PairSet for the second glyph, or 0
// (records start after the count, never at 0). The `count` records lie
// inside the table.
uint32_t findPairRecord(const LookupContext* context, uint32_t pairSet, uint32_t count, uint32_t recordSize,
                        uint32_t glyph) {
  LayoutTable* window = context->window;
  int32_t* status = context->status;
  const uint32_t records = pairSet + 2;
  if (context->pairSetOrder != nullptr && context->pairSetOrder->isSorted(window, status, pairSet, count, recordSize)) {
    // The first record not below the glyph.
    uint32_t lo = 0;
    uint32_t hi = count;
    while (lo < hi) {
      const uint32_t mid = lo + (hi - lo) / 2;
      if (window->readU16(status, records + mid * recordSize) < glyph) {
        lo = mid + 1;
      } else {
        hi = mid;
      }
    }
    const uint32_t record = records + lo * recordSize;
    return lo < count && window->readU16(status, record) == glyph ? record : 0;
  }
  for (uint32_t k = 0; k < count; ++k) {
    const uint32_t record = records + k * recordSize;
    if (window->readU16(status, record) == glyph) return record;
  }
  return 0;
}

}  // namespace

LookupResult positionPairGlyphs(LookupContext* context) {
  LayoutTable* window = context->window;
  int32_t* status = context->status;
  uint32_t subtable = context->subtable;
  Pair pair;
  if (!startPair(context, &pair)) return LookupResult();
  uint32_t pairSet = indexedOffset(window, status, subtable, 8, context->coverageIndex);
  if (pairSet == 0) return LookupResult();
  uint32_t recordSize = 2 + valueRecordSize(pair.format1) + valueRecordSize(pair.format2);
  uint32_t count = cappedCount(window, status, pairSet, pairSet + 2, recordSize);
  uint32_t record = findPairRecord(context, pairSet, count, recordSize, context->glyph(pair.second));
  return record != 0 ? applyPair(context, pair, record + 2) : LookupResult();
}

LookupResult positionPairClasses(LookupContext* context) {
  LayoutTable* window = context->window;
  int32_t* status = context->status;
  uint32_t subtable = context->subtable;
  Pair pair;
  if (!startPair(context, &pair)) return LookupResult();
  const uint32_t glyph1 = context->glyph(context->position);
  const uint32_t glyph2 = context->glyph(pair.second);
  const PairClassMemo::Classes* kept =
      context->pairClasses != nullptr ? context->pairClasses->classesOf(window, subtable) : nullptr;
  uint32_t class1 = kept != nullptr
                        ? kept->first(glyph1)
                        : uint32_t(classValue(window, status, resolveOffset16(window, status, subtable, 8), glyph1));
  uint32_t class2 = kept != nullptr
                        ? kept->second(glyph2)
                        : uint32_t(classValue(window, status, resolveOffset16(window, status, subtable, 10), glyph2));
  if (!indexBelowCount(window, status, subtable + 12, class1) ||
      !indexBelowCount(window, status, subtable + 14, class2)) {
    return LookupResult();
  }
  uint32_t class2Count = window->readU16(status, subtable + 14);
  uint32_t recordSize = valueRecordSize(pair.format1) + valueRecordSize(pair.format2);
  uint64_t record = subtable + 16 + (uint64_t(class1) * class2Count + class2) * recordSize;
  if (record + recordSize > uint64_t(window->length())) {
    setError(status, kOtIndexOutOfRange);
    return LookupResult();
  }
  return applyPair(context, pair, uint32_t(record));
}

}  // namespace mtext::cts
