/*
 * Sets up an item record, fills and reads the two blocks it may own, and releases them. The blocks
 * hang on the item's font and object pointers, which character items use for pointers they do not
 * own, so the item's kind decides what may be written or freed. Blocks come from the run's client
 * on first use and are then overwritten in place.
 */
#include "text/text_run_item_records.h"

#include <cstring>

#include "text/text_run.h"
#include "text/text_run_internal.h"

namespace mtext::cts {

// Zeroing gives kind 0 and null pointers. The style is the shared default, so a fresh item owns
// nothing.
void ItemRecords::initItem(Item* item) {
  std::memset(item, 0, sizeof *item);
  item->code = 0x20;
  item->character = 0x14;
  item->mirroredGlyph = -1;
  item->size = 1.0f;
  item->traits = item_traits::kScript.put(item_traits::kOrientation.put(0, 3), 127);
  item->style = TextRun::defaultStyleSlot();
}

// Goes by the kind, so it must still be the one the blocks were stored under. A character's object
// and font are left alone.
void ItemRecords::releaseItemRecords(TextRun* run, int32_t i) {
  Item* item = &RunRecords::item(run, i);
  int32_t kind = TextRun::itemKind(run, i);
  if (kind == 4) {
    TextRun::destroy(static_cast<TextRun*>(item->object));
    item->object = nullptr;
    releaseBlock(TextRun::client(run), item->font);
    item->font = nullptr;
  } else if (kind == 5 || kind == 6) {
    releaseBlock(TextRun::client(run), item->object);
    item->object = nullptr;
  }
  TextRun::releaseStyle(run, i);
  // itemStyle dereferences this pointer, so the item needs a new style or must be dropped before
  // its style is read again.
  item->style = nullptr;
}

// For kind-4 items only: on a character with a font set, the copy would write into that font. If
// allocation fails, the run gets an error and the item keeps a null record.
void ItemRecords::setItemRecord32(TextRun* run, int32_t i, const uint32_t record[8]) {
  Item* item = &RunRecords::item(run, i);
  if (item->font == nullptr) {
    Client* client = TextRun::client(run);
    item->font = client->allocate(client, 8 * sizeof(uint32_t));
    if (item->font == nullptr) {
      TextRun::setError(run, kRunRecord32Failed);
      return;
    }
  }
  std::memcpy(item->font, record, 8 * sizeof(uint32_t));
}

void ItemRecords::itemRecord32(const TextRun* run, int32_t i, uint32_t out[8]) {
  const void* record = RunRecords::item(run, i).font;
  // Without a record, out is left untouched, so callers must fill it beforehand.
  if (record != nullptr) std::memcpy(out, record, 8 * sizeof(uint32_t));
}

void ItemRecords::setItemObjectBox(TextRun* run, int32_t i, intptr_t a, intptr_t b, intptr_t c,
                                   intptr_t d) {
  Item* item = &RunRecords::item(run, i);
  if (item->object == nullptr) {
    Client* client = TextRun::client(run);
    item->object = client->allocate(client, 4 * sizeof(intptr_t));
    if (item->object == nullptr) {
      TextRun::setError(run, kRunObjectBoxFailed);
      return;
    }
  }
  intptr_t* box = static_cast<intptr_t*>(item->object);
  box[0] = a;
  box[1] = b;
  box[2] = c;
  box[3] = d;
}

void ItemRecords::itemObjectBox(const TextRun* run, int32_t i, intptr_t* a, intptr_t* b,
                                intptr_t* c, intptr_t* d) {
  const intptr_t* box = static_cast<const intptr_t*>(RunRecords::item(run, i).object);
  *a = box == nullptr ? 0 : box[0];
  *b = box == nullptr ? 0 : box[1];
  *c = box == nullptr ? 0 : box[2];
  *d = box == nullptr ? 0 : box[3];
}

}  // namespace mtext::cts
