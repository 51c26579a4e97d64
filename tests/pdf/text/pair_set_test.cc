#include "pdf/text/pair_set.h"

#include <gtest/gtest.h>

namespace quorrin::pdf::text {
namespace {

// Bits worked out by hand from the hash's definition (bytes least
// significant first, signed, wrapping, magnitude modulo the bit count).
TEST(PairSetTest, HashBits) {
  struct Case {
    int k;
    GlyphLink pair;
    uint32_t bits;
    uint32_t want;
  };
  const Case cases[] = {
      {0, {0, 0}, 64, 15}, {1, {5, 2}, 1000, 954}, {2, {-1, 7}, 4096, 3628}, {0, {123456, -3}, 4000000, 2546074}};
  for (const Case& c : cases) {
    EXPECT_EQ(PairSet::bitIndex(c.k, c.pair, c.bits), c.want) << c.pair.glyph << "," << c.pair.rect;
  }
}

TEST(PairSetTest, PairsStayDistinct) {
  for (const bool filter : {false, true}) {
    PairSet set;
    if (filter) set.reserve(4);
    set.add({1, 0});
    set.add({2, 0});
    set.add({1, 0});
    set.add({1, 1});
    set.add({2, 0});
    EXPECT_EQ(set.filterActive(), filter);
    EXPECT_EQ(set.pairs(), (std::vector<GlyphLink>{{1, 0}, {2, 0}, {1, 1}})) << filter;
    // Rebuilding the filter over the pairs already there keeps them known.
    set.reserve(100);
    set.add({2, 0});
    EXPECT_EQ(set.pairs().size(), 3u);
  }
}

}  // namespace
}  // namespace quorrin::pdf::text
