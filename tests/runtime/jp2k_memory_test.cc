/*
 * Exercises the memory functions handed to the JPEG 2000 decoder and the block list that tracks
 * what they allocate. The functions take no context and so work on the default one, while a list
 * can also be built on a context of its own. Each test ends by checking that no block is left
 * over.
 */
#include "runtime/jp2k_memory.h"

#include <gtest/gtest.h>

#include <cstring>

#include "raised_code.h"
#include "runtime/app_context.h"
#include "runtime/error_record.h"

namespace quorrin {
namespace {

using quorrin::testing::raisedCode;

TEST(Jp2kMemoryTest, ClientFunctionsAllocateOnTheDefaultContext) {
  const Jp2kMemoryFunctions& functions = jp2kMemoryFunctions();
  MemoryContext& memory = defaultAppContext().memory();
  uint32_t inUse = memory.inUse();

  uintptr_t handle = functions.newHandle(100);
  ASSERT_NE(handle, 0u);
  void* locked = functions.lockHandle(handle);
  functions.memset(locked, 0x5a, 100);
  EXPECT_EQ(functions.unlockHandle(handle), 0);
  void* block = functions.malloc(50);
  ASSERT_NE(block, nullptr);
  // Reads through the locked address after the unlock, which relies on unlocking leaving the block
  // where it is.
  functions.memcpy(block, locked, 50);
  EXPECT_EQ(static_cast<unsigned char*>(block)[49], 0x5a);
  // 100 and 50 bytes were requested; the strict comparison also expects some bookkeeping on top.
  EXPECT_GT(memory.inUse(), inUse + 150);

  functions.free(block);
  functions.free(nullptr);
  EXPECT_EQ(functions.freeHandle(handle), 0);
  EXPECT_EQ(functions.freeHandle(0), 0);
  EXPECT_EQ(memory.inUse(), inUse);
  EXPECT_TRUE(defaultAppContext().jp2kBlocks().empty());
}

TEST(Jp2kMemoryTest, OversizedRequestsRaiseCode6) {
  const Jp2kMemoryFunctions& functions = jp2kMemoryFunctions();
  // The unary plus turns both lambdas into plain function pointers, giving the list a single
  // element type. The size is 7 short of the largest 32-bit value, so adding a larger header
  // overflows.
  for (auto request : {+[](const Jp2kMemoryFunctions& f) { (void)f.newHandle(0xfffffff8u); },
                       +[](const Jp2kMemoryFunctions& f) { (void)f.malloc(0xfffffff8u); }}) {
    EXPECT_EQ(raisedCode([&] { request(functions); }), kSizeOverflow);
  }
  EXPECT_TRUE(defaultAppContext().jp2kBlocks().empty());
}

TEST(Jp2kMemoryTest, ListFreesWhatTheDecoderLeftAndRefusalsGiveNull) {
  AppContext context;
  MemoryContext& memory = context.memory();
  uint32_t inUse = memory.inUse();
  {
    // Neither allocation below is freed by hand; the list's destructor has to do it.
    BlockList blocks(memory);
    (void)blocks.allocBlock(10);
    uintptr_t handle = blocks.newHandle(20);
    std::memset(BlockList::lockHandle(handle), 1, 20);
    // Leaves 8 bytes of room, so requests for 100 are refused. A refusal is answered with null or
    // a zero handle, not with an error.
    memory.setLimits({0xffffffffu, memory.inUse() + 8, 0xffffffffu, 0});
    EXPECT_EQ(blocks.allocBlock(100), nullptr);
    EXPECT_EQ(blocks.newHandle(100), 0u);
    memory.setLimits(AppContext::kSteadyLimits);
  }
  EXPECT_EQ(memory.inUse(), inUse);
}

}  // namespace
}  // namespace quorrin
