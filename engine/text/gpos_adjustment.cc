// GPOS single and pair adjustment: ValueRecords added to the items' placement
// and advance in font units.

#include "text/opentype_layout.h"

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

LookupResult appliedAt(int32_t next) {
  LookupResult result;
  result.applied = 1;
  result.next = next;
  return result;
}

// The first item after the position that the lookup flags do not pass
// over, before the range end; -1 when there is none.
int32_t nextUnskipped(const LookupContext* context, int32_t from) {
  int32_t at = from + 1;
  while (at < context->rangeEnd && context->isSkipped(at)) ++at;
  return at < context->rangeEnd ? at : -1;
}

// Whether `index` is below the 16-bit count at `countField`; records
// kOtIndexOutOfRange when not (the font refers past its own array).
bool indexInRange(const LookupContext* context, uint32_t countField, uint32_t index) {
  if (index < context->window->readU16(context->status, countField)) return true;
  setError(context->status, kOtIndexOutOfRange);
  return false;
}

}  // namespace

LookupResult positionSingleShared(LookupContext* context) {
  int32_t at = context->position;
  if (!context->approves(&at, 1)) return LookupResult();
  uint32_t valueFormat = context->window->readU16(context->status, context->subtable + 4);
  applyValueRecord(context, valueFormat, context->subtable + 6, at);
  return appliedAt(at + 1);
}

LookupResult positionSingleArray(LookupContext* context) {
  int32_t at = context->position;
  uint32_t subtable = context->subtable;
  if (!indexInRange(context, subtable + 6, context->coverageIndex)) return LookupResult();
  if (!context->approves(&at, 1)) return LookupResult();
  uint32_t valueFormat = context->window->readU16(context->status, subtable + 4);
  applyValueRecord(context, valueFormat, subtable + 8 + context->coverageIndex * valueRecordSize(valueFormat), at);
  return appliedAt(at + 1);
}

namespace {

// Applies the pair's two records and gives the result: processing goes on
// after the second glyph when it was adjusted, else at it.
LookupResult applyPair(const LookupContext* context, uint32_t format1, uint32_t format2, uint32_t record,
                       int32_t second) {
  if (format1 != 0) applyValueRecord(context, format1, record, context->position);
  if (format2 != 0) applyValueRecord(context, format2, record + valueRecordSize(format1), second);
  return appliedAt(format2 != 0 ? second + 1 : second);
}

}  // namespace

LookupResult positionPairGlyphs(LookupContext* context) {
  TableWindow* window = context->window;
  int32_t* status = context->status;
  uint32_t subtable = context->subtable;
  int32_t second = nextUnskipped(context, context->position);
  if (second < 0) return LookupResult();
  int32_t pair[2] = {context->position, second};
  if (!context->approves(pair, 2)) return LookupResult();
  uint32_t format1 = window->readU16(status, subtable + 4);
  uint32_t format2 = window->readU16(status, subtable + 6);
  uint32_t pairSet = indexedOffset(window, status, subtable, 8, context->coverageIndex);
  if (pairSet == 0) return LookupResult();
  uint32_t recordSize = 2 + valueRecordSize(format1) + valueRecordSize(format2);
  uint32_t count = cappedCount(window, status, pairSet, pairSet + 2, recordSize);
  uint32_t glyph = context->glyph(second);
  for (uint32_t k = 0; k < count; ++k) {
    uint32_t record = pairSet + 2 + k * recordSize;
    if (window->readU16(status, record) == glyph) return applyPair(context, format1, format2, record + 2, second);
  }
  return LookupResult();
}

LookupResult positionPairClasses(LookupContext* context) {
  TableWindow* window = context->window;
  int32_t* status = context->status;
  uint32_t subtable = context->subtable;
  int32_t second = nextUnskipped(context, context->position);
  if (second < 0) return LookupResult();
  int32_t pair[2] = {context->position, second};
  if (!context->approves(pair, 2)) return LookupResult();
  uint32_t format1 = window->readU16(status, subtable + 4);
  uint32_t format2 = window->readU16(status, subtable + 6);
  uint32_t class1 = uint32_t(classValue(window, status, resolveOffset16(window, status, subtable, 8),
                                        context->glyph(context->position)));
  uint32_t class2 = uint32_t(classValue(window, status, resolveOffset16(window, status, subtable, 10),
                                        context->glyph(second)));
  if (!indexInRange(context, subtable + 12, class1) || !indexInRange(context, subtable + 14, class2)) {
    return LookupResult();
  }
  uint32_t class2Count = window->readU16(status, subtable + 14);
  uint32_t recordSize = valueRecordSize(format1) + valueRecordSize(format2);
  uint64_t record = subtable + 16 + (uint64_t(class1) * class2Count + class2) * recordSize;
  if (record + recordSize > uint64_t(window->length())) {
    setError(status, kOtIndexOutOfRange);
    return LookupResult();
  }
  return applyPair(context, format1, format2, uint32_t(record), second);
}

}  // namespace mtext::cts
