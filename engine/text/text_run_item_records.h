#pragma once

#include <cstdint>

// The records an item owns besides its style: the eight-word record of a
// nested-run item, the four-word box of an object item, and their release.
namespace mtext::cts {

class TextRun;
struct Item;

class ItemRecords {
 public:
  static void setItemRecord32(TextRun* r, int32_t i, const uint32_t record[8]);
  static void itemRecord32(const TextRun* r, int32_t i, uint32_t out[8]);
  static void setItemObjectBox(TextRun* r, int32_t i, intptr_t a, intptr_t b, intptr_t c,
                               intptr_t d);
  static void itemObjectBox(const TextRun* r, int32_t i, intptr_t* a, intptr_t* b, intptr_t* c,
                            intptr_t* d);
  // Releases what item i owns (nested run, eight-word record, object box,
  // private style record); its style becomes null.
  static void releaseItemRecords(TextRun* r, int32_t i);
  // A fresh character item as appendText makes it (code 0x20, character 0x14).
  static void initItem(Item* item);
};

}  // namespace mtext::cts
