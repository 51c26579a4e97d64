#pragma once

// Pieces shared by the Vector, Dict and Set: the order of Value words, the
// sort and bisection over it, and untyped arrays from the runtime.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <utility>

#include "foundation/runtime.h"
#include "foundation/value.h"

namespace uft {
namespace container {

// The order of keys and members: the unsigned order of their words. A total
// order on every target, whatever the distance between two words.
inline bool wordBefore(uintptr_t a, uintptr_t b) { return a < b; }

// A count computed in 64 bits, refused (std::bad_alloc) when it does not fit
// the 32-bit count fields.
inline uint32_t checkedCount(uint64_t n) {
  if (n > UINT32_MAX) throwSizeOverflow();
  return static_cast<uint32_t>(n);
}

// Untyped storage for n elements, from the runtime; give it back with the
// same n.
template <typename T>
T* allocArray(size_t n) {
  return static_cast<T*>(Memory::alloc(checkedSizeMul(n, sizeof(T))));
}
template <typename T>
void freeArray(T* array, size_t n) {
  if (array != nullptr) Memory::free(n * sizeof(T), array);
}

// Moves n elements as plain words: references move with them, no count
// changes. The ranges may overlap.
template <typename T>
void moveWords(T* to, const T* from, size_t n) {
  if (n == 0) return;  // either array may be absent then
  std::memmove(static_cast<void*>(to), static_cast<const void*>(from), n * sizeof(T));
}

// True when `p` points into [begin, begin + n).
template <typename T>
bool pointsInto(const T* p, const T* begin, size_t n) {
  return std::less_equal<const T*>()(begin, p) && std::less<const T*>()(p, begin + n);
}

// An untyped array owned for the length of a scope.
template <typename T>
class ScopedArray {
 public:
  explicit ScopedArray(size_t n) : m_items(allocArray<T>(n)), m_count(n) {}
  ~ScopedArray() { freeArray(m_items, m_count); }
  ScopedArray(const ScopedArray&) = delete;
  ScopedArray& operator=(const ScopedArray&) = delete;
  T* get() const { return m_items; }

 private:
  T* m_items;
  size_t m_count;
};

// The word of a shared empty container, remembered when it is made, so that
// testing a value against it never makes it.
class SharedEmptyWord {
 public:
  Value remember(Value empty) {
    m_word = empty.word();
    return empty;
  }
  bool is(const Value& value) const { return value.word() == m_word; }
  bool isPayload(const void* payload) const {
    return m_word != 0 && Value::blockOfWord(m_word)->payload() == payload;
  }

 private:
  uintptr_t m_word = 0;  // a float word: never a container
};

// Sorts n items by wordBefore(keyOf(item)): quicksort with the middle item
// as pivot, the pivot's position moving with it when it is swapped. The
// smaller side is sorted by recursion and the larger one by the loop, so the
// depth stays below log2(n).
template <typename T, typename KeyOf>
void sortByWord(T* items, size_t n, KeyOf keyOf) {
  while (n > 2) {
    size_t pivot = (n - 1) / 2;
    const uintptr_t pivotKey = keyOf(items[pivot]);
    size_t left = 0;
    size_t right = n - 1;
    for (;;) {
      while (left < pivot && !wordBefore(pivotKey, keyOf(items[left]))) ++left;
      while (right > pivot && !wordBefore(keyOf(items[right]), pivotKey)) --right;
      if (left >= right) break;
      std::swap(items[left], items[right]);
      if (left == pivot) {
        pivot = right;
      } else if (right == pivot) {
        pivot = left;
      }
    }
    size_t below = pivot;
    size_t above = n - pivot - 1;
    if (below < above) {
      sortByWord(items, below, keyOf);
      items += pivot + 1;
      n = above;
    } else {
      sortByWord(items + pivot + 1, above, keyOf);
      n = below;
    }
  }
  if (n == 2 && wordBefore(keyOf(items[1]), keyOf(items[0]))) std::swap(items[0], items[1]);
}

// Bisection over items sorted by wordBefore(keyOf(item)).
struct SearchResult {
  bool found;
  size_t position;  // the match, or where the word would be inserted
};

template <typename T, typename KeyOf>
SearchResult bisect(const T* items, size_t count, uintptr_t word, KeyOf keyOf) {
  size_t lo = 0;
  size_t hi = count;
  while (lo < hi) {
    size_t mid = lo + (hi - lo) / 2;
    uintptr_t key = keyOf(items[mid]);
    if (wordBefore(key, word)) {
      lo = mid + 1;
    } else if (key == word) {
      return {true, mid};
    } else {
      hi = mid;
    }
  }
  return {false, lo};
}

}  // namespace container
}  // namespace uft
