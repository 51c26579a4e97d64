/*
 * Builds tuples and looks values up in them. An operation that changes a tuple leaves its argument
 * alone: it describes the result as stretches of existing values, and one helper copies them into
 * a new block. Indexes are not checked, so callers must keep them in range.
 */
#include "foundation/tuple.h"

#include <initializer_list>
#include <new>

#include "foundation/runtime.h"

namespace uft {

namespace {

// A stretch of values to copy into a new tuple.
struct Run {
  const Value* values;
  size_t count;
};

// A new tuple made of the runs in order, one reference on each element. An
// empty result is a new block, not the shared empty tuple.
Value fromRuns(std::initializer_list<Run> runs) {
  // The total is summed first so that one allocation fits everything; the checked arithmetic keeps
  // an overflowing size from yielding a block that is too small.
  size_t total = 0;
  for (const Run& run : runs) total = checkedSizeAdd(total, run.count);
  Block* block = Value::allocBlock(kKindTuple, checkedSizeMul(total, sizeof(Value)));
  Value* element = static_cast<Value*>(block->payload());
  for (const Run& run : runs) {
    // The payload is raw memory, so elements are constructed in place, not assigned.
    for (size_t i = 0; i < run.count; ++i) new (element++) Value(run.values[i]);
  }
  return Value::fromBlock(block);
}

}  // namespace

Value Tuple::empty() {
  // Built once, on the first call; later calls return the same value.
  static const Value kEmpty = fromRuns({});
  return kEmpty;
}

Value Tuple::single(const Value& a) { return fromRuns({{&a, 1}}); }

Value Tuple::pair(const Value& a, const Value& b) { return fromRuns({{&a, 1}, {&b, 1}}); }

Value Tuple::triple(const Value& a, const Value& b, const Value& c) {
  return fromRuns({{&a, 1}, {&b, 1}, {&c, 1}});
}

Value Tuple::quad(const Value& a, const Value& b, const Value& c, const Value& d) {
  return fromRuns({{&a, 1}, {&b, 1}, {&c, 1}, {&d, 1}});
}

Value Tuple::fromArray(const Value* values, size_t n) { return fromRuns({{values, n}}); }

Value Tuple::append(const Value& tuple, const Value& value) {
  return fromRuns({{elements(tuple), length(tuple)}, {&value, 1}});
}

// `i` may equal the length, which appends. For length 3 and i 1 the runs hold 1, 1 and 2 values.
Value Tuple::insertAt(const Value& tuple, size_t i, const Value& value) {
  const Value* items = elements(tuple);
  return fromRuns({{items, i}, {&value, 1}, {items + i, length(tuple) - i}});
}

// `i` must be below the length, or the unsigned tail count wraps; the same holds for removeAt.
Value Tuple::replaceAt(const Value& tuple, size_t i, const Value& value) {
  const Value* items = elements(tuple);
  return fromRuns({{items, i}, {&value, 1}, {items + i + 1, length(tuple) - i - 1}});
}

Value Tuple::removeAt(const Value& tuple, size_t i) {
  const Value* items = elements(tuple);
  return fromRuns({{items, i}, {items + i + 1, length(tuple) - i - 1}});
}

// Requires first + count to be at most the length.
Value Tuple::slice(const Value& tuple, size_t first, size_t count) {
  return fromRuns({{elements(tuple) + first, count}});
}

bool Tuple::contains(const Value& tuple, const Value& value) {
  const Value* items = elements(tuple);
  for (size_t i = 0, n = length(tuple); i < n; ++i) {
    // Matches by Value's ==, not by String::equals.
    if (items[i] == value) return true;
  }
  return false;
}

}  // namespace uft
