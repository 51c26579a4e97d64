/*
 * Runs productWithin and sumWithin over one table of operands and limits. A result up to and
 * including the limit is stored and answered with true; one beyond the limit or beyond 64 bits
 * answers false and leaves the output alone.
 */
#include "base/checked_size.h"

#include <gtest/gtest.h>

namespace quorrin {
namespace {

TEST(CheckedSizeTest, AnswersWithinTheLimitAndNothingPastIt) {
  struct Case {
    const char* name;
    uint64_t a;
    uint64_t b;
    uint64_t limit;
    bool productFits;
    bool sumFits;
  };
  // In the last case the product wraps to UINT64_MAX - 1 and the sum to 1. Both are within the
  // limit, so a check made on the wrapped result would wrongly accept them.
  const Case kCases[] = {
      {"small", 3, 4, 100, true, true},
      {"exactly the limit", 10, 10, 100, true, true},
      {"one past the limit", 101, 1, 100, false, false},
      {"32-bit limit", 0x10000, 0x10000, UINT32_MAX, false, true},
      {"zero factor of a huge count", UINT64_MAX, 0, 0, true, false},
      {"wraps 64 bits", UINT64_MAX, 2, UINT64_MAX, false, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    uint64_t out = 7;
    EXPECT_EQ(productWithin(c.a, c.b, c.limit, &out), c.productFits);
    EXPECT_EQ(out, c.productFits ? c.a * c.b : 7);
    // Set again because a fitting product has overwritten it.
    out = 7;
    EXPECT_EQ(sumWithin(c.a, c.b, c.limit, &out), c.sumFits);
    EXPECT_EQ(out, c.sumFits ? c.a + c.b : 7);
  }
}

}  // namespace
}  // namespace quorrin
