#pragma once

#include <cstddef>
#include <utility>

namespace quorrin {

// Orders two records: negative, zero or positive. `user` is the caller's value.
using RecordComparator = int (*)(const void* a, const void* b, void* user);
// Orders a search key against a record: negative, zero or positive.
using KeyComparator = int (*)(const void* key, const void* record);

// Sorts `count` records of `size` bytes in place (unstable: a quicksort
// that heap sorts ranges past its depth limit, see quicksortIndices).
void sortWithComparator(void* base, size_t count, size_t size, void* user,
                        RecordComparator compare);

// Quicksort of the records from `first` to `last` inclusive: the last record
// is the pivot, the smaller side recurses and the larger side loops (see
// quicksortIndices).
void quicksortRecords(char* first, char* last, size_t size, void* user,
                      RecordComparator compare);

// Heap sort of the records low..high (inclusive) reached through their
// indices, as quicksortIndices takes them: the fallback of a quicksort whose
// partitions keep coming out one-sided.
template <typename Compare, typename Exchange>
void heapsortIndices(ptrdiff_t low, ptrdiff_t high, const Compare& compare, const Exchange& exchange) {
  const ptrdiff_t count = high - low + 1;
  // Moves record `root` (counted from low) down the heap of `size` records.
  auto siftDown = [&](ptrdiff_t root, ptrdiff_t size) {
    for (ptrdiff_t child = 2 * root + 1; child < size; child = 2 * root + 1) {
      if (child + 1 < size && compare(low + child, low + child + 1) < 0) ++child;
      if (compare(low + root, low + child) >= 0) return;
      exchange(low + root, low + child);
      root = child;
    }
  };
  for (ptrdiff_t root = count / 2 - 1; root >= 0; --root) siftDown(root, count);
  for (ptrdiff_t size = count - 1; size > 0; --size) {
    exchange(low, low + size);
    siftDown(0, size);
  }
}

// The quicksort of quicksortRecords over the records low..high (inclusive)
// of an array reached through their indices: compare(i, j) orders records i
// and j (negative, zero or positive), exchange(i, j) swaps them. The last
// record is the pivot, so records already in order (or in reverse order)
// partition one-sided: past `depth` partitions on the way to a range, the
// range is heap sorted instead, which keeps the sort O(n log n) on any input
// (and the order of an input that never gets that deep, ties included).
template <typename Compare, typename Exchange>
void quicksortIndices(ptrdiff_t low, ptrdiff_t high, int depth, const Compare& compare, const Exchange& exchange) {
  while (low < high) {
    if (depth-- == 0) {
      heapsortIndices(low, high, compare, exchange);
      return;
    }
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
      if (low < left - 1) quicksortIndices(low, left - 1, depth, compare, exchange);
      low = left + 1;
    } else {
      if (left + 1 < high) quicksortIndices(left + 1, high, depth, compare, exchange);
      high = left - 1;
    }
  }
}

// The partitions a quicksort of `count` records may take on the way to any
// range before it falls back to a heap sort: three times the depth of a
// balanced one, which random input stays well within. Input already in
// order takes a partition a record, so from about 3 log2 n + 9 records on
// it reaches the heap sort, and its ties may then come in another order
// than the quicksort alone gave.
[[nodiscard]] inline int quicksortDepth(size_t count) {
  int levels = 0;
  for (; count > 1; count >>= 1) ++levels;
  return 3 * levels + 8;
}

// Sorts `count` records of type T as sortWithComparator does (the same
// order, ties included), with compare(const T&, const T&) three-way: the
// comparisons and exchanges are inlined, for short arrays sorted often.
template <typename T, typename Compare>
void sortRecords(T* records, size_t count, const Compare& compare) {
  if (count < 2) return;
  quicksortIndices(
      0, static_cast<ptrdiff_t>(count) - 1, quicksortDepth(count),
      [records, &compare](ptrdiff_t i, ptrdiff_t j) { return compare(records[i], records[j]); },
      [records](ptrdiff_t i, ptrdiff_t j) { std::swap(records[i], records[j]); });
}

// Bisection over `count` records sorted by `compare`: a record equal to `key`,
// or null.
[[nodiscard]] const void* binarySearch(const void* key, const void* base, size_t count,
                                       size_t size, KeyComparator compare);

}  // namespace quorrin
