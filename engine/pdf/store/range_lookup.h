#pragma once

#include <cstdint>

namespace quorrin::pdf {

// An inclusive range of unsigned values.
struct ValueRange {
  uint32_t low;
  uint32_t high;
};

// 1 when `value` lies in one range of the sorted, disjoint table [first, end),
// else 0. The table holds at least one range.
[[nodiscard]] int containsInRanges(const ValueRange* first, const ValueRange* end, uint32_t value);

}  // namespace quorrin::pdf
