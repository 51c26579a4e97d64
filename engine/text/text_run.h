#pragma once

#include <cstdint>
#include <cstring>

#include "text/text_client.h"
#include "text/text_encoding.h"

// The editable item sequence of the shaping core: characters (later glyphs,
// nested runs and inline objects) with a boundary entry before each item and
// one after the last. Every operation takes the run first; nothing throws.
// A failure stores a coded status in the run's error word (first error wins)
// and the operation returns; operations that grow the run do nothing once the
// word is set. All memory comes from the run's client.
//
// Accessors do not check their index: items are 0 <= i < count, boundary
// entries 0 <= i <= count. Bit-field setters mask the value to the field.
namespace mtext::cts {

struct TextRun;
struct LocaleRecord;

// Error codes of the run (source line << 16 | module 0x1D << 8 | kind).
constexpr int32_t kRunRecordFailed = 0x02051D01;
constexpr int32_t kRunItemsFailed = 0x01EC1D01;
constexpr int32_t kRunBoundariesFailed = 0x01F51D01;
constexpr int32_t kRunInvalidText = 0x02341D03;
constexpr int32_t kRunStyleFailed = 0x02F01D01;
constexpr int32_t kRunRecord32Failed = 0x09F81D01;
constexpr int32_t kRunObjectBoxFailed = 0x0BEF1D01;
constexpr int32_t kRunIndexFailed = 0x04721D01;
constexpr int32_t kRunMergedListFailed = 0x052B1D01;
constexpr int32_t kRunChildNodeFailed = 0x0CE21D01;
constexpr int32_t kRunAttachmentFailed = 0x0D211D01;

// Values of an item that most items share; an item gets a private copy when
// one of them changes (copy on write). Position values hold integer font units
// during OpenType positioning and floats afterwards, over the same storage.
struct StyleRecord {
  float shift;
  uint16_t baselineCodes;  // low byte: baseline the item sits on; high byte: alignment baseline
  TextRun* savedRun;       // owned
  int32_t replacementCount;
  float letterSpacingBefore;
  float letterSpacingAfter;
  float baselineShift;
  int32_t* mergedList;  // owned: {N, N pairs {flag, boundary value}, trailing flag}
  uint16_t ligatureComponent;
  uint16_t componentCount;
  uint32_t xOffset;
  uint32_t yOffset;
  uint32_t acrossAdvance;
  uint32_t extentLeft;
  float spaceBefore;
  uint16_t settings;
};

struct Item {
  int32_t code;
  int32_t character;
  int32_t mirroredGlyph;
  uint32_t flags;
  void* userData;
  int32_t userValue;
  StyleRecord* style;
  uint32_t advance;  // int32 or float bits
  uint32_t extent;   // int32 or float bits
  float size;
  float spaceAfter;
  void* object;  // locale record, nested run (kind 4) or object box (kinds 5, 6)
  void* font;    // font, or the eight-word record of a kind-4 item
  void* fallback;
  uint32_t traits;
};

// Annotation attachment of a boundary entry, owned by it.
struct AttachmentRecord {
  void* slotRecord[3];
  int32_t slotValue[3];
  int32_t placed;
  int32_t placedEnd;
  float placedOffset;
};

struct Boundary {
  uint32_t value;
  uint32_t settings;
  AttachmentRecord* attachment;
};

// An entry of a run's child list. The client gives the child run's
// placement across the line: its own six baseline offsets, its shift, the
// line baseline it aligns to and its own baseline (indices 0 to 5);
// positionItems writes the resulting offset.
struct ChildRunNode {
  TextRun* run;
  ChildRunNode* next;
  float baselines[6];
  float shift;
  uint8_t lineBaseline;
  uint8_t ownBaseline;
  float offset;
};

// Fresh boundary settings: ligature level 2, join state automatic.
constexpr uint32_t kFreshBoundarySettings = 0x82;

struct TextRun {
  int32_t error;
  Client* m_client;
  int32_t count;
  int32_t capacity;
  Item* items;
  Boundary* boundaries;
  int32_t paragraphLevelValue;
  ChildRunNode* childList;
  int32_t indexCount;
  int32_t* index;
  int32_t letterSpacing;

  // Lifecycle. create returns null after storing kRunRecordFailed in *status
  // when the record cannot be allocated; a failed array leaves capacity 0 and
  // the error in the run. The caller owns the run and destroys it.
  static TextRun* create(Client* client, int32_t* status, int32_t paragraphLevel);
  static void destroy(TextRun* run);
  static void clear(TextRun* run);
  // Appends one character item per code point of text[start, end) decoded by
  // `decode`; `tag` is the caller's source position of start. Input the
  // decoder rejects stores kRunInvalidText and appends nothing.
  static void appendText(TextRun* run, const void* text, int32_t start, int32_t end,
                         DecodeFunction decode, int32_t tag);
  // Grows the arrays to hold n items (exact size); false after an error.
  static bool reserve(TextRun* run, int32_t n);

  static int32_t errorCode(const TextRun* run) { return run->error; }
  static void setError(TextRun* run, int32_t code) { cts::setError(&run->error, code); }
  static Client* client(const TextRun* run) { return run->m_client; }
  static int32_t paragraphLevel(const TextRun* run) { return run->paragraphLevelValue; }
  static int32_t itemCount(const TextRun* run) { return run->count; }
  static int32_t hasLetterSpacing(const TextRun* run) { return run->letterSpacing; }
  static ChildRunNode* childRuns(const TextRun* run) { return run->childList; }

  // Item fields.
  static int32_t itemCode(const TextRun* r, int32_t i) { return r->items[i].code; }
  static void setItemCode(TextRun* r, int32_t i, int32_t v) { r->items[i].code = v; }
  static int32_t itemCharacter(const TextRun* r, int32_t i) { return r->items[i].character; }
  static int32_t itemMirroredGlyph(const TextRun* r, int32_t i) {
    return r->items[i].mirroredGlyph;
  }
  static void setItemMirroredGlyph(TextRun* r, int32_t i, int32_t v) {
    r->items[i].mirroredGlyph = v;
  }
  static int32_t itemKind(const TextRun* r, int32_t i) { return flag(r, i, 0, 3); }
  static void setItemKind(TextRun* r, int32_t i, int32_t v) { setFlag(r, i, 0, 3, v); }
  static int32_t isTextItem(const TextRun* r, int32_t i) { return itemKind(r, i) <= 3 ? 1 : 0; }
  static int32_t itemBidiLevel(const TextRun* r, int32_t i) { return flag(r, i, 3, 7); }
  static void setItemBidiLevel(TextRun* r, int32_t i, int32_t v) { setFlag(r, i, 3, 7, v); }
  static int32_t itemLineLevel(const TextRun* r, int32_t i) { return flag(r, i, 10, 7); }
  static void setItemLineLevel(TextRun* r, int32_t i, int32_t v) { setFlag(r, i, 10, 7, v); }
  static int32_t itemLevel(const TextRun* r, int32_t i) { return flag(r, i, 17, 3); }
  static void setItemLevel(TextRun* r, int32_t i, int32_t v) { setFlag(r, i, 17, 3, v); }
  static int32_t itemBreakClass(const TextRun* r, int32_t i) { return flag(r, i, 20, 7); }
  static void setItemBreakClass(TextRun* r, int32_t i, int32_t v) { setFlag(r, i, 20, 7, v); }
  static int32_t itemIsMark(const TextRun* r, int32_t i) { return flag(r, i, 27, 1); }
  static void setItemIsMark(TextRun* r, int32_t i, int32_t v) { setFlag(r, i, 27, 1, v); }
  static int32_t itemIsIgnorable(const TextRun* r, int32_t i) { return flag(r, i, 28, 1); }
  static void setItemIsIgnorable(TextRun* r, int32_t i, int32_t v) { setFlag(r, i, 28, 1, v); }
  static int32_t itemUsesFallbackFont(const TextRun* r, int32_t i) { return flag(r, i, 29, 1); }
  static void setItemUsesFallbackFont(TextRun* r, int32_t i, int32_t v) {
    setFlag(r, i, 29, 1, v);
  }
  static int32_t itemInAnnotation(const TextRun* r, int32_t i) { return flag(r, i, 30, 1); }
  static void* itemUserData(const TextRun* r, int32_t i) { return r->items[i].userData; }
  static void setItemUserData(TextRun* r, int32_t i, void* v) { r->items[i].userData = v; }
  static int32_t itemUserValue(const TextRun* r, int32_t i) { return r->items[i].userValue; }
  static void setItemUserValue(TextRun* r, int32_t i, int32_t v) { r->items[i].userValue = v; }
  static float itemScale(const TextRun* r, int32_t i) { return r->items[i].size; }
  static void setItemScale(TextRun* r, int32_t i, float v) { r->items[i].size = v; }
  static float itemSpaceAfter(const TextRun* r, int32_t i) { return r->items[i].spaceAfter; }
  // Stores the space after the item; a non-zero value on a Hebrew accent or
  // point (U+0590-U+05CF) becomes 0. Returns 1 when value is 0.
  static int32_t setItemSpaceAfter(TextRun* r, int32_t i, float v);
  static void* itemObject(const TextRun* r, int32_t i) { return r->items[i].object; }
  static void setItemObject(TextRun* r, int32_t i, void* v) { r->items[i].object = v; }
  static TextRun* nestedRun(const TextRun* r, int32_t i) {
    return static_cast<TextRun*>(r->items[i].object);
  }
  static int32_t nestedStart(const TextRun*, int32_t) { return 0; }
  static int32_t nestedEnd(const TextRun* r, int32_t i) { return nestedRun(r, i)->count; }
  static void* itemFont(const TextRun* r, int32_t i) { return r->items[i].font; }
  static void setItemFont(TextRun* r, int32_t i, void* v) { r->items[i].font = v; }
  static void* itemFontFallback(const TextRun* r, int32_t i) { return r->items[i].fallback; }
  static void setItemFontFallback(TextRun* r, int32_t i, void* v) { r->items[i].fallback = v; }
  static int32_t itemOrientation(const TextRun* r, int32_t i) { return trait(r, i, 0, 2); }
  static void setItemOrientation(TextRun* r, int32_t i, int32_t v) { setTrait(r, i, 0, 2, v); }
  static int32_t itemCaseTransform(const TextRun* r, int32_t i) { return trait(r, i, 2, 3); }
  static void setItemCaseTransform(TextRun* r, int32_t i, int32_t v) { setTrait(r, i, 2, 3, v); }
  static int32_t itemTitling(const TextRun* r, int32_t i) { return trait(r, i, 5, 1); }
  static void setItemTitling(TextRun* r, int32_t i, int32_t v) { setTrait(r, i, 5, 1, v); }
  static int32_t itemFigureStyle(const TextRun* r, int32_t i) { return trait(r, i, 6, 2); }
  static void setItemFigureStyle(TextRun* r, int32_t i, int32_t v) { setTrait(r, i, 6, 2, v); }
  static int32_t itemFigureSpacing(const TextRun* r, int32_t i) { return trait(r, i, 8, 2); }
  static void setItemFigureSpacing(TextRun* r, int32_t i, int32_t v) {
    setTrait(r, i, 8, 2, v);
  }
  static int32_t itemSlashedZero(const TextRun* r, int32_t i) { return trait(r, i, 10, 1); }
  static void setItemSlashedZero(TextRun* r, int32_t i, int32_t v) { setTrait(r, i, 10, 1, v); }
  static int32_t itemCursiveRoot(const TextRun* r, int32_t i) { return trait(r, i, 11, 1); }
  static void setItemCursiveRoot(TextRun* r, int32_t i, int32_t v) { setTrait(r, i, 11, 1, v); }
  static int32_t itemScript(const TextRun* r, int32_t i) { return trait(r, i, 12, 7); }
  static void setItemScript(TextRun* r, int32_t i, int32_t v) { setTrait(r, i, 12, 7, v); }
  static int32_t itemShapingClass(const TextRun* r, int32_t i) { return trait(r, i, 19, 8); }
  static void setItemShapingClass(TextRun* r, int32_t i, int32_t v) {
    setTrait(r, i, 19, 8, v);
  }
  // 1 for a text item whose locale's language is "he" or "ar".
  static int32_t isHebrewOrArabicItem(const TextRun* r, int32_t i);

  // Style fields (setters give the item a private record first when the value
  // changes; kRunStyleFailed when that record cannot be allocated).
  struct StyleValues {
    float shift;
    uint16_t codes;
  };
  static StyleValues itemStyleValues(const TextRun* r, int32_t i) {
    return {r->items[i].style->shift, r->items[i].style->baselineCodes};
  }
  static void setItemStyleValues(TextRun* r, int32_t i, float shift, uint16_t codes);
  static float itemLetterSpacingBefore(const TextRun* r, int32_t i) {
    return r->items[i].style->letterSpacingBefore;
  }
  static int32_t setItemLetterSpacingBefore(TextRun* r, int32_t i, float v);
  static float itemLetterSpacingAfter(const TextRun* r, int32_t i) {
    return r->items[i].style->letterSpacingAfter;
  }
  static int32_t setItemLetterSpacingAfter(TextRun* r, int32_t i, float v);
  static float itemBaselineShift(const TextRun* r, int32_t i) {
    return r->items[i].style->baselineShift;
  }
  static void setItemBaselineShift(TextRun* r, int32_t i, float v);
  static int32_t itemMergedCount(const TextRun* r, int32_t i) {
    const int32_t* list = r->items[i].style->mergedList;
    return list == nullptr ? 0 : list[0];
  }
  static const int32_t* itemMergedList(const TextRun* r, int32_t i) {
    return r->items[i].style->mergedList;
  }
  static int32_t itemLigatureComponent(const TextRun* r, int32_t i) {
    return r->items[i].style->ligatureComponent;
  }
  static void setItemLigatureComponent(TextRun* r, int32_t i, int32_t v);
  static int32_t itemComponentCount(const TextRun* r, int32_t i) {
    return r->items[i].style->componentCount;
  }
  static void setItemComponentCount(TextRun* r, int32_t i, int32_t v);
  static float itemSpaceBefore(const TextRun* r, int32_t i) {
    return r->items[i].style->spaceBefore;
  }
  static void setItemSpaceBefore(TextRun* r, int32_t i, float v);
  static int32_t itemEastAsianVariant(const TextRun* r, int32_t i) { return setting(r, i, 0, 4); }
  static void setItemEastAsianVariant(TextRun* r, int32_t i, int32_t v) {
    setSetting(r, i, 0, 4, v);
  }
  static int32_t itemKanaAlternates(const TextRun* r, int32_t i) { return setting(r, i, 4, 1); }
  static void setItemKanaAlternates(TextRun* r, int32_t i, int32_t v) {
    setSetting(r, i, 4, 1, v);
  }
  static int32_t itemEastAsianWidth(const TextRun* r, int32_t i) { return setting(r, i, 5, 3); }
  static void setItemEastAsianWidth(TextRun* r, int32_t i, int32_t v) {
    setSetting(r, i, 5, 3, v);
  }
  static int32_t itemProportionalKana(const TextRun* r, int32_t i) {
    return setting(r, i, 8, 1);
  }
  static void setItemProportionalKana(TextRun* r, int32_t i, int32_t v) {
    setSetting(r, i, 8, 1, v);
  }
  static int32_t itemProportionalAlternates(const TextRun* r, int32_t i) {
    return setting(r, i, 9, 1);
  }
  static void setItemProportionalAlternates(TextRun* r, int32_t i, int32_t v) {
    setSetting(r, i, 9, 1, v);
  }
  static int32_t itemItalicForms(const TextRun* r, int32_t i) { return setting(r, i, 10, 1); }
  static void setItemItalicForms(TextRun* r, int32_t i, int32_t v) {
    setSetting(r, i, 10, 1, v);
  }

  // Position values: integer font units and float layout units over the same
  // storage.
  static int32_t itemXOffsetUnits(const TextRun* r, int32_t i) {
    return asInt(r->items[i].style->xOffset);
  }
  static float itemXOffset(const TextRun* r, int32_t i) {
    return asFloat(r->items[i].style->xOffset);
  }
  static int32_t itemYOffsetUnits(const TextRun* r, int32_t i) {
    return asInt(r->items[i].style->yOffset);
  }
  static float itemYOffset(const TextRun* r, int32_t i) {
    return asFloat(r->items[i].style->yOffset);
  }
  static int32_t itemAdvanceUnits(const TextRun* r, int32_t i) {
    return asInt(r->items[i].advance);
  }
  static float itemAdvance(const TextRun* r, int32_t i) { return asFloat(r->items[i].advance); }
  static int32_t itemAcrossAdvanceUnits(const TextRun* r, int32_t i) {
    return asInt(r->items[i].style->acrossAdvance);
  }
  static float itemAcrossAdvance(const TextRun* r, int32_t i) {
    return asFloat(r->items[i].style->acrossAdvance);
  }
  static void setItemAdjustUnits(TextRun* r, int32_t i, int32_t x, int32_t y, int32_t advance,
                                 int32_t across);
  static void setItemAdjust(TextRun* r, int32_t i, float x, float y, float advance,
                            float across);
  static void addItemOffsets(TextRun* r, int32_t i, int32_t dx, int32_t dy, int32_t dAdvance,
                             int32_t dAcross);
  static void addItemAdjust(TextRun* r, int32_t i, float dx, float dy, float dAdvance,
                            float dAcross);
  // Attaches an item to an earlier one through two anchor points (font
  // units; anchorItem < attachedItem): a mark onto its base, ligature or
  // preceding mark (cursive 0), or the next glyph of a cursive chain onto the
  // current one's exit (cursive 1; rightToLeft is the lookup's flag). The
  // boundaries after anchorItem up to attachedItem are marked attached.
  static void attachItems(TextRun* r, int32_t anchorItem, int32_t ax, int32_t ay,
                          int32_t attachedItem, int32_t bx, int32_t by, int32_t cursive,
                          int32_t rightToLeft);
  static void itemExtraUnits(const TextRun* r, int32_t i, int32_t* left, int32_t* right) {
    *left = asInt(r->items[i].style->extentLeft);
    *right = asInt(r->items[i].extent);
  }
  static void itemExtra(const TextRun* r, int32_t i, float* left, float* right) {
    *left = asFloat(r->items[i].style->extentLeft);
    *right = asFloat(r->items[i].extent);
  }
  static void setItemExtraUnits(TextRun* r, int32_t i, int32_t left, int32_t right);
  static void setItemExtra(TextRun* r, int32_t i, float left, float right);
  static void addItemExtra(TextRun* r, int32_t i, float dLeft, float dRight);

  // Records owned by an item.
  static void setItemRecord32(TextRun* r, int32_t i, const uint32_t record[8]);
  static void itemRecord32(const TextRun* r, int32_t i, uint32_t out[8]);
  static void setItemObjectBox(TextRun* r, int32_t i, intptr_t a, intptr_t b, intptr_t c,
                               intptr_t d);
  static void itemObjectBox(const TextRun* r, int32_t i, intptr_t* a, intptr_t* b, intptr_t* c,
                            intptr_t* d);

  // Boundary entries.
  static uint32_t boundaryValue(const TextRun* r, int32_t i) { return r->boundaries[i].value; }
  static void setBoundaryValue(TextRun* r, int32_t i, uint32_t v) { r->boundaries[i].value = v; }
  static int32_t boundaryBits0to2(const TextRun* r, int32_t i) { return bsetting(r, i, 0, 3); }
  static void setBoundaryBits0to2(TextRun* r, int32_t i, int32_t v) {
    setBsetting(r, i, 0, 3, v);
  }
  static int32_t breakAction(const TextRun* r, int32_t i) { return bsetting(r, i, 3, 2); }
  static void setBoundaryBits3to4(TextRun* r, int32_t i, int32_t v) {
    setBsetting(r, i, 3, 2, v);
  }
  static int32_t boundaryBit5(const TextRun* r, int32_t i) { return bsetting(r, i, 5, 1); }
  static void setBoundaryBit5(TextRun* r, int32_t i, int32_t v) { setBsetting(r, i, 5, 1, v); }
  static int32_t boundaryBits6to7(const TextRun* r, int32_t i) { return bsetting(r, i, 6, 2); }
  static void setBoundaryBits6to7(TextRun* r, int32_t i, int32_t v) {
    setBsetting(r, i, 6, 2, v);
  }
  static int32_t boundaryBit8(const TextRun* r, int32_t i) { return bsetting(r, i, 8, 1); }
  static void setBoundaryBit8(TextRun* r, int32_t i, int32_t v) { setBsetting(r, i, 8, 1, v); }

  // Searches over a range; none checks its index.
  static int32_t clusterStart(const TextRun* r, int32_t i);
  static int32_t clusterEnd(const TextRun* r, int32_t i, int32_t end);
  static int32_t nextBoundaryBit5(const TextRun* r, int32_t i, int32_t end);
  static int32_t nextNestedItem(const TextRun* r, int32_t i, int32_t end);
  static int32_t scriptSpanEnd(const TextRun* r, int32_t i, int32_t end);
  static int32_t fontSpanEnd(const TextRun* r, int32_t i, int32_t end);
  static int32_t scaleSpanEnd(const TextRun* r, int32_t i, int32_t end);
  static int32_t userValueSpanEnd(const TextRun* r, int32_t i, int32_t end);
  static int32_t userDataSpanEnd(const TextRun* r, int32_t i, int32_t end);
  static int32_t objectSpanEnd(const TextRun* r, int32_t i, int32_t end);
  static int32_t bidiLevelSpanEnd(const TextRun* r, int32_t i, int32_t end);
  static int32_t levelSpanEnd(const TextRun* r, int32_t i, int32_t end);
  static int32_t styleValuesSpanEnd(const TextRun* r, int32_t i, int32_t end);

  // Structural edits. Each grows the arrays to the exact size needed first
  // and returns, leaving the run as it was, when that fails or the run
  // already has an error. Indices are not checked.
  // Item i becomes n items with codes[0..n-1]; the new inner boundaries are
  // {0, settings 0x4C}.
  static void replaceItemWithCodes(TextRun* r, int32_t i, const int32_t* codes, int32_t n);
  // Items [start, end) become one item with the code; cluster and word starts
  // inside are kept in its merged-character list.
  static void mergeItemRange(TextRun* r, int32_t start, int32_t end, int32_t code);
  // The items at the n ascending positions become one (the first); the items
  // between them stay.
  static void mergeItems(TextRun* r, const int32_t* positions, int32_t n, int32_t code);
  static void removeItem(TextRun* r, int32_t i);
  // Moves the item at start (with the next one when end - start >= 2) to target.
  static void moveItems(TextRun* r, int32_t start, int32_t end, int32_t target);
  // Items [start, end) are replaced by source's [first, last), which the run
  // takes over; the replaced items are saved on item start. Returns the change
  // in item count.
  static int32_t replaceItems(TextRun* r, int32_t start, int32_t end, TextRun* source,
                              int32_t first, int32_t last);
  // Puts saved items back at start (repeatedly when repeat is non-zero);
  // returns the change in item count.
  static int32_t restoreReplacedItems(TextRun* r, int32_t start, int32_t repeat);
  // Items [start, end) move into a new run referred to by one kind-4 item.
  static void nestRange(TextRun* r, int32_t start, int32_t end);
  static void appendNestedRun(TextRun* r, TextRun* child);
  // A new empty child run pushed on the child list; null after an error.
  static ChildRunNode* addChildRun(TextRun* r, int32_t paragraphLevel);
  static void setBoundaryAttachment(TextRun* r, int32_t i, int32_t slot, void* record,
                                    int32_t value);
  static int32_t boundaryAttachment(const TextRun* r, int32_t i, int32_t slot, int32_t exact,
                                    void** out);
  static AttachmentRecord* boundaryAttachmentRecord(const TextRun* r, int32_t i) {
    return r->boundaries[i].attachment;
  }
  static void* boundaryChildRun(const TextRun* r, int32_t i, int32_t* start, int32_t* placedEnd,
                                float* placedOffset);
  static void setAttachmentResult(TextRun* r, int32_t i, int32_t placedEnd, float placedOffset);
  static void clearAttachmentResult(TextRun* r, int32_t i);
  static void resolveAttachmentPositions(TextRun* r);
  // Next or previous indexed tag after the position: word starts when kind is
  // non-zero, cluster starts otherwise; -1 when none.
  static int32_t nextMarkedPosition(TextRun* r, int32_t position, int32_t kind);
  static int32_t previousMarkedPosition(TextRun* r, int32_t position, int32_t kind);
  static void collectTraits(const TextRun* r, int32_t start, int32_t end, uint32_t out[2]);

  // Releases what item i owns (nested run, eight-word record, object box,
  // private style record); its style becomes null.
  static void releaseItemRecords(TextRun* r, int32_t i);
  // The item's private style record, made from the defaults when it still has
  // the shared one; null after kRunStyleFailed.
  static StyleRecord* privateStyle(TextRun* r, int32_t i);
  static const StyleRecord* sharedDefaultStyle();
  static bool hasPrivateStyle(const TextRun* r, int32_t i) {
    return r->items[i].style != sharedDefaultStyle();
  }
  // A fresh character item as appendText makes it (code 0x20, character 0x14).
  static void initItem(Item* item);

 private:
  static int32_t bits(uint32_t word, int shift, int width) {
    return static_cast<int32_t>((word >> shift) & ((1u << width) - 1));
  }
  static void putBits(uint32_t* word, int shift, int width, int32_t v) {
    uint32_t mask = ((1u << width) - 1) << shift;
    *word = (*word & ~mask) | ((static_cast<uint32_t>(v) << shift) & mask);
  }
  static int32_t flag(const TextRun* r, int32_t i, int s, int w) {
    return bits(r->items[i].flags, s, w);
  }
  static void setFlag(TextRun* r, int32_t i, int s, int w, int32_t v) {
    putBits(&r->items[i].flags, s, w, v);
  }
  static int32_t trait(const TextRun* r, int32_t i, int s, int w) {
    return bits(r->items[i].traits, s, w);
  }
  static void setTrait(TextRun* r, int32_t i, int s, int w, int32_t v) {
    putBits(&r->items[i].traits, s, w, v);
  }
  static int32_t bsetting(const TextRun* r, int32_t i, int s, int w) {
    return bits(r->boundaries[i].settings, s, w);
  }
  static void setBsetting(TextRun* r, int32_t i, int s, int w, int32_t v) {
    putBits(&r->boundaries[i].settings, s, w, v);
  }
  static int32_t setting(const TextRun* r, int32_t i, int s, int w) {
    return bits(r->items[i].style->settings, s, w);
  }
  static void setSetting(TextRun* r, int32_t i, int s, int w, int32_t v);

 public:
  static int32_t asInt(uint32_t bitsValue) { return static_cast<int32_t>(bitsValue); }
  static float asFloat(uint32_t bitsValue) {
    float f;
    std::memcpy(&f, &bitsValue, sizeof f);
    return f;
  }
  static uint32_t fromFloat(float f) {
    uint32_t u;
    std::memcpy(&u, &f, sizeof u);
    return u;
  }
};

// Helpers on a boundary value.
inline int32_t boundaryTag(uint32_t v) { return static_cast<int32_t>(v & 0x0FFFFFFF); }
inline uint32_t boundaryCharacterStart(uint32_t v) { return v & 0x80000000u; }
inline uint32_t clearBoundaryCharacterStart(uint32_t v) { return v & 0x7FFFFFFFu; }
inline int32_t boundaryBit29(uint32_t v) { return (v >> 29) & 1; }
inline int32_t boundaryBit30(uint32_t v) { return (v >> 30) & 1; }
inline int32_t boundaryBit29or30(uint32_t v) { return (v & 0x60000000u) != 0 ? 1 : 0; }
inline uint32_t setBoundaryBit29(uint32_t v, int32_t on) {
  return on != 0 ? (v | 0x20000000u) : (v & ~0x20000000u);
}
inline uint32_t setBoundaryBit30(uint32_t v, int32_t on) {
  return on != 0 ? (v | 0x40000000u) : (v & ~0x40000000u);
}
inline uint32_t makeBoundaryValue(uint32_t a, uint32_t b) {
  return (a & 0xF0000000u) | 0x80000000u | (b & 0x0FFFFFFFu);
}
inline int32_t passThrough(int32_t x) { return x; }

// One pass of the position-index build over boundaries 0..count and items
// 0..count-1 (nested runs where they stand): writes each cluster-start boundary
// value and each merged-list value to values[index...] when values is given.
// Returns the index after the last word.
int32_t collectBoundaryTags(const TextRun* run, int32_t count, uint32_t* values, int32_t index);
// Bit (base(id) + value) of the trait mask word of setting id.
int32_t traitBit(const uint32_t mask[2], int32_t id, int32_t value);

}  // namespace mtext::cts
