#pragma once

#include <cstdint>

#include "text/bit_field.h"

// The fields of a run's item records: code, character, the flag word, the
// client's values, scale and spacing, the object, font and fallback, the
// style record and the advance. Included through text/text_run.h, which
// defines the record access once TextRun is complete.
namespace mtext::cts {

class TextRun;
struct StyleRecord;

struct Item {
  int32_t code;
  int32_t character;
  int32_t mirroredGlyph;
  uint32_t flags;
  void* userData;
  int32_t userValue;
  StyleRecord* style;  // the shared default or a private record owned by the item
  uint32_t advance;    // int32 or float bits
  uint32_t extent;     // int32 or float bits
  float size;
  float spaceAfter;
  // Owned for kinds 4 (the nested run), 5 and 6 (the object box); a locale
  // record of the client for characters.
  void* object;
  void* font;  // font, or the owned eight-word record of a kind-4 item
  void* fallback;
  uint32_t traits;
};

// Bits of Item::flags.
namespace item_flags {
constexpr BitField kKind{0, 3};
constexpr BitField kBidiLevel{3, 7};
constexpr BitField kLineLevel{10, 7};
constexpr BitField kLevel{17, 3};
constexpr BitField kBreakClass{20, 7};
constexpr BitField kIsMark{27, 1};
constexpr BitField kIsIgnorable{28, 1};
constexpr BitField kUsesFallbackFont{29, 1};
constexpr BitField kInAnnotation{30, 1};
}  // namespace item_flags

class ItemFields {
 public:
  static int32_t itemCode(const TextRun* r, int32_t i) { return record(r, i).code; }
  static void setItemCode(TextRun* r, int32_t i, int32_t v) { record(r, i).code = v; }
  static int32_t itemCharacter(const TextRun* r, int32_t i) { return record(r, i).character; }
  static int32_t itemMirroredGlyph(const TextRun* r, int32_t i) {
    return record(r, i).mirroredGlyph;
  }
  static void setItemMirroredGlyph(TextRun* r, int32_t i, int32_t v) {
    record(r, i).mirroredGlyph = v;
  }
  static int32_t itemKind(const TextRun* r, int32_t i) { return flag(r, i, item_flags::kKind); }
  static void setItemKind(TextRun* r, int32_t i, int32_t v) { setFlag(r, i, item_flags::kKind, v); }
  static int32_t isTextItem(const TextRun* r, int32_t i) { return itemKind(r, i) <= 3 ? 1 : 0; }
  static int32_t itemBidiLevel(const TextRun* r, int32_t i) {
    return flag(r, i, item_flags::kBidiLevel);
  }
  static void setItemBidiLevel(TextRun* r, int32_t i, int32_t v) {
    setFlag(r, i, item_flags::kBidiLevel, v);
  }
  static int32_t itemLineLevel(const TextRun* r, int32_t i) {
    return flag(r, i, item_flags::kLineLevel);
  }
  static void setItemLineLevel(TextRun* r, int32_t i, int32_t v) {
    setFlag(r, i, item_flags::kLineLevel, v);
  }
  static int32_t itemLevel(const TextRun* r, int32_t i) { return flag(r, i, item_flags::kLevel); }
  static void setItemLevel(TextRun* r, int32_t i, int32_t v) {
    setFlag(r, i, item_flags::kLevel, v);
  }
  static int32_t itemBreakClass(const TextRun* r, int32_t i) {
    return flag(r, i, item_flags::kBreakClass);
  }
  static void setItemBreakClass(TextRun* r, int32_t i, int32_t v) {
    setFlag(r, i, item_flags::kBreakClass, v);
  }
  static int32_t itemIsMark(const TextRun* r, int32_t i) { return flag(r, i, item_flags::kIsMark); }
  static void setItemIsMark(TextRun* r, int32_t i, int32_t v) {
    setFlag(r, i, item_flags::kIsMark, v);
  }
  static int32_t itemIsIgnorable(const TextRun* r, int32_t i) {
    return flag(r, i, item_flags::kIsIgnorable);
  }
  static void setItemIsIgnorable(TextRun* r, int32_t i, int32_t v) {
    setFlag(r, i, item_flags::kIsIgnorable, v);
  }
  static int32_t itemUsesFallbackFont(const TextRun* r, int32_t i) {
    return flag(r, i, item_flags::kUsesFallbackFont);
  }
  static void setItemUsesFallbackFont(TextRun* r, int32_t i, int32_t v) {
    setFlag(r, i, item_flags::kUsesFallbackFont, v);
  }
  static int32_t itemInAnnotation(const TextRun* r, int32_t i) {
    return flag(r, i, item_flags::kInAnnotation);
  }
  static void setItemInAnnotation(TextRun* r, int32_t i, int32_t v) {
    setFlag(r, i, item_flags::kInAnnotation, v);
  }
  static void* itemUserData(const TextRun* r, int32_t i) { return record(r, i).userData; }
  static void setItemUserData(TextRun* r, int32_t i, void* v) { record(r, i).userData = v; }
  static int32_t itemUserValue(const TextRun* r, int32_t i) { return record(r, i).userValue; }
  static void setItemUserValue(TextRun* r, int32_t i, int32_t v) { record(r, i).userValue = v; }
  static float itemScale(const TextRun* r, int32_t i) { return record(r, i).size; }
  static void setItemScale(TextRun* r, int32_t i, float v) { record(r, i).size = v; }
  static float itemSpaceAfter(const TextRun* r, int32_t i) { return record(r, i).spaceAfter; }
  // Stores the space after the item; a non-zero value on a Hebrew accent or
  // point (U+0590-U+05CF) becomes 0. Returns 1 when value is 0.
  static int32_t setItemSpaceAfter(TextRun* r, int32_t i, float v);
  static void* itemObject(const TextRun* r, int32_t i) { return record(r, i).object; }
  static void setItemObject(TextRun* r, int32_t i, void* v) { record(r, i).object = v; }
  static TextRun* nestedRun(const TextRun* r, int32_t i) {
    return static_cast<TextRun*>(record(r, i).object);
  }
  static int32_t nestedStart(const TextRun*, int32_t) { return 0; }
  static int32_t nestedEnd(const TextRun* r, int32_t i);
  static void* itemFont(const TextRun* r, int32_t i) { return record(r, i).font; }
  static void setItemFont(TextRun* r, int32_t i, void* v) { record(r, i).font = v; }
  static void* itemFontFallback(const TextRun* r, int32_t i) { return record(r, i).fallback; }
  static void setItemFontFallback(TextRun* r, int32_t i, void* v) { record(r, i).fallback = v; }
  // 1 for a text item whose locale's language is "he" or "ar".
  static int32_t isHebrewOrArabicItem(const TextRun* r, int32_t i);

  // The item's style record: the shared default or its private one.
  static const StyleRecord& itemStyle(const TextRun* r, int32_t i) { return *record(r, i).style; }
  static int32_t itemAdvanceUnits(const TextRun* r, int32_t i) {
    return wordAsInt(record(r, i).advance);
  }
  static float itemAdvance(const TextRun* r, int32_t i) {
    return wordAsFloat(record(r, i).advance);
  }


 private:
  friend class ItemTraits;  // reads the traits word of the same records

  static inline Item& record(TextRun* r, int32_t i);
  static inline const Item& record(const TextRun* r, int32_t i);
  static int32_t flag(const TextRun* r, int32_t i, BitField f) { return f.get(record(r, i).flags); }
  static void setFlag(TextRun* r, int32_t i, BitField f, int32_t v) {
    record(r, i).flags = f.put(record(r, i).flags, v);
  }
};

}  // namespace mtext::cts
