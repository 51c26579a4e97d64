#include "pdf/content/content_tree.h"

#include <gtest/gtest.h>

namespace quorrin::pdf::text {
namespace {

ContentLocation op(uint32_t operation, uint8_t after = 0) { return ContentLocation{0, operation, 0, 0, 0, after, 0}; }

ContentTree leaf(uint32_t first, uint32_t last, uint32_t sequence) {
  ContentTree node;
  node.start = op(first);
  node.end = op(last, 1);
  node.sequence = sequence;
  return node;
}

// A page whose second column (operations 10-19) reads before its first
// (operations 0-9); operations 20 and up lie in no leaf.
class ContentTreeTest : public ::testing::Test {
 protected:
  ContentTreeTest() {
    ContentTree column;
    column.children = {leaf(0, 4, 3), leaf(5, 9, 4)};
    root.children = {column, leaf(10, 19, 1)};
    page.trees[1] = &root;
    page.useSecond = true;
  }
  ContentTree root;
  TextStructure page;
};

TEST_F(ContentTreeTest, LeavesOrderLocationsByReadingOrder) {
  const struct {
    uint32_t a;
    uint32_t b;
    bool after;
  } cases[] = {
      {12, 3, false},  // an earlier leaf in reading order, though written later
      {3, 12, true},
      {6, 2, true},    // sequence 4 after 3
      {2, 1, true},    // the same leaf: location order
      {1, 2, false},
      {25, 12, true},  // outside every leaf: location order
      {12, 25, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.a) + " " + std::to_string(c.b));
    EXPECT_EQ(isAfter(page, op(c.a), op(c.b)), c.after);
  }
  ASSERT_NE(root.findLeaf(op(7)), nullptr);
  EXPECT_EQ(root.findLeaf(op(7))->sequence, 4u);
  EXPECT_EQ(root.findLeaf(op(9, 1))->sequence, 4u);
  EXPECT_EQ(root.findLeaf(op(20)), nullptr);
  // The first tree is absent: plain location order.
  page.useSecond = false;
  EXPECT_FALSE(isAfter(page, op(3), op(12)));
}

TEST_F(ContentTreeTest, RangesHoldWhatLiesBetweenTheirEndsInReadingOrder) {
  // From the second column's middle to the first column's middle.
  const ContentLocation start = op(15);
  const ContentLocation end = op(2);
  const struct {
    uint32_t operation;
    bool inside;
  } cases[] = {{15, true}, {19, true}, {0, true}, {2, true}, {3, false}, {14, false}, {7, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.operation);
    EXPECT_EQ(rangeContains(page, start, end, op(c.operation)), c.inside);
  }
}

}  // namespace
}  // namespace quorrin::pdf::text
