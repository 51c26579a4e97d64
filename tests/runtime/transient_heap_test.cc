/*
 * Checks where the heap places blocks, which chunks it keeps when a mark ends, and what it raises
 * when a request cannot be served. A mark remembers the position at its construction, and its end,
 * by scope exit or by an error, gives back what was taken since. The tests watch this from two
 * sides: the heap's own byte total and the bytes in use in the memory context below it.
 */
#include "runtime/transient_heap.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "raised_code.h"
#include "runtime/app_context.h"
#include "runtime/try_frame.h"

namespace quorrin {
namespace {

using quorrin::testing::raisedCode;

constexpr uint32_t kChunk = 4096;
constexpr uint32_t kSmall = 1024;
constexpr uint32_t kChunkBytes = kChunk + TransientHeap::kChunkOverhead;

class TransientHeapTest : public ::testing::Test {
 protected:
  // Byte distance between two blocks of the same chunk.
  static ptrdiff_t distance(void* a, void* b) {
    return static_cast<char*>(b) - static_cast<char*>(a);
  }

  void take(size_t n) { (void)heap.alloc(n); }

  AppContext context;
  // Declared after the context so that it is destroyed first, while the context can still take its
  // chunks back.
  TransientHeap heap{context, kChunk, kSmall};
};

TEST_F(TransientHeapTest, RequestsRoundUpToEightBytes) {
  void* first = heap.alloc(1);
  void* second = heap.alloc(8);
  void* third = heap.alloc(0);
  void* fourth = heap.alloc(9);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(first) % 8, 0u);
  EXPECT_EQ(distance(first, second), 8);
  EXPECT_EQ(distance(second, third), 8);
  EXPECT_EQ(third, fourth);  // a 0-byte request does not advance
  EXPECT_EQ(distance(fourth, heap.alloc(1)), 16);
  // The five requests took 8 + 8 + 0 + 16 + 8 = 40 bytes, all from one chunk.
  EXPECT_EQ(heap.totalBytes(), kChunkBytes);
}

TEST_F(TransientHeapTest, LargeRequestsGetDedicatedChunks) {
  take(1017);  // rounds to 1024, the small limit: a chunk of its own
  EXPECT_EQ(heap.totalBytes(), 1024 + TransientHeap::kChunkOverhead);
  void* small = heap.alloc(1016);  // below the limit: a standard chunk
  EXPECT_EQ(heap.totalBytes(), 1024 + TransientHeap::kChunkOverhead + kChunkBytes);
  take(3500);  // more than is left and not small: a dedicated chunk again
  // The dedicated chunk did not replace the standard one: the next small block still follows
  // directly after the 1016 bytes.
  EXPECT_EQ(distance(small, heap.alloc(8)), 1016);
}

TEST_F(TransientHeapTest, OversizedRequestRaisesCode6) {
  // Rounding this size up to a multiple of eight gives 0x100000000, which 32 bits would hold as 0.
  // It has to raise rather than return a tiny block.
  EXPECT_EQ(raisedCode([&] { (void)heap.alloc(0xfffffff9u); }), kSizeOverflow);
}

TEST_F(TransientHeapTest, RestoreKeepsTwoSpareChunksAndFreesTheRest) {
  uint32_t inUse = context.memory().inUse();
  {
    TransientHeapMark mark(heap);
    // Four 1000-byte blocks fill a standard chunk: five chunks in all.
    for (int i = 0; i < 20; ++i) std::memset(heap.alloc(1000), 0, 1000);
    take(5000);
    EXPECT_EQ(heap.totalBytes(), 5 * kChunkBytes + 5000 + TransientHeap::kChunkOverhead);
  }
  // Three of the five standard chunks and the dedicated one went back to the context.
  EXPECT_EQ(heap.spareChunkCount(), 2);
  EXPECT_EQ(heap.totalBytes(), 2 * kChunkBytes);
  EXPECT_EQ(context.memory().inUse(), inUse + 2 * kChunkBytes);
  // The spare chunks serve the next round without new memory.
  {
    TransientHeapMark mark(heap);
    // Eight blocks at four to a chunk fill exactly the two spare chunks.
    for (int i = 0; i < 8; ++i) take(1000);
    EXPECT_EQ(context.memory().inUse(), inUse + 2 * kChunkBytes);
  }
}

TEST_F(TransientHeapTest, RestoreGoesBackToTheMarkedPosition) {
  void* before = heap.alloc(16);
  {
    TransientHeapMark mark(heap);
    take(100);
  }
  EXPECT_EQ(distance(before, heap.alloc(8)), 16);
}

TEST_F(TransientHeapTest, ErrorPassingANestedMarkGivesTheMemoryBack) {
  uint32_t inUse = context.memory().inUse();
  withTryFrame(
      context,
      [&] {
        TransientHeapMark outer(heap);
        take(500);
        TransientHeapMark inner(heap);
        // Each block rounds up to 904 bytes and at most four fit in a chunk, so the twelve need at
        // least three chunks, more than the heap keeps.
        for (int i = 0; i < 12; ++i) take(900);
        take(3000);
        raiseMalformedData();
      },
      [](const ErrorRecord&) {});
  // Only spare standard chunks are left.
  EXPECT_EQ(heap.spareChunkCount(), 2);
  EXPECT_EQ(heap.totalBytes(), 2 * kChunkBytes);
  EXPECT_EQ(context.memory().inUse(), inUse + heap.totalBytes());
  EXPECT_TRUE(context.threadContext().chain().empty());
}

// An object placed in the heap whose destructor must run when the mark goes.
class PlacedObject final : public Unwindable {
 public:
  explicit PlacedObject(std::vector<int>& log, int id) : m_log(log), m_id(id) {}
  // Leaves its list but does not delete itself, because its memory belongs to the heap.
  void unwind() override {
    m_log.push_back(m_id);
    unlink();
  }

 private:
  std::vector<int>& m_log;
  int m_id;
};

TEST_F(TransientHeapTest, RestoreRunsPendingCallbacksNewestFirst) {
  std::vector<int> log;
  {
    TransientHeapMark mark(heap);
    for (int id = 1; id <= 3; ++id) {
      auto* object = new (heap.alloc(sizeof(PlacedObject))) PlacedObject(log, id);
      // Goes on the mark's own list, not on the thread's chain, so the end of this mark runs it.
      mark.pendingCallbacks().push(*object);
    }
  }
  EXPECT_EQ(log, (std::vector<int>{3, 2, 1}));
}

TEST_F(TransientHeapTest, BaseMarkIsNotOnTheChain) {
  EXPECT_TRUE(context.threadContext().chain().empty());
  TransientHeap local(context, 256, 64);
  EXPECT_TRUE(context.threadContext().chain().empty());
  TransientHeapMark nested(local);
  EXPECT_EQ(context.threadContext().chain().newest(), &nested);
}

TEST_F(TransientHeapTest, DestroyingTheHeapFreesEveryChunk) {
  uint32_t inUse = context.memory().inUse();
  {
    TransientHeap local(context, 256, 64);
    // These requests are above the small limit of 64, so the destructor has dedicated chunks to
    // free.
    for (int i = 0; i < 10; ++i) (void)local.alloc(200);
    (void)local.alloc(1000);
  }
  EXPECT_EQ(context.memory().inUse(), inUse);
}

TEST_F(TransientHeapTest, ExhaustedMemoryRaisesCode0) {
  // The 100 bytes left would hold the block itself, but the first request needs a whole chunk. The
  // track limit is at its maximum because a block above it would not count against the hard limit.
  context.memory().setLimits({0xffffffffu, context.memory().inUse() + 100, 0xffffffffu, 0});
  EXPECT_EQ(raisedCode([&] { (void)heap.alloc(8); }), kOutOfMemory);
}

}  // namespace
}  // namespace quorrin
