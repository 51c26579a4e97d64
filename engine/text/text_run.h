#pragma once

#include <cstdint>

#include "text/bit_field.h"
#include "text/client_array.h"
#include "text/text_client.h"
#include "text/text_encoding.h"
#include "text/text_run_attachments.h"
#include "text/text_run_editing.h"
#include "text/text_run_style.h"

// The editable item sequence of the shaping core: characters (later glyphs,
// nested runs and inline objects) with a boundary entry before each item and
// one after the last. Every operation takes the run first; nothing throws.
// A failure stores a coded status in the run's error word (first error wins)
// and the operation returns; operations that grow the run do nothing once the
// word is set. All memory comes from the run's client.
//
// Accessors do not check their index: items are 0 <= i < count, boundary
// entries 0 <= i <= count. Bit-field setters mask the value to the field.
//
// The operations group by concern: TextRun holds the run's records and its
// lifecycle, item and boundary fields and searches; ItemStyle the shared or
// private style values; RunEditing the structural edits; RunAttachments the
// child runs and their attachments. TextRun derives their names, so every
// operation is called as TextRun::name(run, ...).
namespace mtext::cts {

class TextRun;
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

// Bits of Item::traits.
namespace item_traits {
constexpr BitField kOrientation{0, 2};
constexpr BitField kCaseTransform{2, 3};
constexpr BitField kTitling{5, 1};
constexpr BitField kFigureStyle{6, 2};
constexpr BitField kFigureSpacing{8, 2};
constexpr BitField kSlashedZero{10, 1};
constexpr BitField kCursiveRoot{11, 1};
constexpr BitField kScript{12, 7};
constexpr BitField kShapingClass{19, 8};
}  // namespace item_traits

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

// Bits of Boundary::settings.
namespace boundary_settings {
constexpr BitField kLigatureLevel{0, 3};
constexpr BitField kBreakAction{3, 2};
constexpr BitField kBit5{5, 1};
constexpr BitField kJoinState{6, 2};
constexpr BitField kAttached{8, 1};
}  // namespace boundary_settings

// Break actions of a boundary (TextRun::breakAction): what the line breaker
// found between the items before and after it.
constexpr int32_t kNoBreak = 1;
constexpr int32_t kBreakAllowed = 2;
constexpr int32_t kMandatoryBreak = 3;

// How line composition fits an annotation (a child run attached to a base
// range) into its line and places it over the base. All fields 0: the
// annotation may reach over neighbouring text without limit, is set at its
// start over a wider base, and a wider annotation widens the base after it.
struct AnnotationFit {
  // How far the annotation may reach over the text beside its base on each
  // side: 0 unlimited, 1 not at all, 2 one annotation em, 3 half an
  // annotation em, 4 one base em, 5 half a base em, 6 a quarter base em;
  // other values not at all.
  int32_t overhangType;
  // Non-zero: a wider annotation spreads its base evenly.
  int32_t distribute;
  // A narrower annotation over a wider base: 0 set at its minimum length;
  // 1 its own glue stretched to the base; 2 and 4 spread glue twice at
  // each end (4: at most a quarter em each); 3 and 5 once at each end (5: at
  // most half an em); other values as 1.
  int32_t textAlign;
  // A narrower base under a wider annotation: 0 and 1 its own glue only; 2
  // spread glue at both ends, 4 the same with at most a quarter em; 3 once
  // at each end, 5 the same with at most half an em.
  int32_t baseAlign;
  // Where a narrower annotation sits over its base: 0 start, 1 centre, 2 end.
  int32_t position;
  // Where the rest of a widened base goes: 1 half before and half after, 2
  // all before, other values all after.
  int32_t edgeMode;
  // Non-zero: a base end without a neighbour gets no spread glue.
  int32_t noOverhangEdges;
  // Handed to the breaker's edge weight.
  int32_t weightMode;
};

// An entry of a run's child list, owned by the run with its child run. The
// client gives the child run's placement across the line: its own six
// baseline offsets, its shift, the line baseline it aligns to and its own
// baseline (indices 0 to 5); positionItems writes the resulting offset,
// which is also where an annotation is drawn across the line. `fit` is read
// when the child run is an annotation.
struct ChildRunNode {
  TextRun* run;
  ChildRunNode* next;
  float baselines[6];
  float shift;
  uint8_t lineBaseline;
  uint8_t ownBaseline;
  float offset;
  AnnotationFit fit;
};

// Fresh boundary settings: ligature level 2, join state automatic.
constexpr uint32_t kFreshBoundarySettings = 0x82;

class TextRun : public ItemStyle, public RunEditing, public RunAttachments {
 public:
  // Lifecycle. create returns null after storing kRunRecordFailed in *status
  // when the record cannot be allocated; a failed array leaves capacity 0 and
  // the error in the run. The caller owns the run and destroys it.
  static TextRun* create(Client* client, int32_t* status, int32_t paragraphLevel);
  static void destroy(TextRun* run);
  static void clear(TextRun* run);
  // The most items a run holds: text appended past them is left out and
  // counted (leftOutCount). An item takes some hundred bytes: 262,144
  // characters (a chapter of some 45,000 words in one paragraph) keep a
  // paragraph to tens of megabytes, where a 50 MB word would take gigabytes.
  static constexpr int32_t kMaxItems = 1 << 18;

  // Appends one character item per code point of text[start, end) decoded by
  // `decode`; `tag` is the caller's source position of start. Input the
  // decoder rejects stores kRunInvalidText and appends nothing. Code points
  // past kMaxItems items are left out and added to leftOutCount.
  static void appendText(TextRun* run, const void* text, int32_t start, int32_t end,
                         DecodeFunction decode, int32_t tag);
  // Grows the arrays to hold n items (exact size); false after an error.
  static bool reserve(TextRun* run, int32_t n);
  // Makes room for n items (at most kMaxItems taken) as appending does:
  // growing by half at least, so that a paragraph appended piece by piece
  // is copied a bounded number of times per item, not once per piece; false
  // after an error.
  static bool reserveToAppend(TextRun* run, int64_t n);

  static int32_t errorCode(const TextRun* run) { return run->m_error; }
  // Code points appendText left out past kMaxItems items.
  static int64_t leftOutCount(const TextRun* run) { return run->m_leftOut; }
  static void setError(TextRun* run, int32_t code) { cts::setError(&run->m_error, code); }
  static Client* client(const TextRun* run) { return run->m_client; }
  static int32_t paragraphLevel(const TextRun* run) { return run->m_paragraphLevel; }
  static int32_t itemCount(const TextRun* run) { return run->m_count; }
  // Items the arrays hold without growing.
  static int32_t capacity(const TextRun* run) { return run->m_capacity; }
  static int32_t hasLetterSpacing(const TextRun* run) { return run->m_letterSpacing; }
  // Whether a line of this paragraph has held a right-to-left letter; the
  // right-to-left line order lays out later lines without strong characters
  // right to left once it is set.
  static int32_t seenRightToLeft(const TextRun* run) { return run->m_seenRightToLeft; }
  static void setSeenRightToLeft(TextRun* run) { run->m_seenRightToLeft = 1; }
  // Whether an item may hold items replaced by replaceItems: false lets a
  // composer skip putting back replacements without walking the run.
  static bool mayHoldReplacedItems(const TextRun* run) { return run->m_replacements > 0; }
  static ChildRunNode* childRuns(const TextRun* run) { return run->m_childList; }

  // Item fields.
  static int32_t itemCode(const TextRun* r, int32_t i) { return r->m_items[i].code; }
  static void setItemCode(TextRun* r, int32_t i, int32_t v) { r->m_items[i].code = v; }
  static int32_t itemCharacter(const TextRun* r, int32_t i) { return r->m_items[i].character; }
  static int32_t itemMirroredGlyph(const TextRun* r, int32_t i) {
    return r->m_items[i].mirroredGlyph;
  }
  static void setItemMirroredGlyph(TextRun* r, int32_t i, int32_t v) {
    r->m_items[i].mirroredGlyph = v;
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
  static void* itemUserData(const TextRun* r, int32_t i) { return r->m_items[i].userData; }
  static void setItemUserData(TextRun* r, int32_t i, void* v) { r->m_items[i].userData = v; }
  static int32_t itemUserValue(const TextRun* r, int32_t i) { return r->m_items[i].userValue; }
  static void setItemUserValue(TextRun* r, int32_t i, int32_t v) { r->m_items[i].userValue = v; }
  static float itemScale(const TextRun* r, int32_t i) { return r->m_items[i].size; }
  static void setItemScale(TextRun* r, int32_t i, float v) { r->m_items[i].size = v; }
  static float itemSpaceAfter(const TextRun* r, int32_t i) { return r->m_items[i].spaceAfter; }
  // Stores the space after the item; a non-zero value on a Hebrew accent or
  // point (U+0590-U+05CF) becomes 0. Returns 1 when value is 0.
  static int32_t setItemSpaceAfter(TextRun* r, int32_t i, float v);
  static void* itemObject(const TextRun* r, int32_t i) { return r->m_items[i].object; }
  static void setItemObject(TextRun* r, int32_t i, void* v) { r->m_items[i].object = v; }
  static TextRun* nestedRun(const TextRun* r, int32_t i) {
    return static_cast<TextRun*>(r->m_items[i].object);
  }
  static int32_t nestedStart(const TextRun*, int32_t) { return 0; }
  static int32_t nestedEnd(const TextRun* r, int32_t i) { return nestedRun(r, i)->m_count; }
  static void* itemFont(const TextRun* r, int32_t i) { return r->m_items[i].font; }
  static void setItemFont(TextRun* r, int32_t i, void* v) { r->m_items[i].font = v; }
  static void* itemFontFallback(const TextRun* r, int32_t i) { return r->m_items[i].fallback; }
  static void setItemFontFallback(TextRun* r, int32_t i, void* v) { r->m_items[i].fallback = v; }
  static int32_t itemOrientation(const TextRun* r, int32_t i) {
    return trait(r, i, item_traits::kOrientation);
  }
  static void setItemOrientation(TextRun* r, int32_t i, int32_t v) {
    setTrait(r, i, item_traits::kOrientation, v);
  }
  static int32_t itemCaseTransform(const TextRun* r, int32_t i) {
    return trait(r, i, item_traits::kCaseTransform);
  }
  static void setItemCaseTransform(TextRun* r, int32_t i, int32_t v) {
    setTrait(r, i, item_traits::kCaseTransform, v);
  }
  static int32_t itemTitling(const TextRun* r, int32_t i) {
    return trait(r, i, item_traits::kTitling);
  }
  static void setItemTitling(TextRun* r, int32_t i, int32_t v) {
    setTrait(r, i, item_traits::kTitling, v);
  }
  static int32_t itemFigureStyle(const TextRun* r, int32_t i) {
    return trait(r, i, item_traits::kFigureStyle);
  }
  static void setItemFigureStyle(TextRun* r, int32_t i, int32_t v) {
    setTrait(r, i, item_traits::kFigureStyle, v);
  }
  static int32_t itemFigureSpacing(const TextRun* r, int32_t i) {
    return trait(r, i, item_traits::kFigureSpacing);
  }
  static void setItemFigureSpacing(TextRun* r, int32_t i, int32_t v) {
    setTrait(r, i, item_traits::kFigureSpacing, v);
  }
  static int32_t itemSlashedZero(const TextRun* r, int32_t i) {
    return trait(r, i, item_traits::kSlashedZero);
  }
  static void setItemSlashedZero(TextRun* r, int32_t i, int32_t v) {
    setTrait(r, i, item_traits::kSlashedZero, v);
  }
  static int32_t itemCursiveRoot(const TextRun* r, int32_t i) {
    return trait(r, i, item_traits::kCursiveRoot);
  }
  static void setItemCursiveRoot(TextRun* r, int32_t i, int32_t v) {
    setTrait(r, i, item_traits::kCursiveRoot, v);
  }
  static int32_t itemScript(const TextRun* r, int32_t i) {
    return trait(r, i, item_traits::kScript);
  }
  static void setItemScript(TextRun* r, int32_t i, int32_t v) {
    setTrait(r, i, item_traits::kScript, v);
  }
  static int32_t itemShapingClass(const TextRun* r, int32_t i) {
    return trait(r, i, item_traits::kShapingClass);
  }
  static void setItemShapingClass(TextRun* r, int32_t i, int32_t v) {
    setTrait(r, i, item_traits::kShapingClass, v);
  }
  // 1 for a text item whose locale's language is "he" or "ar".
  static int32_t isHebrewOrArabicItem(const TextRun* r, int32_t i);

  // The item's style record: the shared default or its private one.
  static const StyleRecord& itemStyle(const TextRun* r, int32_t i) { return *r->m_items[i].style; }
  static int32_t itemAdvanceUnits(const TextRun* r, int32_t i) {
    return wordAsInt(r->m_items[i].advance);
  }
  static float itemAdvance(const TextRun* r, int32_t i) {
    return wordAsFloat(r->m_items[i].advance);
  }

  // Records owned by an item.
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

  // Boundary entries.
  static uint32_t boundaryValue(const TextRun* r, int32_t i) { return r->m_boundaries[i].value; }
  static void setBoundaryValue(TextRun* r, int32_t i, uint32_t v) {
    r->m_boundaries[i].value = v;
  }
  // The whole settings word of entry i.
  static uint32_t boundarySettings(const TextRun* r, int32_t i) {
    return r->m_boundaries[i].settings;
  }
  static int32_t boundaryBits0to2(const TextRun* r, int32_t i) {
    return bsetting(r, i, boundary_settings::kLigatureLevel);
  }
  static void setBoundaryBits0to2(TextRun* r, int32_t i, int32_t v) {
    setBsetting(r, i, boundary_settings::kLigatureLevel, v);
  }
  static int32_t breakAction(const TextRun* r, int32_t i) {
    return bsetting(r, i, boundary_settings::kBreakAction);
  }
  static void setBoundaryBits3to4(TextRun* r, int32_t i, int32_t v) {
    setBsetting(r, i, boundary_settings::kBreakAction, v);
  }
  static int32_t boundaryBit5(const TextRun* r, int32_t i) {
    return bsetting(r, i, boundary_settings::kBit5);
  }
  static void setBoundaryBit5(TextRun* r, int32_t i, int32_t v) {
    setBsetting(r, i, boundary_settings::kBit5, v);
  }
  static int32_t boundaryBits6to7(const TextRun* r, int32_t i) {
    return bsetting(r, i, boundary_settings::kJoinState);
  }
  static void setBoundaryBits6to7(TextRun* r, int32_t i, int32_t v) {
    setBsetting(r, i, boundary_settings::kJoinState, v);
  }
  static int32_t boundaryBit8(const TextRun* r, int32_t i) {
    return bsetting(r, i, boundary_settings::kAttached);
  }
  static void setBoundaryBit8(TextRun* r, int32_t i, int32_t v) {
    setBsetting(r, i, boundary_settings::kAttached, v);
  }

  // Searches over a range; none checks its index.
  static int32_t clusterStart(const TextRun* r, int32_t i);
  static int32_t clusterEnd(const TextRun* r, int32_t i, int32_t end);
  static int32_t nextBoundaryBit5(const TextRun* r, int32_t i, int32_t end);
  static int32_t nextNestedItem(const TextRun* r, int32_t i, int32_t end);
  static int32_t scriptSpanEnd(const TextRun* r, int32_t i, int32_t end);
  static int32_t fontSpanEnd(const TextRun* r, int32_t i, int32_t end);
  static int32_t scaleSpanEnd(const TextRun* r, int32_t i, int32_t end);

  // Next or previous indexed tag after the position: word starts when kind is
  // non-zero, cluster starts otherwise; -1 when none. The index is built on
  // first use.
  static int32_t nextMarkedPosition(TextRun* r, int32_t position, int32_t kind);
  static int32_t previousMarkedPosition(TextRun* r, int32_t position, int32_t kind);
  static void collectTraits(const TextRun* r, int32_t start, int32_t end, uint32_t out[2]);

 private:
  friend class RunRecords;  // the records view of the operation classes (text_run_internal.h)

  explicit TextRun(Client* client, int32_t paragraphLevel)
      : m_client(client),
        m_paragraphLevel(paragraphLevel),
        m_items(client),
        m_boundaries(client),
        m_index(client) {}
  ~TextRun();

  // appendText with the decoder as a type, so that it can be in line.
  template <typename Decode>
  static void appendDecoded(TextRun* run, const void* text, int32_t start, int32_t end, Decode decode,
                            int32_t tag);
  static int32_t flag(const TextRun* r, int32_t i, BitField f) {
    return f.get(r->m_items[i].flags);
  }
  static void setFlag(TextRun* r, int32_t i, BitField f, int32_t v) {
    r->m_items[i].flags = f.put(r->m_items[i].flags, v);
  }
  static int32_t trait(const TextRun* r, int32_t i, BitField f) {
    return f.get(r->m_items[i].traits);
  }
  static void setTrait(TextRun* r, int32_t i, BitField f, int32_t v) {
    r->m_items[i].traits = f.put(r->m_items[i].traits, v);
  }
  static int32_t bsetting(const TextRun* r, int32_t i, BitField f) {
    return f.get(r->m_boundaries[i].settings);
  }
  static void setBsetting(TextRun* r, int32_t i, BitField f, int32_t v) {
    r->m_boundaries[i].settings = f.put(r->m_boundaries[i].settings, v);
  }
  // Releases the records every item and entry owns.
  void releaseEntries();
  bool buildIndex();
  int32_t indexInterval(int32_t position) const;

  int32_t m_error = 0;
  Client* m_client;
  int32_t m_count = 0;
  int32_t m_capacity = 0;
  int32_t m_paragraphLevel;
  int32_t m_letterSpacing = 0;
  int32_t m_seenRightToLeft = 0;
  // At least the number of items holding replaced items (never fewer).
  int32_t m_replacements = 0;
  int64_t m_leftOut = 0;
  ClientArray<Item> m_items;
  ClientArray<Boundary> m_boundaries;  // m_capacity + 1 entries
  ChildRunNode* m_childList = nullptr;
  // Boundary values of cluster starts, built by the position searches.
  ClientArray<int32_t> m_index;
  int32_t m_indexCount = 0;
};

// One-line readers of the style values.
inline ItemStyle::StyleValues ItemStyle::itemStyleValues(const TextRun* r, int32_t i) {
  const StyleFields& f = TextRun::itemStyle(r, i).fields;
  return {f.shift, f.baselineCodes};
}
inline float ItemStyle::itemLetterSpacingBefore(const TextRun* r, int32_t i) {
  return TextRun::itemStyle(r, i).fields.letterSpacingBefore;
}
inline float ItemStyle::itemLetterSpacingAfter(const TextRun* r, int32_t i) {
  return TextRun::itemStyle(r, i).fields.letterSpacingAfter;
}
inline float ItemStyle::itemBaselineShift(const TextRun* r, int32_t i) {
  return TextRun::itemStyle(r, i).fields.baselineShift;
}
inline const int32_t* ItemStyle::itemMergedList(const TextRun* r, int32_t i) {
  return TextRun::itemStyle(r, i).mergedList.get();
}
inline int32_t ItemStyle::itemMergedCount(const TextRun* r, int32_t i) {
  const int32_t* list = itemMergedList(r, i);
  return list == nullptr ? 0 : list[0];
}
inline int32_t ItemStyle::itemLigatureComponent(const TextRun* r, int32_t i) {
  return TextRun::itemStyle(r, i).fields.ligatureComponent;
}
inline int32_t ItemStyle::itemComponentCount(const TextRun* r, int32_t i) {
  return TextRun::itemStyle(r, i).fields.componentCount;
}
inline float ItemStyle::itemSpaceBefore(const TextRun* r, int32_t i) {
  return TextRun::itemStyle(r, i).fields.spaceBefore;
}
inline int32_t ItemStyle::setting(const TextRun* r, int32_t i, BitField field) {
  return field.get(TextRun::itemStyle(r, i).fields.settings);
}
inline int32_t ItemStyle::itemXOffsetUnits(const TextRun* r, int32_t i) {
  return wordAsInt(TextRun::itemStyle(r, i).fields.xOffset);
}
inline float ItemStyle::itemXOffset(const TextRun* r, int32_t i) {
  return wordAsFloat(TextRun::itemStyle(r, i).fields.xOffset);
}
inline int32_t ItemStyle::itemYOffsetUnits(const TextRun* r, int32_t i) {
  return wordAsInt(TextRun::itemStyle(r, i).fields.yOffset);
}
inline float ItemStyle::itemYOffset(const TextRun* r, int32_t i) {
  return wordAsFloat(TextRun::itemStyle(r, i).fields.yOffset);
}
inline int32_t ItemStyle::itemAcrossAdvanceUnits(const TextRun* r, int32_t i) {
  return wordAsInt(TextRun::itemStyle(r, i).fields.acrossAdvance);
}
inline float ItemStyle::itemAcrossAdvance(const TextRun* r, int32_t i) {
  return wordAsFloat(TextRun::itemStyle(r, i).fields.acrossAdvance);
}
inline bool ItemStyle::hasPrivateStyle(const TextRun* r, int32_t i) {
  return &TextRun::itemStyle(r, i) != sharedDefaultStyle();
}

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

// Inline: the walks of shaping and line composition ask it per cluster.
inline int32_t TextRun::clusterEnd(const TextRun* r, int32_t i, int32_t end) {
  if (i + 1 >= end) return i + 1;
  for (int32_t j = i + 1; j < end; ++j) {
    if (boundaryBit29(r->m_boundaries[j].value) != 0) return j;
  }
  return end;
}

// One pass of the position-index build over boundaries 0..count and items
// 0..count-1 (nested runs where they stand): writes each cluster-start boundary
// value and each merged-list value to values[index...] when values is given.
// Returns the index after the last word.
int32_t collectBoundaryTags(const TextRun* run, int32_t count, uint32_t* values, int32_t index);
// Bit (base(id) + value) of the trait mask word of setting id.
int32_t traitBit(const uint32_t mask[2], int32_t id, int32_t value);

}  // namespace mtext::cts
