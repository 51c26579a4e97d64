#pragma once

#include <cstdint>

namespace quorrin {

// Key of the per-page caches.
struct KeyTuple {
  int32_t index;
  const void* object;
  uint32_t first;
  uint32_t second;
  uint8_t kind;
  bool flagged;

  // Lexicographic over the fields in order: the index signed, the object
  // address and the words unsigned, the kind unsigned, an unflagged key before
  // a flagged one.
  [[nodiscard]] static bool less(const KeyTuple& a, const KeyTuple& b);
  // -1 when `a` orders first, 1 when `b` does, else 0.
  [[nodiscard]] static int compare(const KeyTuple& a, const KeyTuple& b);
};

}  // namespace quorrin
