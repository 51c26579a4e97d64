#include "text/text_run_editing.h"

#include <algorithm>
#include <cstring>

#include "text/text_run.h"
#include "text/text_run_internal.h"

namespace mtext::cts {
namespace {

constexpr uint32_t kSplitBoundarySettings = 0x4C;  // level 4, no break, joined

using R = RunRecords;

int32_t countOf(const TextRun* run) { return TextRun::itemCount(run); }

bool failed(const TextRun* run) { return TextRun::errorCode(run) != 0; }

void releaseAttachment(TextRun* run, int32_t i) {
  Boundary& entry = R::boundary(run, i);
  if (entry.attachment != nullptr) {
    Client* client = TextRun::client(run);
    client->release(client, entry.attachment);
  }
  entry.attachment = nullptr;
}

// Clears the ownership of an item that another run has taken over.
void disown(Item* item) {
  item->style = nullptr;
  int32_t kind = item_flags::kKind.get(item->flags);
  if (kind == 4) {
    item->object = nullptr;
    item->font = nullptr;
  } else if (kind == 5 || kind == 6) {
    item->object = nullptr;
  }
}

bool isMarkedBoundary(const TextRun* run, int32_t k) {
  return boundaryBit29or30(TextRun::boundaryValue(run, k)) != 0;
}

bool mergedAway(const TextRun* run, int32_t i) { return R::item(run, i).style == nullptr; }

// The positions [start, start + n) of a run of items, indexed as an array.
struct Consecutive {
  int32_t start;
  int32_t operator[](int32_t k) const { return start + k; }
};

// Number of pairs of the merged list of the m items at the ascending
// positions `at` (a stretch, or items with only items merged away between
// them). Items merged away in place among them, and their entries, are
// already in the list of the item they went into, and are passed over here
// and in storeMergedList.
template <typename Positions>
int32_t mergedPairs(const TextRun* run, Positions at, int32_t m) {
  int32_t n = 0;
  for (int32_t k = 0; k < m; ++k) {
    const int32_t j = at[k];
    if (mergedAway(run, j)) continue;
    n += TextRun::itemMergedCount(run, j);
    if (k > 0 && isMarkedBoundary(run, j)) ++n;
  }
  return n;
}

// Writes what item j adds to a merged list at list[*w]: the pair of its
// entry unless it is the first item (`first`), then its own pairs, the
// first taking the pending *flag; *flag becomes its trailing flag.
void appendMergedItem(const TextRun* run, int32_t j, bool first, int32_t* list, size_t* w, int32_t* flag) {
  if (!first && isMarkedBoundary(run, j)) {
    list[(*w)++] = *flag;
    list[(*w)++] = static_cast<int32_t>(TextRun::boundaryValue(run, j));
    *flag = 0;
  }
  const int32_t* old = TextRun::itemMergedList(run, j);
  if (old != nullptr && old[0] > 0) {
    for (int32_t k = 0; k < old[0]; ++k) {
      list[(*w)++] = k == 0 ? (old[1] | *flag) : old[1 + 2 * k];
      list[(*w)++] = old[2 + 2 * k];
    }
    *flag = old[1 + 2 * old[0]];
  } else {
    *flag |= TextRun::itemIsIgnorable(run, j) == 0 ? 1 : 0;
  }
}

// Gives item at[0] the merged list of the m items at `at` when it has
// pairs.
template <typename Positions>
void storeMergedList(TextRun* run, Positions at, int32_t m) {
  int32_t n = mergedPairs(run, at, m);
  if (n <= 0) return;
  const int64_t room = 2 * static_cast<int64_t>(n) + 2;
  ClientArray<int32_t> list(TextRun::client(run));
  if (!list.allocate(room)) {
    TextRun::setError(run, kRunMergedListFailed);
    return;
  }
  list[0] = n;
  size_t w = 1;
  int32_t flag = 0;
  for (int32_t k = 0; k < m; ++k) {
    if (!mergedAway(run, at[k])) appendMergedItem(run, at[k], k == 0, list.get(), &w, &flag);
  }
  list[w] = flag;
  StyleRecord* style = TextRun::privateStyle(run, at[0]);
  if (style == nullptr) return;
  style->mergedList = std::move(list);
  style->mergedRoom = room;
}

// Adds item i to the merged list that item `into` already has, in place,
// as storeMergedList of the two would make it; the block grows by doubling,
// so that a row of items merged one by one into the same item costs the
// row, not its square. False when `into` has no pairs yet.
bool growMergedList(TextRun* run, int32_t into, int32_t i) {
  if (TextRun::itemMergedCount(run, into) <= 0) return false;
  StyleRecord* style = TextRun::privateStyle(run, into);  // the list's own record
  const int32_t added = (isMarkedBoundary(run, i) ? 1 : 0) + TextRun::itemMergedCount(run, i);
  const int64_t pairs = static_cast<int64_t>(style->mergedList[0]) + added;
  const int64_t needed = 2 * pairs + 2;
  if (needed > style->mergedRoom) {
    const int64_t room = std::max(needed, 2 * style->mergedRoom);
    if (pairs > INT32_MAX || !style->mergedList.resize(room)) {
      TextRun::setError(run, kRunMergedListFailed);
      return true;
    }
    style->mergedRoom = room;
  }
  int32_t* list = style->mergedList.get();
  size_t w = 1 + 2 * static_cast<size_t>(list[0]);
  int32_t flag = list[w];
  appendMergedItem(run, i, false, list, &w, &flag);
  list[w] = flag;
  list[0] = static_cast<int32_t>(pairs);
  return true;
}

// A new run holding copies of the records of items [start, end) with the
// entries between them; entries start and end keep their attachments in
// `run`. Null after an error, stored in `run`.
TextRun* copyOut(TextRun* run, int32_t start, int32_t end, int32_t paragraphLevel) {
  TextRun* copy = TextRun::create(TextRun::client(run), R::statusWord(run), paragraphLevel);
  if (copy == nullptr) return nullptr;
  if (failed(run) || !TextRun::reserve(copy, end - start)) {
    TextRun::setError(run, TextRun::errorCode(copy));
    TextRun::destroy(copy);
    return nullptr;
  }
  int32_t n = end - start;
  int32_t holders = 0;
  for (int32_t j = 0; j < n; ++j) {
    const Item& item = R::item(run, start + j);
    if (item.style != nullptr && item.style->savedRun != nullptr) ++holders;
    R::item(copy, j) = item;
  }
  for (int32_t k = 0; k <= n; ++k) R::boundary(copy, k) = R::boundary(run, start + k);
  R::boundary(copy, 0).attachment = nullptr;
  R::boundary(copy, n).attachment = nullptr;
  R::setCount(copy, n);
  // The items move to the copy with the replacements they hold.
  R::addReplacements(copy, holders);
  R::addReplacements(run, -holders);
  return copy;
}

// beginMerge takes the code and the mark flag; false when nothing is
// merged away. The caller then gives the first item its merged list, and
// endMerge lets the others go.
template <typename Positions>
bool beginMerge(TextRun* run, Positions positions, int32_t n, int32_t code) {
  if (failed(run) || n <= 0) return false;
  int32_t first = positions[0];
  R::item(run, first).code = code;
  if (n == 1) return false;
  int32_t mark = 1;
  for (int32_t k = 0; k < n; ++k) mark &= TextRun::itemIsMark(run, positions[k]);
  TextRun::setItemIsMark(run, first, mark);
  return true;
}

template <typename Positions>
void endMerge(TextRun* run, Positions positions, int32_t n) {
  for (int32_t k = 1; k < n; ++k) {
    TextRun::releaseStyle(run, positions[k]);
    R::item(run, positions[k]).style = nullptr;
    releaseAttachment(run, positions[k]);
  }
}

// The item at positions[0] takes the code and what the items at the other
// (ascending) positions held (mark flag, merged list); their style records
// and attachments go, and their style slots are left null, the mark of an
// item merged away. False when nothing is merged away.
template <typename Positions>
bool mergeRecords(TextRun* run, Positions positions, int32_t n, int32_t code) {
  if (!beginMerge(run, positions, n, code)) return false;
  storeMergedList(run, Consecutive{positions[0]}, positions[n - 1] + 1 - positions[0]);
  endMerge(run, positions, n);
  return true;
}

// Closes up the items and entries of [from, end) that were not merged away
// behind `from`, with the items and entries from `end` on after them;
// returns how many went.
int32_t closeUp(TextRun* run, int32_t from, int32_t end) {
  int32_t count = countOf(run);
  int32_t w = from;
  for (int32_t j = from; j < end;) {
    if (mergedAway(run, j)) {
      ++j;
      continue;
    }
    int32_t k = j + 1;
    while (k < end && !mergedAway(run, k)) ++k;
    R::moveItems(run, j, w, k - j);
    R::moveBoundaries(run, j, w, k - j);
    w += k - j;
    j = k;
  }
  R::moveItems(run, end, w, count - end);
  R::moveBoundaries(run, end, w, count - end + 1);
  R::setCount(run, count - (end - w));
  return end - w;
}

}  // namespace

void RunEditing::replaceItemWithCodes(TextRun* run, int32_t i, const int32_t* codes, int32_t n) {
  if (failed(run) || n <= 0) return;
  if (n == 1) {
    R::item(run, i).code = codes[0];
    return;
  }
  int32_t count = countOf(run);
  if (!TextRun::reserve(run, count + n - 1)) return;
  R::moveItems(run, i + 1, i + n, count - i - 1);
  R::moveBoundaries(run, i + 1, i + n, count - i);
  bool privateRecord = TextRun::hasPrivateStyle(run, i);
  for (int32_t k = i + n - 1; k > i; --k) {
    Item& item = R::item(run, k);
    item = R::item(run, i);
    item.code = codes[k - i];
    if (privateRecord) {
      StyleRecord* copy = TextRun::copyStyle(run, R::item(run, i).style);
      item.style = copy != nullptr ? copy : TextRun::defaultStyleSlot();
    }
    R::boundary(run, k) = {0, kSplitBoundarySettings, nullptr};
  }
  R::item(run, i).code = codes[0];
  R::setCount(run, count + n - 1);
}

void RunEditing::mergeItemRange(TextRun* run, int32_t start, int32_t end, int32_t code) {
  if (mergeRecords(run, Consecutive{start}, end - start, code)) closeUp(run, start + 1, end);
}

void RunEditing::mergeItems(TextRun* run, const int32_t* positions, int32_t n, int32_t code) {
  if (mergeRecords(run, positions, n, code)) closeUp(run, positions[0] + 1, positions[n - 1] + 1);
}

void RunEditing::mergeItemsInPlace(TextRun* run, const int32_t* positions, int32_t n, int32_t code) {
  mergeRecords(run, positions, n, code);
}

void RunEditing::mergeItemInPlaceAfter(TextRun* run, int32_t into, int32_t i, int32_t code) {
  const int32_t positions[2] = {into, i};
  if (!beginMerge(run, positions, 2, code)) return;
  if (!growMergedList(run, into, i)) storeMergedList(run, positions, 2);
  endMerge(run, positions, 2);
}

int32_t RunEditing::removeMergedAway(TextRun* run, int32_t from, int32_t end) { return closeUp(run, from, end); }

void RunEditing::removeItem(TextRun* run, int32_t i) {
  if (failed(run)) return;
  TextRun::releaseItemRecords(run, i);
  int32_t entry = i == 0 ? 1 : i;
  releaseAttachment(run, entry);
  int32_t count = countOf(run);
  R::moveItems(run, i + 1, i, count - i - 1);
  R::moveBoundaries(run, entry + 1, entry, count - entry);
  R::setCount(run, count - 1);
}

void RunEditing::moveItems(TextRun* run, int32_t start, int32_t end, int32_t target) {
  int32_t m = end - start >= 2 ? 2 : 1;
  if (failed(run) || (start <= target && target <= end)) return;
  Item block[2] = {R::item(run, start), R::item(run, start + m - 1)};
  Boundary inner = R::boundary(run, start + 1);
  // The entries around the moved items are rotated with them, so that every
  // entry keeps exactly one place.
  if (target < start) {
    Boundary freed = R::boundary(run, start);
    R::moveItems(run, target, target + m, start - target);
    R::moveBoundaries(run, target + 1, target + m + 1, start - target - 1);
    R::item(run, target) = block[0];
    if (m == 2) {
      R::item(run, target + 1) = block[1];
      R::boundary(run, target + 1) = inner;
    }
    R::boundary(run, target + m) = freed;
    return;
  }
  int32_t t = target - m;
  Boundary freed = R::boundary(run, start + m);
  R::moveItems(run, start + m, start, t - start);
  R::moveBoundaries(run, start + m + 1, start + 1, t - start - 1);
  R::boundary(run, t) = freed;
  R::item(run, t) = block[0];
  if (m == 2) {
    R::item(run, t + 1) = block[1];
    R::boundary(run, t + 1) = inner;
  }
}

int32_t RunEditing::replaceItems(TextRun* run, int32_t start, int32_t end, TextRun* source,
                                 int32_t first, int32_t last) {
  // The replaced items are saved on the first item that takes their place,
  // and the entries at start and end stay the run's own: an empty range or
  // replacement has no such item, or would leave one entry in two places.
  if (failed(run) || start >= end || first >= last) return 0;
  int32_t d = (last - first) - (end - start);
  if (!TextRun::reserve(run, countOf(run) + std::max(d, 0))) return 0;
  OwnedRun saved(copyOut(run, start, end, 0));
  if (saved == nullptr) return 0;
  int32_t count = countOf(run);
  R::moveItems(run, end, end + d, count - end);
  R::moveBoundaries(run, end, end + d, count - end + 1);
  for (int32_t j = first; j < last; ++j) {
    R::item(run, start + j - first) = R::item(source, j);
    disown(&R::item(source, j));
  }
  for (int32_t k = first + 1; k < last; ++k) {
    R::boundary(run, start + k - first) = R::boundary(source, k);
    R::boundary(source, k).attachment = nullptr;
  }
  R::setCount(run, count + d);
  StyleRecord* style = TextRun::privateStyle(run, start);
  if (style == nullptr) return 0;
  style->savedRun = std::move(saved);
  style->fields.replacementCount = last - first;
  R::addReplacements(run, 1);
  return d;
}

int32_t RunEditing::restoreReplacedItems(TextRun* run, int32_t start, int32_t repeat) {
  int32_t total = 0;
  while (R::item(run, start).style != nullptr && R::item(run, start).style->savedRun != nullptr) {
    StyleRecord* style = R::item(run, start).style;
    int32_t r = style->fields.replacementCount;
    int32_t b = TextRun::itemCount(style->savedRun.get());
    int32_t d = b - r;
    if (!TextRun::reserve(run, countOf(run) + std::max(d, 0))) return total;
    OwnedRun saved = std::move(style->savedRun);
    for (int32_t j = start; j < start + r; ++j) TextRun::releaseItemRecords(run, j);
    for (int32_t k = start + 1; k < start + r; ++k) releaseAttachment(run, k);
    int32_t count = countOf(run);
    R::moveItems(run, start + r, start + b, count - start - r);
    R::moveBoundaries(run, start + r, start + b, count - start - r + 1);
    for (int32_t j = 0; j < b; ++j) {
      R::item(run, start + j) = R::item(saved.get(), j);
      disown(&R::item(saved.get(), j));
    }
    for (int32_t k = 1; k < b; ++k) {
      R::boundary(run, start + k) = R::boundary(saved.get(), k);
      R::boundary(saved.get(), k).attachment = nullptr;
    }
    R::setCount(run, count + d);
    R::addReplacements(run, R::replacements(saved.get()) - 1);
    total += d;
    if (repeat == 0) break;
  }
  return total;
}

void RunEditing::nestRange(TextRun* run, int32_t start, int32_t end) {
  // The nested run takes the place of its items: without one there is no
  // place to give it.
  if (start >= end) return;
  TextRun* child = copyOut(run, start, end, TextRun::paragraphLevel(run));
  if (child == nullptr) return;
  R::setLetterSpacing(child, TextRun::hasLetterSpacing(run));
  int32_t n = end - start;
  Item* item = &R::item(run, start);
  TextRun::setItemKind(run, start, 4);
  item->object = child;
  item->font = nullptr;
  item->style = TextRun::defaultStyleSlot();
  if (TextRun::hasPrivateStyle(child, 0)) {
    StyleRecord* copy = TextRun::copyStyle(run, R::item(child, 0).style);
    if (copy != nullptr) item->style = copy;
  }
  int32_t count = countOf(run);
  R::moveItems(run, end, start + 1, count - end);
  R::moveBoundaries(run, end, start + 1, count - end + 1);
  R::setCount(run, count - (n - 1));
}

void RunEditing::appendNestedRun(TextRun* run, TextRun* child) {
  int32_t count = countOf(run);
  if (!TextRun::reserve(run, count + 1)) return;
  Item* item = &R::item(run, count);
  TextRun::initItem(item);
  item->object = child;
  TextRun::setItemKind(run, count, 4);
  R::boundary(run, count + 1) = {0, kFreshBoundarySettings, nullptr};
  R::setCount(run, count + 1);
}

}  // namespace mtext::cts
