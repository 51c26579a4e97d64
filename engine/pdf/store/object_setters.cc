#include <algorithm>
#include <cstring>
#include <vector>

#include "base/checked_size.h"
#include "pdf/store/context_allocator.h"
#include "pdf/store/key_index_internal.h"
#include "pdf/store/object.h"
#include "pdf/store/store.h"
#include "runtime/error_record.h"

namespace quorrin::pdf::store {

namespace {

constexpr uint32_t kIndexedSlotCount = 20;

// Room for `capacity` key index entries in `heap`, with the merge room and
// the cleared filter of appended keys that follow them; raises runtime code
// 6 when its size passes 32 bits, code 0 when memory runs out.
KeyIndexEntry* allocKeyIndex(TransientHeap& heap, uint64_t capacity) {
  uint64_t entryBytes;
  if (!productWithin(capacity, sizeof(KeyIndexEntry), UINT32_MAX, &entryBytes)) raiseSizeOverflow();
  // Below 2^32 / sizeof(KeyIndexEntry), as just checked.
  const auto entries = static_cast<uint32_t>(capacity);
  const uint32_t room = keyIndexMergeRoom(entries);
  const uint32_t filterWords = keyIndexFilterWords(entries);
  const uint64_t bytes =
      entryBytes + uint64_t{room} * sizeof(KeyIndexEntry) + uint64_t{filterWords} * sizeof(KeyFilterWord);
  if (bytes > UINT32_MAX) raiseSizeOverflow();
  auto* index = static_cast<KeyIndexEntry*>(heap.alloc(static_cast<size_t>(bytes)));
  std::fill_n(reinterpret_cast<KeyFilterWord*>(index + entries + room), filterWords, 0);
  return index;
}

// Sets the bits of `entry`'s key in the filter of `body`'s appended keys.
void noteAppendedKey(Container& body, const KeyIndexEntry& entry) {
  const AppendedKeyBits at = appendedKeyBits(indexedKey(entry), keyIndexFilterWords(body.keyCapacity));
  appendedKeyFilter(body)[at.word] |= at.bits;
}

// Takes `count` slots out at `at`, slot `index` of `slots`, the later slots
// moving down in order: one walk of the blocks, however long the stack.
void eraseSlots(ObjectStack& slots, ObjectStack::Cursor at, uint32_t index, uint32_t count) {
  ObjectStack::Cursor from = at;
  from.advance(count);
  for (uint32_t j = index + count, n = slots.count(); j < n; ++j) {
    *at.position = *from.position;
    at.advance(1);
    from.advance(1);
  }
  for (uint32_t k = 0; k < count; ++k) slots.pop();
}

uint32_t nextSerial(const Object& object) {
  return object.store() != nullptr ? object.store()->nextContainerSerial() : 0;
}

// Makes room in `body`'s key index for one more entry, doubling it in
// `heap` when full: done before a pair is pushed, so that a failed
// allocation leaves the dictionary and its index as they were.
void reserveKeyIndexEntry(TransientHeap& heap, Container& body) {
  if (body.keyCount < body.keyCapacity) return;
  const uint64_t capacity = std::max<uint64_t>(16, uint64_t{body.keyCapacity} * 2);
  KeyIndexEntry* grown = allocKeyIndex(heap, capacity);
  std::copy(body.keyIndex, body.keyIndex + body.keyCount, grown);
  body.keyIndex = grown;
  // Below 2^32 / sizeof(KeyIndexEntry), as allocKeyIndex checked.
  body.keyCapacity = static_cast<uint32_t>(capacity);
  // The filter has a new size: the appended keys' bits move.
  for (uint32_t i = body.keySortedCount; i < body.keyCount; ++i) noteAppendedKey(body, grown[i]);
}

// Merges the sorted entries from `begin` to `middle` with the sorted
// entries from `later` to `laterEnd`, held elsewhere, into the entries from
// `begin` on, from the end down, each entry moving once. Of equal keys the
// later run's go last, so that a sort keeps their order.
void mergeDown(KeyIndexEntry* begin, KeyIndexEntry* middle, const KeyIndexEntry* later, const KeyIndexEntry* laterEnd) {
  KeyIndexEntry* end = middle + (laterEnd - later);
  while (laterEnd != later) {
    if (middle != begin && keyIndexOrder(laterEnd[-1], middle[-1])) {
      *--end = *--middle;
    } else {
      *--end = *--laterEnd;
    }
  }
}

// Merges the sorted entries from `begin` to `middle` with the sorted
// entries from `middle` to `end`, which `room` has room for: these are
// copied there first.
void mergeKeyRuns(KeyIndexEntry* begin, KeyIndexEntry* middle, KeyIndexEntry* end, KeyIndexEntry* room) {
  mergeDown(begin, middle, room, std::copy(middle, end, room));
}

// Puts `entry` into the sorted entries from `begin` to `end`, after those
// of an equal key, the later ones moving up one into the room at `end`.
void insertKeyEntry(KeyIndexEntry* begin, KeyIndexEntry* end, const KeyIndexEntry& entry) {
  KeyIndexEntry* const at = std::upper_bound(begin, end, entry, keyIndexOrder);
  std::copy_backward(at, end, end + 1);
  *at = entry;
}

// Runs that short are sorted by insertion, longer ones by halves.
constexpr ptrdiff_t kInsertionSortedEntries = 16;

void sortKeyEntriesInto(KeyIndexEntry* begin, KeyIndexEntry* end, KeyIndexEntry* out);

// Sorts the entries from `begin` to `end` in key order, equal keys keeping
// their order, through `room`, which has room for half of them. The later
// half is sorted into `room` and merged from there, so that each entry
// moves once for each halving.
void sortKeyEntries(KeyIndexEntry* begin, KeyIndexEntry* end, KeyIndexEntry* room) {
  if (end - begin <= kInsertionSortedEntries) {
    for (KeyIndexEntry* next = begin + 1; next < end; ++next) insertKeyEntry(begin, next, KeyIndexEntry(*next));
    return;
  }
  // The later half is never the longer, so that `room` holds it.
  KeyIndexEntry* const middle = begin + (end - begin + 1) / 2;
  sortKeyEntries(begin, middle, room);
  sortKeyEntriesInto(middle, end, room);
  mergeDown(begin, middle, room, room + (end - middle));
}

// Sorts the entries from `begin` to `end` as sortKeyEntries does, into
// `out`, which serves as room for the halves' sorts before it.
void sortKeyEntriesInto(KeyIndexEntry* begin, KeyIndexEntry* end, KeyIndexEntry* out) {
  if (end - begin <= kInsertionSortedEntries) {
    sortKeyEntries(begin, end, out);
    std::copy(begin, end, out);
    return;
  }
  KeyIndexEntry* const middle = begin + (end - begin + 1) / 2;
  sortKeyEntries(begin, middle, out);
  sortKeyEntries(middle, end, out);
  std::merge(begin, middle, middle, end, out, keyIndexOrder);
}

// Merges the sorted runs that end at `sorted`, one for each set bit of
// `runs`, the smallest last, with the sorted entries from `sorted` to `end`,
// through `room`, which holds the entries from `sorted` to `end` and all
// the runs but the largest. Answers where the merged entries start. Each
// merge costs the entries merged so far, so the whole costs twice the
// entries at most. Raises nothing and takes no memory.
KeyIndexEntry* mergeRunsInto(KeyIndexEntry* sorted, KeyIndexEntry* end, uint32_t runs, KeyIndexEntry* room) {
  for (uint32_t size = 1; runs != 0; size <<= 1) {
    if ((runs & size) == 0) continue;
    mergeKeyRuns(sorted - size, sorted, end, room);
    sorted -= size;
    runs -= size;
  }
  return sorted;
}

// Makes the whole of `body`'s key index one sorted run, which leaves no key
// in the filter of appended keys.
void sortKeyIndex(Container& body) {
  if (body.keySortedCount == body.keyCount) return;
  KeyIndexEntry* const end = body.keyIndex + body.keyCount;
  KeyIndexEntry* const room = body.keyIndex + body.keyCapacity;
  KeyIndexEntry* const runs = mergeRunsInto(end, end, body.keyCount - body.keySortedCount, room);
  mergeKeyRuns(body.keyIndex, runs, end, room);
  body.keySortedCount = body.keyCount;
  std::fill_n(appendedKeyFilter(body), keyIndexFilterWords(body.keyCapacity), 0);
}

// Enters the pair just pushed at the top of `body` (a key no entry holds)
// into its key index, in the room reserved for it. Below
// kKeyIndexRunsFrom entries it goes in sorted place: moving the later
// entries costs less there than a lookup's search of every run would.
// From there on it is a run of one that merges with the runs it completes;
// once the appended entries reach 1 / kKeyIndexFoldShare of the sorted
// part, every run merges into it.
//
// Bounds, for a sorted part of S entries: fewer than S / 8 appended
// entries, so at most log2(S / 8) + 1 runs besides the sorted part, which
// a lookup searches only when it misses the sorted part and the filter of
// appended keys holds its key's bits. A fold first merges the runs into
// one another, up to about S / 4 moves, then that run into the sorted part,
// about S + S / 4: about 1.5 S moves, after S / 8 appends, which the sorted
// part grows by: about 12 moves per append, and log2 of the appended count
// for the merges of the runs, so an append costs O(log n) moves amortised.
void indexNewestPair(Container& body) {
  ObjectStack::Cursor value = body.slots.top();
  value.advance(-1);
  const TextCell* key = textCell(body.slots.newest(1));
  const KeyIndexEntry entry{static_cast<uint32_t>(key->length), body.slots.count() / 2 - 1, key->bytes, value};
  KeyIndexEntry* const end = body.keyIndex + body.keyCount;
  if (body.keyCount < kKeyIndexRunsFrom) {
    // Whole index sorted: runs start only at kKeyIndexRunsFrom entries, and
    // a removal sorts it all.
    insertKeyEntry(body.keyIndex, end, entry);
    body.keySortedCount = ++body.keyCount;
    return;
  }
  *end = entry;
  noteAppendedKey(body, entry);
  const uint32_t appended = body.keyCount - body.keySortedCount;
  // The trailing set bits of `appended`: the runs of 1, 2, 4 ... entries
  // that the new entry's run of one carries into a run twice the largest.
  const uint32_t carried = appended & ~(appended + 1);
  mergeRunsInto(end, end + 1, carried, body.keyIndex + body.keyCapacity);
  ++body.keyCount;
  if (uint64_t{appended + 1} * kKeyIndexFoldShare >= body.keySortedCount) sortKeyIndex(body);
}

// Follows the removal of pair `pair` of `body` in its key index: its entry
// goes (when the index holds that pair: of equal keys it holds the last),
// the later pairs' entries step back to where their values moved. The
// index becomes one sorted run, the entries keeping their order as they go.
void unindexRemovedPair(Container& body, uint32_t pair) {
  sortKeyIndex(body);
  KeyIndexEntry* out = body.keyIndex;
  for (KeyIndexEntry* in = body.keyIndex, *end = in + body.keyCount; in != end; ++in) {
    if (in->pair == pair) continue;
    if (in->pair > pair) {
      --in->pair;
      in->value.advance(-2);
    }
    *out++ = *in;
  }
  body.keyCount = static_cast<uint32_t>(out - body.keyIndex);
  body.keySortedCount = body.keyCount;
}

}  // namespace

void Dictionary::buildKeyIndex(TransientHeap& heap, Container& body) {
  uint32_t n = body.slots.count();
  body.keyIndex = nullptr;
  body.keyCount = 0;
  body.keyCapacity = 0;
  body.keySortedCount = 0;
  if (n < kIndexedSlotCount) return;
  if (n % 2 != 0) raiseMalformedData();
  KeyIndexEntry* entries = allocKeyIndex(heap, n / 2);
  auto cursor = body.slots.bottom();
  for (uint32_t i = 0; i < n; i += 2) {
    const Slot& key = *cursor.position;
    if (key.type != ObjectType::kName) raiseMalformedData();
    const TextCell* cell = textCell(key);
    cursor.advance(1);
    entries[i / 2] = KeyIndexEntry{static_cast<uint32_t>(cell->length), i / 2, cell->bytes, cursor};
    cursor.advance(1);
  }
  // Equal keys keep their stored order; the last of them wins. The sort's
  // room is charged to the context while it lasts.
  KeyIndexEntry* end = entries + n / 2;
  std::vector<KeyIndexEntry, ContextAllocator<KeyIndexEntry>> room(n / 4, KeyIndexEntry{},
                                                                   ContextAllocator<KeyIndexEntry>(heap.context()));
  sortKeyEntries(entries, end, room.data());
  KeyIndexEntry* out = entries;
  for (KeyIndexEntry* in = entries; in != end; ++in) {
    if (in + 1 != end && compareIndexedKey(*in, indexedKey(in[1])) == 0) continue;
    *out++ = *in;
  }
  body.keyIndex = entries;
  body.keyCount = static_cast<uint32_t>(out - entries);
  body.keyCapacity = n / 2;
  body.keySortedCount = body.keyCount;
}

Slot* Dictionary::settableSlot(std::string_view key, ObjectType type, Object& holder,
                               bool resolveFirst) {
  Slot* raw = findSlot(key);
  if (raw != nullSlot()) {
    Object present = resolveFirst ? resolve(*this, raw, true) : Object(raw, heap(), store());
    if (!present.isNull()) {
      if (present.type() != type) raiseMalformedData();
      holder = present;
      return present.slot();
    }
    // An explicit null (or a reference to nothing) is replaced in place, so
    // that lookups find the new value.
    holder = *this;
    return raw;
  }
  if (heap() == nullptr) raiseMalformedData();
  Container& body = this->body();
  TransientHeap& memory = heap()->heap();
  if (body.keyIndex != nullptr) reserveKeyIndexEntry(memory, body);
  body.slots.push(textSlot(ObjectType::kName, newTextCell(memory, key.data(), key.size(), 0)));
  Slot* value;
  try {
    value = body.slots.pushSlot();
  } catch (...) {
    // The pair goes in whole or not at all: a key without its value would
    // make every later walk of the pairs raise.
    body.slots.pop();
    throw;
  }
  *value = Slot{ObjectType::kNull, 0};
  body.slots.commitPush();
  if (body.keyIndex != nullptr) indexNewestPair(body);
  holder = *this;
  return value;
}

void Dictionary::setString(std::string_view key, const void* bytes, size_t length) {
  if (bytes == nullptr && length != 0) raiseMalformedData();
  Object holder;
  Slot* slot = settableSlot(key, ObjectType::kString, holder, true);
  uint8_t flag = slot->type == ObjectType::kString ? textCell(*slot)->flag : 0;
  *slot = textSlot(ObjectType::kString, newTextCell(holder.heap()->heap(), bytes, length, flag));
  holder.markModified();
}

void Dictionary::setInteger(std::string_view key, int32_t value) {
  Object holder;
  Slot* slot = settableSlot(key, ObjectType::kInteger, holder, true);
  *slot = integerSlot(value);
  holder.markModified();
}

void Dictionary::setName(std::string_view key, std::string_view name) {
  Object holder;
  Slot* slot = settableSlot(key, ObjectType::kName, holder, true);
  *slot = textSlot(ObjectType::kName, newTextCell(holder.heap()->heap(), name.data(), name.size(), 0));
  holder.markModified();
}

void Dictionary::setReference(std::string_view key, Reference reference) {
  Object holder;
  Slot* slot = settableSlot(key, ObjectType::kReference, holder, false);
  if (slot->type == ObjectType::kReference) {
    *reinterpret_cast<Reference*>(slot->value) = reference;
  } else {
    auto* cell = static_cast<Reference*>(holder.heap()->heap().alloc(sizeof(Reference)));
    *cell = reference;
    *slot = Slot{ObjectType::kReference, reinterpret_cast<uintptr_t>(cell)};
  }
  holder.markModified();
}

void Dictionary::setPrev(int32_t value) {
  Slot* raw = findSlot("Prev");
  if (raw->type == ObjectType::kBoxedInteger) {
    reinterpret_cast<BoxedCell*>(raw->value)->value = value;
    markModified();
    return;
  }
  if (raw != nullSlot() && raw->type != ObjectType::kInteger && raw->type != ObjectType::kNull) {
    raiseMalformedData();
  }
  Object holder;
  Slot* slot = raw != nullSlot() ? raw : settableSlot("Prev", ObjectType::kBoxedInteger, holder, false);
  auto* cell = static_cast<BoxedCell*>(heap()->heap().alloc(sizeof(BoxedCell)));
  cell->value = value;
  *slot = Slot{ObjectType::kBoxedInteger, reinterpret_cast<uintptr_t>(cell)};
  markModified();
}

void Dictionary::setStreamData(const void* bytes, size_t length) {
  if (heap() == nullptr || (bytes == nullptr && length != 0)) raiseMalformedData();
  if (length > 0x7fffffffu) raiseSizeOverflow();
  Container& body = this->body();
  auto* copy = static_cast<uint8_t*>(heap()->heap().alloc(length == 0 ? 1 : length));
  if (length != 0) std::memcpy(copy, bytes, length);
  body.originPosition = nextSerial(*this);
  body.originTag = -1;
  body.memoryData = copy;
  body.memoryLength = length;
  body.streamDataOffset = 0;
  setInteger("Length", static_cast<int32_t>(length));
  markModified();
}

void Dictionary::setBoolean(std::string_view key, bool value) {
  Object holder;
  Slot* slot = settableSlot(key, ObjectType::kBoolean, holder, true);
  *slot = Slot{ObjectType::kBoolean, value ? 1u : 0u};
  holder.markModified();
}

void Dictionary::setReal(std::string_view key, float value) {
  Object holder;
  Slot* raw = findSlot(key);
  const bool integer = raw != nullSlot() && resolve(*this, raw, true).is(ObjectType::kInteger);
  Slot* slot = settableSlot(key, integer ? ObjectType::kInteger : ObjectType::kReal, holder, true);
  *slot = realSlot(value);
  holder.markModified();
}

void Dictionary::remove(std::string_view key) {
  Container& body = this->body();
  ObjectStack& slots = body.slots;
  const uint32_t n = slots.count();
  ObjectStack::Cursor cursor = slots.bottom();
  for (uint32_t i = 0; i < n; i += 2, cursor.advance(2)) {
    const Slot& name = *cursor.position;
    if (name.type != ObjectType::kName || i + 1 >= n) raiseMalformedData();
    if (cellText(name) != key) continue;
    eraseSlots(slots, cursor, i, 2);
    if (body.keyIndex != nullptr) unindexRemovedPair(body, i / 2);
    break;
  }
  markModified();
}

Array Dictionary::getOrCreateArray(std::string_view key) {
  Object present = get(key);
  if (!present.isNull()) {
    markModified();
    return Array(present);
  }
  Object holder;
  Slot* slot = settableSlot(key, ObjectType::kArray, holder, true);
  *slot = Slot{ObjectType::kArray,
               reinterpret_cast<uintptr_t>(newContainer(heap()->heap(), nextSerial(*this), -1))};
  markModified();
  return Array(Object(slot, heap(), store()));
}

Dictionary Dictionary::getOrCreateDictionary(std::string_view key) {
  Object present = get(key);
  if (!present.isNull()) {
    markModified();
    return Dictionary(present);
  }
  Object holder;
  Slot* slot = settableSlot(key, ObjectType::kDictionary, holder, true);
  TransientHeap& memory = heap()->heap();
  *slot = Slot{ObjectType::kDictionary,
               reinterpret_cast<uintptr_t>(newContainer(memory, nextSerial(*this), -1))};
  markModified();
  return Dictionary(Object(slot, heap(), store()));
}

void Array::setString(uint32_t index, const void* bytes, size_t length) {
  Container& body = this->body();
  if (index > body.slots.count() || (bytes == nullptr && length != 0) || heap() == nullptr) {
    raiseMalformedData();
  }
  if (index == body.slots.count()) {
    body.slots.push(textSlot(ObjectType::kString, newTextCell(heap()->heap(), bytes, length, 0)));
    markModified();
    return;
  }
  Object element = get(index);
  if (!element.is(ObjectType::kString)) raiseMalformedData();
  uint8_t flag = textCell(*element.slot())->flag;
  *element.slot() =
      textSlot(ObjectType::kString, newTextCell(element.heap()->heap(), bytes, length, flag));
  element.markModified();
}

void Array::setReal(uint32_t index, float value) {
  Container& body = this->body();
  if (index > body.slots.count() || heap() == nullptr) raiseMalformedData();
  if (index == body.slots.count()) {
    body.slots.push(realSlot(value));
    markModified();
    return;
  }
  Object element = get(index);
  if (!element.isNumber()) raiseMalformedData();
  *element.slot() = realSlot(value);
  element.markModified();
}

void Array::setName(uint32_t index, std::string_view name) {
  Container& body = this->body();
  if (index > body.slots.count() || heap() == nullptr) raiseMalformedData();
  Slot cell = textSlot(ObjectType::kName, newTextCell(heap()->heap(), name.data(), name.size(), 0));
  if (index == body.slots.count()) {
    body.slots.push(cell);
  } else {
    Slot& element = slotAtIndex(body, index);
    if (element.type != ObjectType::kName) raiseMalformedData();
    element = cell;
  }
  markModified();
}

void Array::appendReference(Reference reference) {
  if (heap() == nullptr) raiseMalformedData();
  auto* cell = static_cast<Reference*>(heap()->heap().alloc(sizeof(Reference)));
  *cell = reference;
  body().slots.push(Slot{ObjectType::kReference, reinterpret_cast<uintptr_t>(cell)});
  markModified();
}

void Array::removeAt(uint32_t index) {
  Container& body = this->body();
  eraseSlots(body.slots, cursorAtIndex(body, index), index, 1);
  markModified();
}

Array Array::insertArrayAt(uint32_t index) {
  Container& body = this->body();
  ObjectStack& slots = body.slots;
  const uint32_t n = slots.count();
  if (index > n || heap() == nullptr) raiseMalformedData();
  Slot fresh{ObjectType::kArray, reinterpret_cast<uintptr_t>(newContainer(heap()->heap(), nextSerial(*this), -1))};
  slots.push(fresh);
  // The later slots move up one, from the top down, in one walk.
  ObjectStack::Cursor to = slots.top();
  to.advance(-1);
  for (uint32_t j = n; j > index; --j) {
    ObjectStack::Cursor from = to;
    from.advance(-1);
    *to.position = *from.position;
    to = from;
  }
  *to.position = fresh;
  markModified();
  return Array(Object(to.position, heap(), store()));
}

}  // namespace quorrin::pdf::store
