#include "runtime/memory_context.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <vector>

#include "fake_cache.h"
#include "runtime/app_context.h"
#include "runtime/error_record.h"

namespace quorrin {
namespace {

using testing::FakeCache;

// A system allocator that refuses the next `gRefusals` requests of at least
// `gRefuseFrom` bytes and counts those requests.
int gRefusals = 0;
int gRequests = 0;
size_t gRefuseFrom = 0;
void* refusingAllocate(size_t bytes) {
  if (bytes < gRefuseFrom) return std::malloc(bytes);
  ++gRequests;
  if (gRefusals > 0) {
    --gRefusals;
    return nullptr;
  }
  return std::malloc(bytes);
}

class MemoryContextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gRefusals = 0;
    gRequests = 0;
    gRefuseFrom = 0;
  }
  void TearDown() override { memory().setSystemAllocator(&std::malloc, &std::free); }

  MemoryContext& memory() { return context.memory(); }
  void setLimits(uint32_t soft, uint32_t hard, uint32_t track, uint32_t slack) {
    memory().setLimits({soft, hard, track, slack});
  }

  AppContext context;
  FakeCache fake{context};
};

TEST_F(MemoryContextTest, CountsTrackedBlocksAndKeepsThePeak) {
  uint32_t base = memory().inUse();
  void* a = memory().alloc(1000);
  void* b = memory().alloc(24);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(a) % alignof(std::max_align_t), 0u);
  EXPECT_EQ(MemoryContext::blockSize(a), 1000u);
  EXPECT_EQ(memory().inUse(), base + 1024);
  memory().free(a);
  memory().free(b);
  memory().free(nullptr);
  EXPECT_EQ(memory().inUse(), base);
  EXPECT_GE(memory().peak(), base + 1024);
}

TEST_F(MemoryContextTest, HardLimitRefusesEvenWhenTheSystemCouldServe) {
  constexpr uint32_t kHard = 15728640;
  setLimits(0xffffffffu, kHard, 0xffffffffu, 0);
  void* filler = memory().alloc(kHard - 10 - memory().inUse());
  ASSERT_NE(filler, nullptr);
  EXPECT_EQ(memory().alloc(11), nullptr);
  void* last = memory().alloc(10);
  EXPECT_NE(last, nullptr);
  memory().free(last);
  memory().free(filler);
}

TEST_F(MemoryContextTest, BlockAboveTrackLimitIsNotCountedNorLimited) {
  setLimits(0xffffffffu, memory().inUse() + 100, 1000, 0);
  uint32_t inUse = memory().inUse();
  uint32_t peak = memory().peak();
  void* big = memory().alloc(5000);
  ASSERT_NE(big, nullptr);
  EXPECT_EQ(memory().inUse(), inUse);
  EXPECT_EQ(memory().peak(), peak);
  memory().free(big);
  EXPECT_EQ(memory().inUse(), inUse);
}

TEST_F(MemoryContextTest, SoftLimitPurgesCachesByScoreFirst) {
  // Entry 1 was used longest ago but its load was costly; entry 3 is the
  // newest but cheap: the score-ranked purge drops 3.
  fake.add(1, 1000, /*cost=*/5000000);
  fake.add(2, 1000, /*cost=*/5000000);
  fake.add(3, 1000, /*cost=*/10);
  uint32_t entryCharge = 8 * 3;
  setLimits(memory().inUse() + entryCharge + 100, 0xffffffffu, 0xffffffffu, 0);
  void* block = memory().alloc(500);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(fake.released, (std::vector<int>{3}));
  EXPECT_EQ(fake.scoreCalls, 3);
  EXPECT_FALSE(memory().purging());
  memory().free(block);
}

TEST_F(MemoryContextTest, LiveEntriesOverTheSoftLimitAreNotReRankedOnEveryAllocation) {
  // Every entry is in use (held outside the cache): no purge can drop one.
  for (int id = 0; id < 10; ++id) ++fake.add(id, 1000).refCount;
  setLimits(memory().inUse(), 0xffffffffu, 0xffffffffu, 10000);
  std::vector<void*> blocks;
  for (int i = 0; i < 9; ++i) blocks.push_back(memory().alloc(1000));
  // One purge ranked the ten entries; the next waits for 10000 more bytes.
  EXPECT_EQ(fake.scoreCalls, 10);
  blocks.push_back(memory().alloc(1000));
  blocks.push_back(memory().alloc(1000));
  EXPECT_EQ(fake.scoreCalls, 20);
  EXPECT_TRUE(fake.released.empty());
  for (void* block : blocks) memory().free(block);
}

// Cached objects that each hold a block of the context: a purge that drops
// one gives its bytes back.
struct BlockObject : testing::FakeObject {
  void* block;
};

void releaseBlock(AppContext& context, void* key, CacheEntry* node) {
  testing::releaseFake(context, key, node);
  context.memory().free(static_cast<BlockObject*>(static_cast<testing::FakeObject*>(key))->block);
}

TEST_F(MemoryContextTest, RequestPastTheHardLimitPurgesWhileSoftPurgesWait) {
  std::deque<BlockObject> objects;
  std::vector<int> released;
  int scoreCalls = 0;
  CacheCallbacks callbacks = testing::kFakeCallbacks;
  callbacks.release = releaseBlock;
  Cache cache(context, callbacks);
  for (int id = 0; id < 4; ++id) {
    BlockObject& object = objects.emplace_back(BlockObject{{id, 1, &released, &scoreCalls}, memory().alloc(1000)});
    auto* node = new (memory().alloc(sizeof(testing::FakeNode))) testing::FakeNode;
    node->id = id;
    cache.insert(&id, *node, static_cast<testing::FakeObject*>(&object), 1000, 1000);
  }
  const uint32_t full = memory().inUse();
  setLimits(full - 3000, full, 0xffffffffu, 1000);
  // The soft-limit purge drops one entry (the slack) and leaves the context
  // over the soft limit, so the next soft-limit purge waits for 1000 more
  // bytes in use.
  void* small = memory().alloc(100);
  ASSERT_NE(small, nullptr);
  EXPECT_EQ(released.size(), 1u);
  const int ranked = scoreCalls;
  // 600 bytes past the hard limit: dropping another entry makes room. The
  // soft-limit purge waits, so this purge re-ranks no entry either.
  void* large = memory().alloc(1500);
  EXPECT_NE(large, nullptr);
  EXPECT_EQ(released.size(), 2u);
  EXPECT_EQ(scoreCalls, ranked);
  EXPECT_LE(memory().inUse(), full);
  memory().free(large);
  memory().free(small);
}

TEST_F(MemoryContextTest, PurgeAmountsDoubleOnEachRefusalAndOnlyTheFirstReranks) {
  for (int id = 0; id < 1000; ++id) fake.add(id, 1000);
  setLimits(0xffffffffu, 0xffffffffu, 0xffffffffu, 0);
  memory().setSystemAllocator(&refusingAllocate, &std::free);
  // Only the big block is refused, twice; the purge's own allocations pass.
  gRefuseFrom = 100000;
  gRefusals = 2;
  void* block = memory().alloc(100000);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(gRequests, 3);
  // Purges for 200000 and then 400000 bytes.
  EXPECT_EQ(context.caches().cachedBytes(), 1000000u - 200000 - 400000);
  EXPECT_EQ(fake.scoreCalls, 1000);
  memory().free(block);
}

TEST_F(MemoryContextTest, GivesUpAfterEightRetries) {
  memory().setSystemAllocator(&refusingAllocate, &std::free);
  gRefusals = 1000;
  EXPECT_EQ(memory().alloc(64), nullptr);
  EXPECT_EQ(gRequests, 9);
}

TEST_F(MemoryContextTest, RefusedZeroByteBlockIsNotRetried) {
  memory().setSystemAllocator(&refusingAllocate, &std::free);
  gRefusals = 1000;
  EXPECT_EQ(memory().alloc(0), nullptr);
  EXPECT_EQ(gRequests, 1);
}

TEST_F(MemoryContextTest, SizesBeyond32BitsAreRefused) {
  if (sizeof(size_t) < 8) GTEST_SKIP() << "size_t has 32 bits";
  EXPECT_EQ(memory().alloc(size_t{0xffffffffu} + 1), nullptr);
}

// A release callback that allocates past the soft limit while a purge runs.
struct NestedAllocation {
  AppContext* context;
  uint32_t cachedBefore = 0;
  uint32_t cachedAfter = 0;
};
NestedAllocation* gNested = nullptr;

void releaseAndAllocate(AppContext& context, void*, CacheEntry*) {
  gNested->cachedBefore = context.caches().cachedBytes();
  context.memory().free(context.memory().alloc(4096));
  gNested->cachedAfter = context.caches().cachedBytes();
}

TEST_F(MemoryContextTest, AllocationDuringAPurgeDoesNotPurgeAgain) {
  NestedAllocation nested{&context};
  gNested = &nested;
  std::vector<testing::FakeObject> objects;
  objects.reserve(3);
  std::vector<int> released;
  int scoreCalls = 0;
  CacheCallbacks callbacks = testing::kFakeCallbacks;
  callbacks.release = releaseAndAllocate;
  Cache cache(context, callbacks);
  for (int id = 0; id < 3; ++id) {
    objects.push_back({id, 1, &released, &scoreCalls});
    auto* node = new (memory().alloc(sizeof(testing::FakeNode))) testing::FakeNode;
    node->id = id;
    cache.insert(&id, *node, &objects.back(), 1000, 100);
  }
  setLimits(memory().inUse() + 8 * 3 + 10, 0xffffffffu, 0xffffffffu, 0);
  void* block = memory().alloc(50);
  // One entry went; the allocation inside its release purged nothing more.
  EXPECT_EQ(context.caches().cachedEntries(), 2u);
  EXPECT_EQ(nested.cachedBefore, 200u);
  EXPECT_EQ(nested.cachedAfter, 200u);
  memory().free(block);
}

}  // namespace
}  // namespace quorrin
