/*
 * Checks the order of KeyTuple by changing one field at a time from a shared base tuple, so that
 * each unequal result depends on that field alone.
 */
#include "runtime/key_tuple.h"

#include <gtest/gtest.h>

namespace quorrin {
namespace {

TEST(KeyTupleTest, OrdersFieldByFieldWithUnflaggedFirst) {
  int object;
  const KeyTuple base{5, &object, 1, 2, 3, false};
  KeyTuple flagged = base;
  flagged.flagged = true;
  KeyTuple negative = base;
  negative.index = -1;
  KeyTuple bigWord = base;
  // A signed comparison would read this word as negative and put it below the base.
  bigWord.first = 0x80000000u;
  EXPECT_TRUE(KeyTuple::less(base, flagged));
  EXPECT_FALSE(KeyTuple::less(flagged, base));
  EXPECT_EQ(KeyTuple::compare(base, flagged), -1);
  EXPECT_EQ(KeyTuple::compare(flagged, base), 1);
  EXPECT_EQ(KeyTuple::compare(base, base), 0);
  EXPECT_EQ(KeyTuple::compare(negative, base), -1);  // signed index
  EXPECT_EQ(KeyTuple::compare(bigWord, base), 1);     // unsigned words
}

}  // namespace
}  // namespace quorrin
