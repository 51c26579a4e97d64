/*
 * Narrows the table by halves until one range is left, testing the middle range before the exit
 * check, so a one-range table is tested too.
 */
#include "pdf/store/range_lookup.h"

namespace quorrin::pdf {

int containsInRanges(const ValueRange* first, const ValueRange* end, uint32_t value) {
  const ValueRange* low = first;
  const ValueRange* high = end;
  for (;;) {
    const ValueRange* middle = low + (high - low) / 2;
    if (middle->low <= value && value <= middle->high) return 1;
    if (low + 1 >= high) return 0;
    if (middle->low < value) {
      low = middle;
    } else {
      high = middle;
    }
  }
}

}  // namespace quorrin::pdf
