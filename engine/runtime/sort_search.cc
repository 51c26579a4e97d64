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
    size_t bytes = std::min(kPiece, size - offset);
    std::memcpy(buffer, a + offset, bytes);
    std::memcpy(a + offset, b + offset, bytes);
    std::memcpy(b + offset, buffer, bytes);
  }
}

}  // namespace

void quicksortRecords(char* first, char* last, size_t size, void* user,
                      RecordComparator compare) {
  // Indices rather than pointers: a side may be empty at either end.
  auto at = [&](ptrdiff_t index) { return first + index * static_cast<ptrdiff_t>(size); };
  ptrdiff_t low = 0;
  ptrdiff_t high = (last - first) / static_cast<ptrdiff_t>(size);
  while (low < high) {
    char* pivot = at(high);
    ptrdiff_t left = low;
    ptrdiff_t right = high - 1;
    for (;;) {
      while (left < high && compare(at(left), pivot, user) < 0) ++left;
      while (right > low && compare(at(right), pivot, user) > 0) --right;
      if (left >= right) break;
      swapRecords(at(left), at(right), size);
      ++left;
      --right;
    }
    if (left != high) swapRecords(at(left), pivot, size);
    // The pivot rests at `left`: recurse into the smaller side, loop on the other.
    if (left - low < high - left) {
      if (low < left - 1) quicksortRecords(at(low), at(left - 1), size, user, compare);
      low = left + 1;
    } else {
      if (left + 1 < high) quicksortRecords(at(left + 1), at(high), size, user, compare);
      high = left - 1;
    }
  }
}

void sortWithComparator(void* base, size_t count, size_t size, void* user,
                        RecordComparator compare) {
  if (count < 2 || size == 0) return;
  char* first = static_cast<char*>(base);
  quicksortRecords(first, first + (count - 1) * size, size, user, compare);
}

const void* binarySearch(const void* key, const void* base, size_t count, size_t size,
                         KeyComparator compare) {
  const char* records = static_cast<const char*>(base);
  ptrdiff_t low = 0;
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
