#include "runtime/segmented_stack.h"

#include <gtest/gtest.h>

#include "raised_code.h"
#include "runtime/app_context.h"

namespace quorrin {
namespace {

using quorrin::testing::raisedCode;

// Blocks of three elements, so that short stacks span several blocks.
class SegmentedStackTest : public ::testing::Test {
 protected:
  void fill(uint32_t n) {
    for (uint32_t i = 0; i < n; ++i) stack.push(static_cast<int>(i));
  }

  AppContext context;
  TransientHeap heap{context, 4096, 1024};
  SegmentedStack<int> stack{heap, 3};
};

// A reader steps through every block in order, skips and resumes where a
// position was taken, and refuses to read or skip past the top, also on a
// stack that had no block when it started.
TEST_F(SegmentedStackTest, ReaderStepsAcrossBlocksAndStopsAtTheTop) {
  StackReader<int> early(stack);
  EXPECT_TRUE(early.atTop());
  EXPECT_EQ(raisedCode([&] { (void)early.next(); }), 2);
  fill(10);
  for (int i = 0; i < 10; ++i) ASSERT_EQ(early.next(), i);
  EXPECT_TRUE(early.atTop());
  EXPECT_EQ(raisedCode([&] { (void)early.next(); }), 2);

  StackReader<int> reader(stack);
  reader.skip(5);
  const StackPosition<int> at = reader.position();
  EXPECT_EQ(reader.next(), 5);
  EXPECT_EQ(raisedCode([&] { reader.skip(5); }), 2);
  reader.skip(4);
  EXPECT_TRUE(reader.atTop());
  reader.seek(at);
  EXPECT_EQ(reader.index(), 5u);
  EXPECT_EQ(reader.next(), 5);
}

// Elements below the newest are reached from the top, across blocks; a
// depth the stack does not hold raises.
TEST_F(SegmentedStackTest, NewestAtADepth) {
  EXPECT_EQ(raisedCode([&] { (void)stack.newest(); }), 2);
  fill(7);
  for (uint32_t depth = 0; depth < 7; ++depth) EXPECT_EQ(stack.newest(depth), static_cast<int>(6 - depth));
  EXPECT_EQ(raisedCode([&] { (void)stack.newest(7); }), 2);
}

}  // namespace
}  // namespace quorrin
