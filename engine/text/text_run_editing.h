#pragma once

#include <cstdint>

// Structural edits of a run: splitting, merging, removing, moving, replacing
// and restoring items, and nesting items in runs of their own. Each grows the
// arrays to the exact size needed first and returns, leaving the run as it
// was, when that fails or the run already has an error. Indices are not
// checked.
namespace mtext::cts {

class TextRun;

class RunEditing {
 public:
  // Item i becomes n items with codes[0..n-1]; the new inner boundaries are
  // {0, settings 0x4C}.
  static void replaceItemWithCodes(TextRun* r, int32_t i, const int32_t* codes, int32_t n);
  // Items [start, end) become one item with the code; cluster and word starts
  // inside are kept in its merged-character list.
  static void mergeItemRange(TextRun* r, int32_t start, int32_t end, int32_t code);
  // The items at the n ascending positions become one (the first); the items
  // between them stay.
  static void mergeItems(TextRun* r, const int32_t* positions, int32_t n, int32_t code);
  // mergeItems for a walk that goes on past the merged items: the items
  // merged away keep their slots, marked and with their records released,
  // so that no index moves. Until removeMergedAway takes them out, nothing
  // may read them or their entries, nor edit at or before them, except
  // further merges in place into an item before them.
  static void mergeItemsInPlace(TextRun* r, const int32_t* positions, int32_t n, int32_t code);
  // mergeItemsInPlace of item i into item `into` when every item between
  // them is merged away in place: the merged list of `into` grows in place
  // by what i adds, so that a row of items merged one by one into the same
  // item costs the row's length, not its square.
  static void mergeItemInPlaceAfter(TextRun* r, int32_t into, int32_t i, int32_t code);
  // Takes the items marked by mergeItemsInPlace in [from, end) out of the
  // run, with their entries, in one sweep; the items from `end` on move as
  // they are, unread. Returns how many went. It also runs on a run with an
  // error, which must not keep marked items.
  static int32_t removeMergedAway(TextRun* r, int32_t from, int32_t end);
  static void removeItem(TextRun* r, int32_t i);
  // Moves the item at start (with the next one when end - start >= 2) to target.
  static void moveItems(TextRun* r, int32_t start, int32_t end, int32_t target);
  // Items [start, end) are replaced by source's [first, last), which the run
  // takes over; the replaced items are saved on item start. Returns the change
  // in item count. Both ranges must hold items (an empty one changes
  // nothing), and [first, last) must lie within source's items: callers
  // check that for ranges they are given.
  static int32_t replaceItems(TextRun* r, int32_t start, int32_t end, TextRun* source,
                              int32_t first, int32_t last);
  // Puts saved items back at start (repeatedly when repeat is non-zero);
  // returns the change in item count.
  static int32_t restoreReplacedItems(TextRun* r, int32_t start, int32_t repeat);
  // Items [start, end) move into a new run referred to by one kind-4 item;
  // an empty range changes nothing.
  static void nestRange(TextRun* r, int32_t start, int32_t end);
  // Appends a kind-4 item that takes over `child`.
  static void appendNestedRun(TextRun* r, TextRun* child);
};

}  // namespace mtext::cts
