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

namespace quorrin::imaging {

bool isIdentityMatrix(const float (&matrix)[6]) {
  return matrix[0] == 1.0f && matrix[1] == 0.0f && matrix[2] == 0.0f && matrix[3] == 1.0f &&
         matrix[4] == 0.0f && matrix[5] == 0.0f;
}

}  // namespace quorrin::imaging
