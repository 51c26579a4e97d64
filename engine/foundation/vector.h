#pragma once

#include <cstdint>

#include "foundation/value.h"

namespace uft {

struct StructDescriptor;

// The payload of a "Vector" (and of a "Set", which keeps the same layout).
// Words 0 to count - 1 of `items` are elements holding one reference each;
// the words beyond are not Values and are never read. capacity >= 1 for every
// payload the constructors make; removing never shrinks it. The array comes
// from the runtime's untyped storage.
//
// These are the bare-payload operations the descriptor callbacks and the Set
// share; they behave as the Vector operations of the same names below.
struct VectorPayload {
  Value* items;
  uint32_t count;
  uint32_t capacity;

  // count = length (nulls), capacity = max(capacity, 1).
  void init(uint32_t length, uint32_t capacity);
  // count = capacity = n (capacity 1 when n is 0), a reference on each value.
  void initFromArray(const Value* values, uint32_t n);
  // Releases every element and gives the array back.
  void destroy();
  // Reallocates `items` to exactly n words (n >= count) unless n == capacity.
  void reserve(uint32_t n);
  // Shrinks (releasing) or extends (with nulls) to count = n.
  void setLength(uint32_t n);
  // Stores `value` at index i (0 to count), growing to (capacity + 1) * 2
  // when full.
  void insertAt(uint32_t i, const Value& value);
  void append(const Value& value) { insertAt(count, value); }
  // Appends k values, growing to k + 2 * capacity when they do not fit.
  void appendValues(const Value* values, uint32_t k);
  // Releases element i (below count) and moves the rest down.
  void removeAt(uint32_t i);
  // Index of the first element with the same word, else -1.
  [[nodiscard]] int32_t indexOf(const Value& value) const;
  // Index of the last element with the same word, else -1: searched from
  // the end, for elements looked for near it.
  [[nodiscard]] int32_t lastIndexOf(const Value& value) const;

  // The descriptor callbacks shared by "Vector" and "Set".
  static void destroyPayload(const StructDescriptor* descriptor, void* payload);
  // An independent payload: capacity = count (1 when empty), a new reference
  // on each element.
  static void copyPayload(const StructDescriptor* descriptor, void* destination, const void* source);
  // "[", the elements' string forms separated by ",", "]".
  [[nodiscard]] static Value toStringPayload(const StructDescriptor* descriptor, void* payload);
};

// Growable arrays of Values: struct values of type "Vector", changed in place
// (every holder sees a change). Elements are compared by their word alone.
//
// The makers return a new Value holding one reference, owned by the caller.
// The operations that may grow a Vector take its holder by reference: on the
// shared empty Vector they first give the holder a private copy, so that the
// shared one never changes. Indices and lengths are not checked: callers keep
// them within the limits given. Nothing raises except allocation failure
// (std::bad_alloc).
class Vector {
 public:
  [[nodiscard]] static const StructDescriptor* descriptor();
  [[nodiscard]] static bool isVector(const Value& value) { return value.isStructOf(descriptor()); }
  [[nodiscard]] static VectorPayload* payload(const Value& vector) {
    return static_cast<VectorPayload*>(vector.payload());
  }

  // count n (null elements), capacity m (1 when m is 0); n <= m.
  [[nodiscard]] static Value create(uint32_t length, uint32_t capacity);
  [[nodiscard]] static Value single(const Value& a);
  [[nodiscard]] static Value pair(const Value& a, const Value& b);
  [[nodiscard]] static Value triple(const Value& a, const Value& b, const Value& c);
  [[nodiscard]] static Value quad(const Value& a, const Value& b, const Value& c, const Value& d);
  // count = capacity = n; n = 0 gives a new empty Vector of capacity 1.
  [[nodiscard]] static Value fromArray(const Value* values, uint32_t n);
  // The holder of the shared empty Vector (count 0, capacity 1): read it only;
  // a caller that keeps it takes its own reference.
  [[nodiscard]] static const Value& empty();

  [[nodiscard]] static uint32_t length(const Value& vector) { return payload(vector)->count; }
  [[nodiscard]] static uint32_t capacity(const Value& vector) { return payload(vector)->capacity; }
  // The address of element i (below length), valid until the next change that
  // may grow the Vector; callers read or assign through it.
  [[nodiscard]] static Value* at(const Value& vector, uint32_t i) { return payload(vector)->items + i; }
  // The last element of a non-empty Vector.
  [[nodiscard]] static Value last(const Value& vector);
  [[nodiscard]] static int32_t indexOf(const Value& vector, const Value& value) {
    return payload(vector)->indexOf(value);
  }
  [[nodiscard]] static int32_t lastIndexOf(const Value& vector, const Value& value) {
    return payload(vector)->lastIndexOf(value);
  }

  static void append(Value& vector, const Value& value);
  static void insertAt(Value& vector, uint32_t i, const Value& value);
  static void appendAll(Value& vector, const Value& source);
  // The source's elements first .. first + k - 1.
  static void appendRange(Value& vector, const Value& source, uint32_t first, uint32_t k);
  static void appendTuple(Value& vector, const Value& tuple);
  static void appendTupleRange(Value& vector, const Value& tuple, uint32_t first, uint32_t k);
  static void removeAt(const Value& vector, uint32_t i) { payload(vector)->removeAt(i); }
  // Removes the last element of a non-empty Vector and returns it.
  [[nodiscard]] static Value pop(const Value& vector);
  // Shrinks (releasing) or extends (with nulls, growing to at least twice the
  // capacity) to length n.
  static void setLength(Value& vector, uint32_t n);
  // Reallocates to exactly n words (n >= length) unless n is the capacity.
  static void reserve(Value& vector, uint32_t n);

  [[nodiscard]] static Value toTuple(const Value& vector);
  // The elements from `from` up to min(length, to) - 1.
  [[nodiscard]] static Value sliceToTuple(const Value& vector, uint32_t from, uint32_t to);
  // A new Vector of the same elements (capacity their number, 1 when none).
  [[nodiscard]] static Value slice(const Value& vector, uint32_t from, uint32_t to);
  // A longest common subsequence of two Vectors (by word identity); the shared
  // empty Vector when either is empty. Ties in the walk advance in `a`.
  [[nodiscard]] static Value commonSubsequence(const Value& a, const Value& b);

 private:
  // The payload of `vector`, after replacing the shared empty Vector in it by
  // a private copy.
  static VectorPayload* writable(Value& vector);
};

}  // namespace uft
