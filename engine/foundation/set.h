#pragma once

#include <cstdint>

#include "foundation/dict.h"
#include "foundation/value.h"
#include "foundation/vector.h"

namespace uft {

struct StructDescriptor;

// Sets of Values: struct values of type "Set" holding a sorted array (the
// Vector's payload layout) searched by bisection. Members are identified by
// their word alone, in the unsigned order of the words (as Dict keys).
// Insertions are appended behind the sorted members and merged into them in
// one pass when the set is next read (or when they outnumber the sorted
// members), so that building a large set one member at a time stays
// O(n log n); every reader below sees the sorted array only.
//
// The makers return a new Value with one reference, owned by the caller. An
// insertion into the shared empty Set first gives the holder a private copy.
// Nothing raises except allocation failure (std::bad_alloc).
class Set {
 public:
  [[nodiscard]] static const StructDescriptor* descriptor();
  [[nodiscard]] static bool isSet(const Value& value) { return value.isStructOf(descriptor()); }
  // The sorted array (pending insertions merged first).
  [[nodiscard]] static VectorPayload* payload(const Value& set);

  // The n values (n <= capacity; `values` may be null when n is 0), sorted;
  // repeated values are kept. Capacity 1 when `capacity` is 0.
  [[nodiscard]] static Value fromArray(const Value* values, uint32_t n, uint32_t capacity);
  [[nodiscard]] static Value single(const Value& a);
  [[nodiscard]] static Value pair(const Value& a, const Value& b);
  [[nodiscard]] static Value triple(const Value& a, const Value& b, const Value& c);
  [[nodiscard]] static Value quad(const Value& a, const Value& b, const Value& c, const Value& d);
  [[nodiscard]] static Value quint(const Value& a, const Value& b, const Value& c, const Value& d,
                                   const Value& e);
  // The holder of the shared empty Set (capacity 1): read it only; a caller
  // that keeps it takes its own reference.
  [[nodiscard]] static const Value& empty();

  [[nodiscard]] static uint32_t length(const Value& set) { return payload(set)->count; }
  // kLookupFind: whether `value` is a member. kLookupFindOrInsert: adds it when
  // absent (the array doubles when full). kLookupRemove: removes it. Returns
  // whether the word is a member after the call.
  static bool lookup(Value& set, const Value& value, int mode);
  // The same on a payload; must not insert into the shared empty Set's payload.
  static bool lookup(VectorPayload* set, const Value& value, int mode);
  // Whether `value` is a member (kLookupFind on a Set held read-only).
  [[nodiscard]] static bool contains(const Value& set, const Value& value);
  // Member i (for reading only) when i < length: writes its address and
  // returns i + 1; otherwise returns 0. Members come in ascending word order.
  static uint32_t next(const Value& set, uint32_t position, const Value** member);
  // Releases every member; keeps the array and the capacity.
  static void clear(const Value& set);
  // Reallocates to exactly n words (n >= length) unless n is the capacity.
  static void reserve(Value& set, uint32_t n);
  // Sorts n values in place by word order.
  static void sortValues(Value* values, uint32_t n);
};

}  // namespace uft
