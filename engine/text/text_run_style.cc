/*
 * Writes the style values of a run's items so that an item holding only default values costs no
 * memory of its own. A setter compares the new value with what the item reads now and asks
 * privateStyle for a writable record only when they differ. Records live in blocks from the run's
 * client, so creation and release are paired by hand here. The advance and the right extent lie in
 * the item itself and are written even when no style record can be made.
 */
#include "text/text_run_style.h"

#include <new>

#include "text/text_run.h"
#include "text/text_run_internal.h"

namespace mtext::cts {
namespace {

// In member order: both baseline codes 3, component count 1, all else 0. A zero position word
// reads as 0 both as an integer and as a float.
constexpr StyleFields kDefaultFields = {0.0f, 0x0303, 0, 0.0f, 0.0f, 0.0f, 0, 1,
                                        0,    0,      0, 0,    0.0f, 0};
// Items hold this const object through a non-const pointer, so a write must go through
// privateStyle first; writing here would be undefined and would reach each item that shares it.
const StyleRecord kDefaultStyle{kDefaultFields, OwnedRun(), ClientArray<int32_t>()};

StyleRecord* newStyle(TextRun* run, const StyleFields& fields) {
  Client* client = TextRun::client(run);
  void* block = client->allocate(client, sizeof(StyleRecord));
  if (block == nullptr) {
    TextRun::setError(run, kRunStyleFailed);
    return nullptr;
  }
  return new (block) StyleRecord{fields, OwnedRun(), ClientArray<int32_t>(client)};
}

// The reference may lead into the shared default record, so use it for reading only. The item's
// style must not be null.
StyleFields& fieldsOf(TextRun* run, int32_t i) { return RunRecords::item(run, i).style->fields; }

// Stores value into the field unless it is unchanged; false when the
// private record could not be made.
template <typename T>
bool storeStyle(TextRun* run, int32_t i, T StyleFields::*member, T value) {
  // Comparing first keeps the default shared: storing component count 1 in an item without a
  // private record allocates nothing and still returns true.
  if (fieldsOf(run, i).*member == value) return true;
  StyleRecord* style = ItemStyle::privateStyle(run, i);
  if (style == nullptr) return false;
  style->fields.*member = value;
  return true;
}

// Position values compared as integers or as floats.
bool storeUnits(TextRun* run, int32_t i, uint32_t StyleFields::*member, int32_t value) {
  return storeStyle(run, i, member, static_cast<uint32_t>(value));
}

bool storeFloat(TextRun* run, int32_t i, uint32_t StyleFields::*member, float value) {
  // Compared as floats, so a stored -0.0 counts as equal to 0.0 and is left as it is, although the
  // two words differ.
  if (wordAsFloat(fieldsOf(run, i).*member) == value) return true;
  StyleRecord* style = ItemStyle::privateStyle(run, i);
  if (style == nullptr) return false;
  style->fields.*member = floatAsWord(value);
  return true;
}

}  // namespace

const StyleRecord* ItemStyle::sharedDefaultStyle() { return &kDefaultStyle; }

StyleRecord* ItemStyle::privateStyle(TextRun* run, int32_t i) {
  Item& item = RunRecords::item(run, i);
  // A null style is treated like the shared one. If the allocation fails, the item keeps the
  // pointer it had.
  if (item.style != &kDefaultStyle && item.style != nullptr) return item.style;
  StyleRecord* style = newStyle(run, kDefaultFields);
  if (style != nullptr) item.style = style;
  return style;
}

StyleRecord* ItemStyle::copyStyle(TextRun* run, const StyleRecord* source) {
  return newStyle(run, source->fields);
}

void ItemStyle::releaseStyle(TextRun* run, int32_t i) {
  Item& item = RunRecords::item(run, i);
  StyleRecord* style = item.style;
  // The shared record is static and must never reach the client's release. For a private one the
  // destructor runs first, freeing the saved run and merged list, and then the block goes back.
  // Resetting the slot afterwards leaves no dangling pointer, so a second call finds nothing to
  // free.
  if (style != nullptr && style != &kDefaultStyle) {
    style->~StyleRecord();
    Client* client = TextRun::client(run);
    client->release(client, style);
  }
  item.style = defaultStyleSlot();
}

void ItemStyle::setItemStyleValues(TextRun* run, int32_t i, float shift, uint16_t codes) {
  if (!storeStyle(run, i, &StyleFields::shift, shift)) return;
  storeStyle(run, i, &StyleFields::baselineCodes, codes);
}

int32_t ItemStyle::setItemLetterSpacingAfter(TextRun* run, int32_t i, float value) {
  // The run is marked even when the non-zero value was already stored, and storing 0 never clears
  // the mark. The return value depends on value alone, so a failed allocation shows only in the
  // run's error.
  if (storeStyle(run, i, &StyleFields::letterSpacingAfter, value) && value != 0.0f) {
    RunRecords::setLetterSpacing(run, 1);
  }
  return value == 0.0f ? 1 : 0;
}

void ItemStyle::setItemBaselineShift(TextRun* run, int32_t i, float value) {
  storeStyle(run, i, &StyleFields::baselineShift, value);
}

void ItemStyle::setItemLigatureComponent(TextRun* run, int32_t i, int32_t value) {
  storeStyle(run, i, &StyleFields::ligatureComponent, static_cast<uint16_t>(value));
}

void ItemStyle::setItemComponentCount(TextRun* run, int32_t i, int32_t value) {
  storeStyle(run, i, &StyleFields::componentCount, static_cast<uint16_t>(value));
}

void ItemStyle::setItemSpaceBefore(TextRun* run, int32_t i, float value) {
  storeStyle(run, i, &StyleFields::spaceBefore, value);
}

void ItemStyle::setSetting(TextRun* run, int32_t i, BitField field, int32_t value) {
  uint32_t word = field.put(fieldsOf(run, i).settings, value);
  storeStyle(run, i, &StyleFields::settings, static_cast<uint16_t>(word));
}

void ItemStyle::setItemAdjustUnits(TextRun* run, int32_t i, int32_t x, int32_t y,
                                   int32_t advance, int32_t across) {
  RunRecords::item(run, i).advance = static_cast<uint32_t>(advance);
  if (!storeUnits(run, i, &StyleFields::xOffset, x)) return;
  if (!storeUnits(run, i, &StyleFields::yOffset, y)) return;
  storeUnits(run, i, &StyleFields::acrossAdvance, across);
}

void ItemStyle::setItemAdjust(TextRun* run, int32_t i, float x, float y, float advance,
                              float across) {
  RunRecords::item(run, i).advance = floatAsWord(advance);
  if (!storeFloat(run, i, &StyleFields::xOffset, x)) return;
  if (!storeFloat(run, i, &StyleFields::yOffset, y)) return;
  storeFloat(run, i, &StyleFields::acrossAdvance, across);
}

void ItemStyle::addItemOffsets(TextRun* run, int32_t i, int32_t dx, int32_t dy,
                               int32_t dAdvance, int32_t dAcross) {
  Item& item = RunRecords::item(run, i);
  // Unsigned addition lets negative deltas wrap to the right result: 500 plus -20 gives 480. The
  // words must still hold integer units, not floats.
  item.advance = static_cast<uint32_t>(item.advance + static_cast<uint32_t>(dAdvance));
  // A change of the advance alone needs no private record.
  if (dx != 0 || dy != 0 || dAcross != 0) {
    StyleRecord* style = privateStyle(run, i);
    if (style == nullptr) return;
    style->fields.xOffset += static_cast<uint32_t>(dx);
    style->fields.yOffset += static_cast<uint32_t>(dy);
    style->fields.acrossAdvance += static_cast<uint32_t>(dAcross);
  }
  // Not reached when the record could not be made, so the trait then stays as it was, like the
  // offsets.
  if (dy != 0) TextRun::setItemCursiveRoot(run, i, 0);
}

void ItemStyle::itemExtraUnits(const TextRun* run, int32_t i, int32_t* left, int32_t* right) {
  *left = wordAsInt(TextRun::itemStyle(run, i).fields.extentLeft);
  *right = wordAsInt(RunRecords::item(run, i).extent);
}

void ItemStyle::itemExtra(const TextRun* run, int32_t i, float* left, float* right) {
  *left = wordAsFloat(TextRun::itemStyle(run, i).fields.extentLeft);
  *right = wordAsFloat(RunRecords::item(run, i).extent);
}

void ItemStyle::setItemExtraUnits(TextRun* run, int32_t i, int32_t left, int32_t right) {
  RunRecords::item(run, i).extent = static_cast<uint32_t>(right);
  storeUnits(run, i, &StyleFields::extentLeft, left);
}

void ItemStyle::setItemExtra(TextRun* run, int32_t i, float left, float right) {
  RunRecords::item(run, i).extent = floatAsWord(right);
  storeFloat(run, i, &StyleFields::extentLeft, left);
}

}  // namespace mtext::cts
