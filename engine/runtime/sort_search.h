#pragma once

#include <cstddef>
#include <utility>

namespace quorrin {

// Orders two records: negative, zero or positive. `user` is the caller's value.
using RecordComparator = int (*)(const void* a, const void* b, void* user);
// Orders a search key against a record: negative, zero or positive.
using KeyComparator = int (*)(const void* key, const void* record);

// Sorts `count` records of `size` bytes in place (unstable quicksort).
void sortWithComparator(void* base, size_t count, size_t size, void* user,
                        RecordComparator compare);

// Quicksort of the records from `first` to `last` inclusive: the last record
// is the pivot, the smaller side recurses and the larger side loops.
void quicksortRecords(char* first, char* last, size_t size, void* user,
                      RecordComparator compare);

// The quicksort of quicksortRecords over the records low..high (inclusive)
// of an array reached through their indices: compare(i, j) orders records i
// and j (negative, zero or positive), exchange(i, j) swaps them.
template <typename Compare, typename Exchange>
void quicksortIndices(ptrdiff_t low, ptrdiff_t high, const Compare& compare, const Exchange& exchange) {
  while (low < high) {
    const ptrdiff_t pivot = high;
    ptrdiff_t left = low;
    ptrdiff_t right = high - 1;
    for (;;) {
      while (left < high && compare(left, pivot) < 0) ++left;
      while (right > low && compare(right, pivot) > 0) --right;
      if (left >= right) break;
      exchange(left, right);
      ++left;
      --right;
    }
    if (left != high) exchange(left, pivot);
    // The pivot rests at `left`: recurse into the smaller side, loop on the other.
    if (left - low < high - left) {
      if (low < left - 1) quicksortIndices(low, left - 1, compare, exchange);
      low = left + 1;
    } else {
      if (left + 1 < high) quicksortIndices(left + 1, high, compare, exchange);
      high = left - 1;
    }
  }
}

// Sorts `count` records of type T as sortWithComparator does (the same
// order, ties included), with compare(const T&, const T&) three-way: the
// comparisons and exchanges are inlined, for short arrays sorted often.
template <typename T, typename Compare>
void sortRecords(T* records, size_t count, const Compare& compare) {
  if (count < 2) return;
  quicksortIndices(
      0, static_cast<ptrdiff_t>(count) - 1,
      [records, &compare](ptrdiff_t i, ptrdiff_t j) { return compare(records[i], records[j]); },
      [records](ptrdiff_t i, ptrdiff_t j) { std::swap(records[i], records[j]); });
}

// Bisection over `count` records sorted by `compare`: a record equal to `key`,
// or null.
[[nodiscard]] const void* binarySearch(const void* key, const void* base, size_t count,
                                       size_t size, KeyComparator compare);

}  // namespace quorrin
