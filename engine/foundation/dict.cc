#include "foundation/dict.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <new>

#include "foundation/container_internal.h"
#include "foundation/hash.h"
#include "foundation/string_buffer.h"
#include "foundation/struct_descriptor.h"

namespace uft {

using container::allocArray;
using container::checkedCount;
using container::freeArray;
using container::moveWords;

static_assert(sizeof(DictEntry) == 2 * sizeof(uintptr_t), "an entry is two words");

namespace {

// Key words of free hash slots. They carry the block tag but would stand for
// blocks at addresses 4 and 8, where none can lie, so they are never counted.
constexpr uintptr_t kEmptyKey = 5;
constexpr uintptr_t kDeletedKey = 9;

// A sorted array that would grow beyond this many entries becomes a table.
constexpr uint32_t kLargestSorted = 20;
constexpr uint32_t kSmallestTable = 16;
constexpr uint32_t kNoSlot = UINT32_MAX;
constexpr uint32_t kStringFormCapacity = 64;

container::SharedEmptyWord g_sharedEmpty;

bool isHashed(const DictPayload* dict) { return dict->used != 0; }

bool isLive(const DictEntry& entry) {
  uintptr_t key = entry.key.word();
  return key != kEmptyKey && key != kDeletedKey;
}

uintptr_t keyWordOf(const DictEntry& entry) { return entry.key.word(); }

// Writes an entry into a slot that holds no Values (a free slot or a word
// that was moved away): the key word with the reference it brings, a null
// value.
void placeEntry(DictEntry& entry, Value key) {
  new (&entry.key) Value(std::move(key));
  new (&entry.value) Value();
}

void markFree(DictEntry& entry, uintptr_t freeKey) { placeEntry(entry, Value::adoptWord(freeKey)); }

// The hash of a key word. On 64-bit targets both halves of the word count.
uint32_t hashKey(uintptr_t key) {
  uint64_t word = key;
  return hashWord(static_cast<uint32_t>(word ^ (word >> 32)));
}

// The slot that holds `key`, or the empty slot that ends its probe sequence,
// and the first deleted slot on the way.
struct Probe {
  bool found;
  uint32_t slot;
  uint32_t firstDeleted;
};

Probe probe(const DictPayload* dict, uintptr_t key) {
  uint32_t hash = hashKey(key);
  uint32_t mask = dict->capacity - 1;
  uint32_t step = (hash >> 29) | 1;
  uint32_t firstDeleted = kNoSlot;
  for (uint32_t slot = hash & mask;; slot = (slot + step) & mask) {
    uintptr_t word = dict->entries[slot].key.word();
    if (word == key) return {true, slot, firstDeleted};
    if (word == kEmptyKey) return {false, slot, firstDeleted};
    if (word == kDeletedKey && firstDeleted == kNoSlot) firstDeleted = slot;
  }
}

DictEntry* allocZeroed(uint32_t n) {
  if (n == 0) return nullptr;
  DictEntry* entries = allocArray<DictEntry>(n);
  std::memset(static_cast<void*>(entries), 0, sizeof(DictEntry) * n);
  return entries;
}

// A hash table of n empty slots.
DictEntry* allocTable(uint32_t n) {
  DictEntry* entries = allocArray<DictEntry>(n);
  for (uint32_t i = 0; i < n; ++i) markFree(entries[i], kEmptyKey);
  return entries;
}

// n rounded up to a power of two, at least kSmallestTable.
uint32_t tableSize(uint64_t n) {
  uint64_t size = kSmallestTable;
  while (size < n) size *= 2;
  return checkedCount(size);
}

// A sorted array moved to exactly n entries (n >= count), the rest zeroed.
void reallocSorted(DictPayload* dict, uint32_t n) {
  DictEntry* entries = allocZeroed(n);
  moveWords(entries, dict->entries, dict->count);
  freeArray(dict->entries, dict->capacity);
  dict->entries = entries;
  dict->capacity = n;
}

Value* lookupHashed(DictPayload* dict, uintptr_t key, int mode) {
  for (;;) {
    Probe found = probe(dict, key);
    if (found.found) {
      DictEntry& entry = dict->entries[found.slot];
      if (mode != kLookupRemove) return &entry.value;
      // Detached before the releases, which may run code that reaches us.
      uintptr_t oldKey = entry.key.leakWord();
      uintptr_t oldValue = entry.value.leakWord();
      markFree(entry, kDeletedKey);
      --dict->count;
      Value::releaseWord(oldValue);
      Value::releaseWord(oldKey);
      return nullptr;
    }
    if (mode != kLookupFindOrInsert) return nullptr;
    uint32_t slot = found.firstDeleted;
    if (slot == kNoSlot && dict->used <= (uint64_t{dict->capacity} * 3) >> 2) {
      slot = found.slot;
      ++dict->used;
    }
    if (slot != kNoSlot) {
      placeEntry(dict->entries[slot], Value::fromWord(key));
      ++dict->count;
      return &dict->entries[slot].value;
    }
    // Full of live and deleted slots: rehash at the same size when few are
    // live (dropping the deleted ones), else grow; then probe again.
    uint32_t capacity = dict->capacity;
    Dict::resize(dict, dict->count < (capacity >> 2) ? capacity : checkedCount(uint64_t{capacity} * 2));
  }
}

Value* lookupSorted(DictPayload* dict, uintptr_t key, int mode) {
  container::SearchResult found = container::bisect(dict->entries, dict->count, key, keyWordOf);
  size_t position = found.position;
  if (found.found) {
    if (mode != kLookupRemove) return &dict->entries[position].value;
    DictEntry& entry = dict->entries[position];
    uintptr_t oldKey = entry.key.leakWord();
    uintptr_t oldValue = entry.value.leakWord();
    --dict->count;
    moveWords(&entry, &entry + 1, dict->count - position);
    placeEntry(dict->entries[dict->count], Value());
    Value::releaseWord(oldValue);
    Value::releaseWord(oldKey);
    return nullptr;
  }
  if (mode != kLookupFindOrInsert) return nullptr;
  if (dict->count >= dict->capacity) {
    uint32_t capacity = dict->capacity == 0 ? 2 : checkedCount(uint64_t{dict->capacity} * 2);
    if (capacity > kLargestSorted) {
      Dict::resize(dict, capacity);
      return lookupHashed(dict, key, mode);
    }
    reallocSorted(dict, capacity);
  }
  DictEntry* entry = dict->entries + position;
  moveWords(entry + 1, entry, dict->count - position);
  placeEntry(*entry, Value::fromWord(key));
  ++dict->count;
  return &entry->value;
}

void destroyCallback(const StructDescriptor*, void* payload) {
  Dict::destroy(static_cast<DictPayload*>(payload));
}

void copyCallback(const StructDescriptor*, void* destination, const void* source) {
  Dict::copy(static_cast<DictPayload*>(destination), static_cast<const DictPayload*>(source));
}

Value toStringCallback(const StructDescriptor*, void* payload) {
  return Dict::toString(static_cast<const DictPayload*>(payload));
}

constexpr StructDescriptor kDictDescriptor = {
    sizeof(DictPayload),
    "Dict",
    &destroyCallback,
    &copyCallback,
    &toStringCallback,
    &StructDescriptor::defaultQuery,
    &StructDescriptor::defaultWeakSlot,
    nullptr,
    0};

// Stores a new Dict into `out` with an empty payload (no array), so that the
// value can be released whatever happens while it is filled.
DictPayload* newDict(Value& out) {
  DictPayload* payload = static_cast<DictPayload*>(out.allocStruct(&kDictDescriptor));
  *payload = DictPayload{nullptr, 0, 0, 0};
  return payload;
}

}  // namespace

// --- Dict values ---

const StructDescriptor* Dict::descriptor() { return &kDictDescriptor; }

Value Dict::create(uint32_t capacity) {
  Value dict;
  init(newDict(dict), capacity);
  return dict;
}

Value Dict::fromPairs(const Value* pairs, uint32_t n) {
  Value dict;
  initFromPairs(newDict(dict), pairs, n);
  return dict;
}

Value Dict::fromArrays(const Value* keys, const Value* values, uint32_t n) {
  Value dict;
  initFromArrays(newDict(dict), keys, values, n);
  return dict;
}

const Value& Dict::empty() {
  static const Value kEmpty = g_sharedEmpty.remember(create(1));
  return kEmpty;
}

Value* Dict::lookup(Value& dict, const Value& key, int mode) {
  if (mode == kLookupFindOrInsert && g_sharedEmpty.is(dict)) dict.makeUnique();
  return lookup(payload(dict), key, mode);
}

const Value* Dict::find(const Value& dict, const Value& key) {
  return lookup(payload(dict), key, kLookupFind);
}

void Dict::merge(Value& destination, const Value& source, bool overwrite) {
  const DictPayload* from = payload(source);
  if (from->count == 0) return;
  if (g_sharedEmpty.is(destination)) destination.makeUnique();
  DictPayload* to = payload(destination);
  const Value* key;
  Value* value;
  for (uint32_t position = next(from, 0, &key, &value); position != 0;
       position = next(from, position, &key, &value)) {
    Value* slot = lookup(to, *key, kLookupFindOrInsert);
    if (overwrite || slot->isNull()) slot->assign(*value);
  }
}

// --- Payload operations ---

void Dict::init(DictPayload* dict, uint32_t capacity) {
  *dict = DictPayload{nullptr, 0, 0, 0};
  dict->entries = allocZeroed(capacity);
  dict->capacity = capacity;
}

Value* Dict::lookup(DictPayload* dict, const Value& key, int mode) {
  assert(mode != kLookupFindOrInsert || !g_sharedEmpty.isPayload(dict));
  // The key is handled by its word from here on: an insertion may move the
  // entries, and with them a key that the caller read out of this Dict.
  return isHashed(dict) ? lookupHashed(dict, key.word(), mode) : lookupSorted(dict, key.word(), mode);
}

uint32_t Dict::next(const DictPayload* dict, uint32_t position, const Value** key, Value** value) {
  if (isHashed(dict)) {
    while (position < dict->capacity && !isLive(dict->entries[position])) ++position;
    if (position >= dict->capacity) return 0;
  } else if (position >= dict->count) {
    return 0;
  }
  DictEntry& entry = dict->entries[position];
  if (key != nullptr) *key = &entry.key;
  if (value != nullptr) *value = &entry.value;
  return position + 1;
}

void Dict::clear(DictPayload* dict) {
  if (!isHashed(dict)) {
    uint32_t n = dict->count;
    dict->count = 0;
    for (uint32_t i = 0; i < n; ++i) {
      dict->entries[i].key.release();
      dict->entries[i].value.release();
    }
    return;
  }
  for (uint32_t i = 0; i < dict->capacity; ++i) {
    DictEntry& entry = dict->entries[i];
    bool live = isLive(entry);
    uintptr_t oldKey = live ? entry.key.leakWord() : Value::kNullWord;
    uintptr_t oldValue = live ? entry.value.leakWord() : Value::kNullWord;
    markFree(entry, kEmptyKey);
    Value::releaseWord(oldKey);
    Value::releaseWord(oldValue);
  }
  dict->used = 1;
  dict->count = 0;
}

void Dict::copy(DictPayload* destination, const DictPayload* source) {
  uint32_t n = isHashed(source) ? source->capacity : source->count;
  if (n <= kLargestSorted) {
    init(destination, n);
  } else {
    *destination = DictPayload{nullptr, 0, 0, 0};
    uint32_t size = tableSize(n);
    destination->entries = allocTable(size);
    destination->capacity = size;
    destination->used = 1;
  }
  const Value* key;
  Value* value;
  for (uint32_t position = next(source, 0, &key, &value); position != 0;
       position = next(source, position, &key, &value)) {
    lookup(destination, *key, kLookupFindOrInsert)->assign(*value);
  }
}

void Dict::destroy(DictPayload* dict) {
  bool hashed = isHashed(dict);
  uint32_t slots = hashed ? dict->capacity : dict->count;
  for (uint32_t i = 0; i < slots; ++i) {
    DictEntry& entry = dict->entries[i];
    if (hashed && !isLive(entry)) continue;
    entry.key.release();
    entry.value.release();
  }
  freeArray(dict->entries, dict->capacity);
  *dict = DictPayload{nullptr, 0, 0, 0};
}

void Dict::resize(DictPayload* dict, uint32_t capacity, bool forceHashed) {
  bool hashed = isHashed(dict);
  if (!hashed && capacity <= kLargestSorted && !forceHashed) {
    if (capacity != dict->capacity) reallocSorted(dict, capacity);
    return;
  }
  uint32_t size = tableSize(std::max<uint64_t>(capacity, uint64_t{dict->count} * 2));
  DictEntry* old = dict->entries;
  uint32_t oldSlots = hashed ? dict->capacity : dict->count;
  uint32_t oldCapacity = dict->capacity;
  dict->entries = allocTable(size);
  dict->capacity = size;
  dict->used = 1;
  dict->count = 0;
  // The entries move over as plain words: keys and values keep their counts.
  for (uint32_t i = 0; i < oldSlots; ++i) {
    if (hashed && !isLive(old[i])) continue;
    Probe free = probe(dict, old[i].key.word());
    moveWords(&dict->entries[free.slot], &old[i], 1);
    ++dict->used;
    ++dict->count;
  }
  freeArray(old, oldCapacity);
}

void Dict::initFromPairs(DictPayload* dict, const Value* pairs, uint32_t n) {
  init(dict, n);
  for (uint32_t i = 0; i < n; ++i) {
    DictEntry& entry = dict->entries[i];
    new (&entry.key) Value(pairs[2 * i]);
    new (&entry.value) Value(pairs[2 * i + 1]);
  }
  dict->count = n;
  sortEntries(dict->entries, n);
}

void Dict::initFromArrays(DictPayload* dict, const Value* keys, const Value* values, uint32_t n) {
  init(dict, n);
  for (uint32_t i = 0; i < n; ++i) {
    DictEntry& entry = dict->entries[i];
    new (&entry.key) Value(keys[i]);
    new (&entry.value) Value(values[i]);
  }
  dict->count = n;
  sortEntries(dict->entries, n);
}

void Dict::sortEntries(DictEntry* entries, uint32_t n) { container::sortByWord(entries, n, keyWordOf); }

Value Dict::toString(const DictPayload* dict) {
  Value buffer = StringBuffer::create(kStringFormCapacity);
  const Value* key;
  Value* value;
  bool first = true;
  for (uint32_t position = next(dict, 0, &key, &value); position != 0;
       position = next(dict, position, &key, &value)) {
    if (!first) StringBuffer::appendChar(buffer, ';');
    first = false;
    StringBuffer::appendValue(buffer, *key);
    StringBuffer::appendChar(buffer, ':');
    StringBuffer::appendValue(buffer, *value);
  }
  return buffer.toString();
}

}  // namespace uft
