/*
 * Feeds single bits to the tag tree decoder and checks the tree's depth, the values it settles on
 * and its release. The Tree fixture pairs creation with freeing, so a test block needs no cleanup
 * of its own.
 */
#include "codecs/jpeg2000/jp2k_tag_tree.h"

#include <gtest/gtest.h>

#include "test_support.h"

namespace quorrin::jp2k {
namespace {

struct Tree {
  JP2KTagTree tree;
  Tree(int w, int h) { EXPECT_EQ(JP2KTagTreeCreate(&tree, w, h, nullptr), 0); }
  ~Tree() { JP2KFreeBlockTable(&tree, nullptr); }
};

// Sizes halve rounding up until one node is left: 5 becomes 3, 2, 1, hence top level 3.
TEST(TagTreeTest, ShapesFollowHalving) {
  const struct {
    int w, h, top;
  } cases[] = {{1, 1, 0}, {3, 1, 2}, {1, 5, 3}, {2, 2, 1}, {64, 64, 6}};
  for (const auto& c : cases) {
    Tree t(c.w, c.h);
    EXPECT_EQ(t.tree.topLevel, c.top) << c.w << "x" << c.h;
  }
}

TEST(TagTreeTest, DecodingSteps) {
  {
    Tree t(1, 1);
    // Each 0 bit raises the lower bound by one and a 1 bit settles it, so 0, 0, 1 gives 2.
    EXPECT_EQ(JP2KTagTreeDecodeBit(&t.tree, 0, 0, 0), 0);
    EXPECT_EQ(JP2KTagTreeDecodeBit(&t.tree, 0, 0, 0), 0);
    EXPECT_EQ(JP2KTagTreeDecodeBit(&t.tree, 1, 0, 0), 1);
    EXPECT_EQ(JP2KTagTreeValue(0, 0, &t.tree), 2);
  }
  {
    Tree t(2, 2);
    EXPECT_EQ(JP2KTagTreeDecodeBit(&t.tree, 1, 1, 0), 0);  // root known at 0
    EXPECT_EQ(JP2KTagTreeDecodeBit(&t.tree, 0, 1, 0), 0);
    EXPECT_EQ(JP2KTagTreeDecodeBit(&t.tree, 1, 1, 0), 1);
    EXPECT_EQ(JP2KTagTreeValue(1, 0, &t.tree), 1);
    // The root is already settled, so this bit goes straight to the leaf.
    EXPECT_EQ(JP2KTagTreeDecodeBit(&t.tree, 1, 0, 0), 1);
    EXPECT_EQ(JP2KTagTreeValue(0, 0, &t.tree), 0);
  }
  {
    Tree t(3, 3);
    JP2KTagTreeDecodeBit(&t.tree, 0, 2, 2);  // the root's 0 raises every leaf
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 3; ++x) EXPECT_EQ(JP2KTagTreeValue(x, y, &t.tree), 1);
  }
}

TEST(TagTreeTest, FreeingTwiceOrNullIsHarmless) {
  JP2KFreeBlockTable(nullptr, nullptr);
  JP2KTagTree t;
  JP2KFreeBlockTable(&t, nullptr);
  ASSERT_EQ(JP2KTagTreeCreate(&t, 4, 2, nullptr), 0);
  JP2KFreeBlockTable(&t, nullptr);
  JP2KFreeBlockTable(&t, nullptr);
  EXPECT_EQ(t.levels, nullptr);
}

}  // namespace
}  // namespace quorrin::jp2k
