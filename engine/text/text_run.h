#pragma once

#include <cstdint>

#include "text/bit_field.h"
#include "text/client_array.h"
#include "text/text_client.h"
#include "text/text_encoding.h"
#include "text/text_run_attachments.h"
#include "text/text_run_boundaries.h"
#include "text/text_run_editing.h"
#include "text/text_run_item_fields.h"
#include "text/text_run_item_records.h"
#include "text/text_run_item_traits.h"
#include "text/text_run_searches.h"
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
// The operations group by concern: TextRun holds the run's records, its
// lifecycle and the position index; ItemFields the item fields; ItemTraits
// the traits word; ItemRecords the records an item owns; BoundaryEntries the
// boundary fields; RunSearches the range searches; ItemStyle the shared or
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

// Annotation attachment of a boundary entry, owned by it.
struct AttachmentRecord {
  void* slotRecord[3];
  int32_t slotValue[3];
  int32_t placed;
  int32_t placedEnd;
  float placedOffset;
};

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

class TextRun : public ItemFields,
                public ItemTraits,
                public ItemRecords,
                public BoundaryEntries,
                public RunSearches,
                public ItemStyle,
                public RunEditing,
                public RunAttachments {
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
  // The fields of its maker that every character item of one appended text
  // shares (all null or 0 but the scale as appendText leaves them), and its
  // user values: counted up from firstUserValue by `userValueStep` (0 gives
  // every item the same one). Set as each item is made, they cost nothing
  // over the item itself, where setting them item by item afterwards walks
  // the new items once more.
  struct MakerFields {
    void* object = nullptr;  // the locale record
    void* font = nullptr;
    float scale = 1.0f;
    void* userData = nullptr;
    void* fallback = nullptr;
    int32_t level = 0;
    int32_t firstUserValue = 0;
    int32_t userValueStep = 0;
  };
  // appendText giving the new items `fields`.
  static void appendText(TextRun* run, const void* text, int32_t start, int32_t end, DecodeFunction decode, int32_t tag,
                         const MakerFields& fields);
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

  // Next or previous indexed tag after the position: word starts when kind is
  // non-zero, cluster starts otherwise; -1 when none. The index is built on
  // first use.
  static int32_t nextMarkedPosition(TextRun* r, int32_t position, int32_t kind);
  static int32_t previousMarkedPosition(TextRun* r, int32_t position, int32_t kind);

 private:
  friend class RunRecords;  // the records view of the operation classes (text_run_internal.h)
  friend class ItemFields;
  friend class BoundaryEntries;

  explicit TextRun(Client* client, int32_t paragraphLevel)
      : m_client(client),
        m_paragraphLevel(paragraphLevel),
        m_items(client),
        m_boundaries(client),
        m_index(client) {}
  ~TextRun();

  // appendText with the decoder as a type, so that it can be in line.
  template <typename Decode>
  static void appendDecoded(TextRun* run, const void* text, int32_t start, int32_t end, Decode decode, int32_t tag,
                            const MakerFields& fields);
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

// The record access of the field classes, in line.
inline Item& ItemFields::record(TextRun* r, int32_t i) { return r->m_items[i]; }
inline const Item& ItemFields::record(const TextRun* r, int32_t i) { return r->m_items[i]; }
inline int32_t ItemFields::nestedEnd(const TextRun* r, int32_t i) {
  return TextRun::itemCount(nestedRun(r, i));
}
inline Boundary& BoundaryEntries::record(TextRun* r, int32_t i) { return r->m_boundaries[i]; }
inline const Boundary& BoundaryEntries::record(const TextRun* r, int32_t i) {
  return r->m_boundaries[i];
}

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

// One pass of the position-index build over boundaries 0..count and items
// 0..count-1 (nested runs where they stand): writes each cluster-start boundary
// value and each merged-list value to values[index...] when values is given.
// Returns the index after the last word.
int32_t collectBoundaryTags(const TextRun* run, int32_t count, uint32_t* values, int32_t index);

}  // namespace mtext::cts