/*
 * Sorts and searches arrays of records whose size is known only at run time. The sort maps record
 * indices to byte addresses and leaves the partitioning to quicksortIndices, while the search does
 * its own bisection and needs records already in the comparator's order.
 */
#include "runtime/sort_search.h"

#include <algorithm>
#include <cstring>

namespace quorrin {

namespace {

// Exchanges two whole records through a small buffer, piece by piece.
void swapRecords(char* a, char* b, size_t size) {
  constexpr size_t kPiece = 32;
  char buffer[kPiece];
  for (size_t offset = 0; offset < size; offset += kPiece) {
    // The last piece may be short: a 40-byte record swaps 32 bytes, then 8.
    size_t bytes = std::min(kPiece, size - offset);
    std::memcpy(buffer, a + offset, bytes);
    std::memcpy(a + offset, b + offset, bytes);
    std::memcpy(b + offset, buffer, bytes);
  }
}

}  // namespace

void quicksortRecords(char* first, char* last, size_t size, void* user,
                      RecordComparator compare) {
  auto at = [first, size](ptrdiff_t index) { return first + index * static_cast<ptrdiff_t>(size); };
  // Three 16-byte records give last - first = 32 and high = 2, hence the count of high + 1.
  const ptrdiff_t high = (last - first) / static_cast<ptrdiff_t>(size);
  quicksortIndices(
      0, high, quicksortDepth(static_cast<size_t>(high) + 1),
      [&](ptrdiff_t i, ptrdiff_t j) { return compare(at(i), at(j), user); },
      [&](ptrdiff_t i, ptrdiff_t j) { swapRecords(at(i), at(j), size); });
}

void sortWithComparator(void* base, size_t count, size_t size, void* user,
                        RecordComparator compare) {
  // A count of 0 would wrap count - 1, and a size of 0 would divide by zero in quicksortRecords.
  if (count < 2 || size == 0) return;
  char* first = static_cast<char*>(base);
  quicksortRecords(first, first + (count - 1) * size, size, user, compare);
}

const void* binarySearch(const void* key, const void* base, size_t count, size_t size,
                         KeyComparator compare) {
  const char* records = static_cast<const char*>(base);
  ptrdiff_t low = 0;
  // Signed, so that high can reach -1 and end the loop when the array is empty or the key orders
  // before every record.
  ptrdiff_t high = static_cast<ptrdiff_t>(count) - 1;
  while (low <= high) {
    ptrdiff_t middle = low + (high - low) / 2;
    const char* record = records + middle * static_cast<ptrdiff_t>(size);
    int order = compare(key, record);
    if (order == 0) return record;
    if (order > 0) {
      low = middle + 1;
    } else {
      high = middle - 1;
    }
  }
  return nullptr;
}

}  // namespace quorrin
