#pragma once

#include <cstddef>
#include <cstdint>

#include "foundation/value.h"

namespace uft {

// Tuples: fixed arrays of Values held directly in a counted block of kind 4.
// A tuple never changes once built; every "changing" operation returns a new
// tuple and leaves its argument alone. Each element holds one reference.
// Elements are compared by their Value word alone (identity).
//
// Every maker returns a new Value holding one reference, owned by the caller.
// Indices are not checked: callers keep them within the limits given. Nothing
// raises except allocation failure (std::bad_alloc).
class Tuple {
 public:
  [[nodiscard]] static bool isTuple(const Value& value) { return value.isBlockOfKind(kKindTuple); }
  // The element count (payload length / word size); `tuple` must be a tuple.
  [[nodiscard]] static size_t length(const Value& tuple) {
    return tuple.block()->payloadLength() / sizeof(Value);
  }
  [[nodiscard]] static const Value* elements(const Value& tuple) {
    return static_cast<const Value*>(tuple.block()->payload());
  }
  // Element i (below length).
  [[nodiscard]] static const Value& at(const Value& tuple, size_t i) { return elements(tuple)[i]; }

  // A new reference to the shared empty tuple.
  [[nodiscard]] static Value empty();
  [[nodiscard]] static Value single(const Value& a);
  [[nodiscard]] static Value pair(const Value& a, const Value& b);
  [[nodiscard]] static Value triple(const Value& a, const Value& b, const Value& c);
  [[nodiscard]] static Value quad(const Value& a, const Value& b, const Value& c, const Value& d);
  // The n values in array order; n = 0 gives a new empty block, not the shared
  // empty tuple.
  [[nodiscard]] static Value fromArray(const Value* values, size_t n);

  // The elements, then `value`.
  [[nodiscard]] static Value append(const Value& tuple, const Value& value);
  // `value` inserted before element i (0 to length).
  [[nodiscard]] static Value insertAt(const Value& tuple, size_t i, const Value& value);
  // Element i (below length) replaced.
  [[nodiscard]] static Value replaceAt(const Value& tuple, size_t i, const Value& value);
  // Element i (below length) left out; a new block even when the result is empty.
  [[nodiscard]] static Value removeAt(const Value& tuple, size_t i);
  // The `count` elements from `first` on.
  [[nodiscard]] static Value slice(const Value& tuple, size_t first, size_t count);
  // True when some element has the same word as `value`.
  [[nodiscard]] static bool contains(const Value& tuple, const Value& value);
};

}  // namespace uft
