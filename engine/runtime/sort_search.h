#pragma once

#include <cstddef>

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

// Bisection over `count` records sorted by `compare`: a record equal to `key`,
// or null.
[[nodiscard]] const void* binarySearch(const void* key, const void* base, size_t count,
                                       size_t size, KeyComparator compare);

}  // namespace quorrin
