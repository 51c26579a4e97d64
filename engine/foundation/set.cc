#include "foundation/set.h"

#include <type_traits>

#include "foundation/container_internal.h"
#include "foundation/struct_descriptor.h"

namespace uft {

namespace {

// A Set's payload: the Vector's layout first (what Set::payload answers),
// then how many of its items are sorted. Items [sorted, count) are insertions
// not merged yet, in the order they came, possibly repeating each other but
// never a sorted member.
struct SetPayload {
  VectorPayload members;
  uint32_t sorted;
};
static_assert(std::is_standard_layout<SetPayload>::value,
              "a Set payload is read as its VectorPayload");

SetPayload* setOf(VectorPayload* members) { return reinterpret_cast<SetPayload*>(members); }

uintptr_t wordOf(const Value& value) { return value.word(); }

// Merges the pending insertions into the sorted members: they are sorted,
// repeats (of each other or of a sorted member) dropped, and the two runs
// merged from the back. Dropped references are released once the set is
// whole again (a release may run code that reads the set).
void settle(SetPayload* set) {
  VectorPayload& v = set->members;
  uint32_t pending = v.count - set->sorted;
  if (pending == 0) return;
  // Insertions in ascending order past the last member (the common way a
  // large set is built) are already in place.
  Value* tail = v.items + set->sorted;
  uint32_t ascending = 0;
  uintptr_t last = set->sorted > 0 ? v.items[set->sorted - 1].word() : 0;
  while (ascending < pending && (set->sorted + ascending == 0 ||
                                 container::wordBefore(last, tail[ascending].word()))) {
    last = tail[ascending++].word();
  }
  if (ascending == pending) {
    set->sorted = v.count;
    return;
  }
  constexpr uint32_t kLocal = 16;
  uintptr_t local[kLocal];
  container::ScopedArray<uintptr_t> spill(pending > kLocal ? pending : 0);
  uintptr_t* words = pending > kLocal ? spill.get() : local;

  container::sortByWord(tail, pending, wordOf);
  // Kept words fill `words` from the front, dropped ones from the back.
  uint32_t kept = 0;
  uint32_t dropped = 0;
  for (uint32_t i = 0; i < pending; ++i) {
    uintptr_t word = tail[i].word();
    bool repeat = (kept > 0 && words[kept - 1] == word) ||
                  container::bisect(v.items, set->sorted, word, wordOf).found;
    if (repeat) {
      words[pending - 1 - dropped++] = word;
    } else {
      words[kept++] = word;
    }
  }
  // Backward merge of items [0, sorted) and words [0, kept).
  size_t i = set->sorted;
  size_t j = kept;
  size_t out = set->sorted + kept;
  while (j > 0) {
    if (i > 0 && container::wordBefore(words[j - 1], v.items[i - 1].word())) {
      container::moveWords(v.items + --out, v.items + --i, 1);
    } else {
      --out;
      --j;
      std::memcpy(static_cast<void*>(v.items + out), &words[j], sizeof(uintptr_t));
    }
  }
  v.count = set->sorted + kept;
  set->sorted = v.count;
  for (uint32_t k = 0; k < dropped; ++k) Value::releaseWord(words[pending - 1 - k]);
}

void destroySet(const StructDescriptor*, void* payload) {
  static_cast<SetPayload*>(payload)->members.destroy();
}

void copySet(const StructDescriptor* descriptor, void* destination, const void* source) {
  VectorPayload::copyPayload(descriptor, destination, source);
  static_cast<SetPayload*>(destination)->sorted = static_cast<const SetPayload*>(source)->sorted;
}

Value setToString(const StructDescriptor* descriptor, void* payload) {
  settle(static_cast<SetPayload*>(payload));
  return VectorPayload::toStringPayload(descriptor, payload);
}

constexpr StructDescriptor kSetDescriptor = {
    sizeof(SetPayload),
    "Set",
    &destroySet,
    &copySet,
    &setToString,
    &StructDescriptor::defaultQuery,
    &StructDescriptor::defaultWeakSlot,
    nullptr,
    0};

container::SharedEmptyWord g_sharedEmpty;

}  // namespace

const StructDescriptor* Set::descriptor() { return &kSetDescriptor; }

VectorPayload* Set::payload(const Value& set) {
  SetPayload* payload = static_cast<SetPayload*>(set.payload());
  settle(payload);
  return &payload->members;
}

Value Set::fromArray(const Value* values, uint32_t n, uint32_t capacity) {
  Value set;
  SetPayload* payload = static_cast<SetPayload*>(set.allocStruct(&kSetDescriptor));
  *payload = SetPayload{VectorPayload{nullptr, 0, 0}, 0};
  payload->members.init(0, capacity);
  payload->members.appendValues(values, n);
  sortValues(payload->members.items, n);
  payload->sorted = n;
  return set;
}

Value Set::single(const Value& a) { return fromArray(&a, 1, 1); }

Value Set::pair(const Value& a, const Value& b) {
  const Value values[] = {a, b};
  return fromArray(values, 2, 2);
}

Value Set::triple(const Value& a, const Value& b, const Value& c) {
  const Value values[] = {a, b, c};
  return fromArray(values, 3, 3);
}

Value Set::quad(const Value& a, const Value& b, const Value& c, const Value& d) {
  const Value values[] = {a, b, c, d};
  return fromArray(values, 4, 4);
}

Value Set::quint(const Value& a, const Value& b, const Value& c, const Value& d, const Value& e) {
  const Value values[] = {a, b, c, d, e};
  return fromArray(values, 5, 5);
}

const Value& Set::empty() {
  static const Value kEmpty = g_sharedEmpty.remember(fromArray(nullptr, 0, 1));
  return kEmpty;
}

bool Set::lookup(Value& set, const Value& value, int mode) {
  if (mode == kLookupFindOrInsert && g_sharedEmpty.is(set)) set.makeUnique();
  return lookup(&static_cast<SetPayload*>(set.payload())->members, value, mode);
}

bool Set::lookup(VectorPayload* members, const Value& value, int mode) {
  SetPayload* set = setOf(members);
  VectorPayload& v = set->members;
  container::SearchResult found = container::bisect(v.items, set->sorted, value.word(), wordOf);
  if (!found.found && mode != kLookupFindOrInsert && v.count != set->sorted) {
    // The value may be among the pending insertions.
    settle(set);
    found = container::bisect(v.items, set->sorted, value.word(), wordOf);
  }
  if (found.found) {
    if (mode != kLookupRemove) return true;
    --set->sorted;
    v.removeAt(static_cast<uint32_t>(found.position));
    return false;
  }
  if (mode != kLookupFindOrInsert) return false;
  // A Set doubles when full (a Vector would grow to (capacity + 1) * 2).
  if (v.count >= v.capacity) {
    v.reserve(v.capacity == 0 ? 2 : container::checkedCount(uint64_t{v.capacity} * 2));
  }
  v.append(value);
  if (v.count - set->sorted > set->sorted) settle(set);
  return true;
}

bool Set::contains(const Value& set, const Value& value) {
  return lookup(payload(set), value, kLookupFind);
}

uint32_t Set::next(const Value& set, uint32_t position, const Value** member) {
  const VectorPayload* p = payload(set);
  if (position >= p->count) return 0;
  *member = p->items + position;
  return position + 1;
}

void Set::clear(const Value& set) {
  SetPayload* payload = static_cast<SetPayload*>(set.payload());
  payload->members.setLength(0);
  payload->sorted = 0;
}

void Set::reserve(Value& set, uint32_t n) {
  if (n == payload(set)->capacity) return;
  if (g_sharedEmpty.is(set)) set.makeUnique();
  payload(set)->reserve(n);
}

void Set::sortValues(Value* values, uint32_t n) { container::sortByWord(values, n, wordOf); }

}  // namespace uft
