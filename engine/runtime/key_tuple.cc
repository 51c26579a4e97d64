/*
 * Orders cache keys by comparing tuples of their fields; the three-way result comes from two
 * less-than tests.
 */
#include "runtime/key_tuple.h"

#include <tuple>

namespace quorrin {

namespace {

auto ordered(const KeyTuple& key) {
  // As an integer, the address has a defined order even between unrelated objects.
  return std::make_tuple(key.index, reinterpret_cast<uintptr_t>(key.object), key.first,
                         key.second, key.kind, key.flagged);
}

}  // namespace

bool KeyTuple::less(const KeyTuple& a, const KeyTuple& b) { return ordered(a) < ordered(b); }

int KeyTuple::compare(const KeyTuple& a, const KeyTuple& b) {
  if (less(a, b)) return -1;
  if (less(b, a)) return 1;
  return 0;
}

}  // namespace quorrin
