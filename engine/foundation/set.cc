#include "foundation/set.h"

#include "foundation/container_internal.h"
#include "foundation/struct_descriptor.h"

namespace uft {

namespace {

// A Set shares the Vector's payload layout and callbacks.
constexpr StructDescriptor kSetDescriptor = {
    sizeof(VectorPayload),
    "Set",
    &VectorPayload::destroyPayload,
    &VectorPayload::copyPayload,
    &VectorPayload::toStringPayload,
    &StructDescriptor::defaultQuery,
    &StructDescriptor::defaultWeakSlot,
    nullptr,
    0};

uintptr_t wordOf(const Value& value) { return value.word(); }

container::SharedEmptyWord g_sharedEmpty;

}  // namespace

const StructDescriptor* Set::descriptor() { return &kSetDescriptor; }

Value Set::fromArray(const Value* values, uint32_t n, uint32_t capacity) {
  Value set;
  VectorPayload* payload = static_cast<VectorPayload*>(set.allocStruct(&kSetDescriptor));
  *payload = VectorPayload{nullptr, 0, 0};
  payload->init(0, capacity);
  payload->appendValues(values, n);
  sortValues(payload->items, n);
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
  return lookup(payload(set), value, mode);
}

bool Set::lookup(VectorPayload* set, const Value& value, int mode) {
  container::SearchResult found = container::bisect(set->items, set->count, value.word(), wordOf);
  if (found.found) {
    if (mode != kLookupRemove) return true;
    set->removeAt(static_cast<uint32_t>(found.position));
    return false;
  }
  if (mode != kLookupFindOrInsert) return false;
  // A Set doubles when full (a Vector would grow to (capacity + 1) * 2).
  if (set->count >= set->capacity) {
    set->reserve(set->capacity == 0 ? 2 : container::checkedCount(uint64_t{set->capacity} * 2));
  }
  set->insertAt(static_cast<uint32_t>(found.position), value);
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

void Set::clear(const Value& set) { payload(set)->setLength(0); }

void Set::reserve(Value& set, uint32_t n) {
  if (n == payload(set)->capacity) return;
  if (g_sharedEmpty.is(set)) set.makeUnique();
  payload(set)->reserve(n);
}

void Set::sortValues(Value* values, uint32_t n) { container::sortByWord(values, n, wordOf); }

}  // namespace uft
