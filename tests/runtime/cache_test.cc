/*
 * Exercises the cache accounting through a fake cache that records which entries it releases and
 * how often it is asked for a score. Entries from all caches of a context share one set of totals
 * and one order of use, which purging follows unless it is asked to reorder by score. The last
 * tests take the score formula, the search tree and the score comparison on their own.
 */
#include "runtime/cache.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>

#include "fake_cache.h"
#include "runtime/app_context.h"

namespace quorrin {
namespace {

using testing::FakeCache;

class CacheTest : public ::testing::Test {
 protected:
  CacheAccounting& accounting() { return context.caches(); }

  AppContext context;
  // Optional so that a test can destroy the cache early; declared after the context, so it is also
  // gone before the context.
  std::optional<FakeCache> fake{context};
};

TEST_F(CacheTest, InsertChargesTheContextAndLookupFindsByKey) {
  fake->add(1, 100);
  fake->add(2, 50);
  EXPECT_EQ(accounting().cachedBytes(), 150u);
  EXPECT_EQ(accounting().cachedEntries(), 2u);
  EXPECT_EQ(accounting().peakCachedBytes(), 150u);
  ASSERT_NE(fake->lookup(2), nullptr);
  EXPECT_EQ(static_cast<testing::FakeObject*>(fake->lookup(2)->key)->id, 2);
  EXPECT_EQ(fake->lookup(3), nullptr);
}

TEST_F(CacheTest, PurgeDropsLeastRecentlyUsedFirstAndALookupRenewsAnEntry) {
  for (int id = 1; id <= 4; ++id) fake->add(id, 10);
  CacheEntry* renewed = fake->lookup(1);  // 1 becomes the most recently used
  ASSERT_NE(renewed, nullptr);
  EXPECT_EQ(renewed->stamp, accounting().clock());
  // Four entries make 40 bytes. The lookup left the order 2, 3, 4, 1, so reaching 20 costs entries
  // 2 and 3.
  EXPECT_EQ(accounting().purge(20, false), 20u);
  EXPECT_EQ(fake->released, (std::vector<int>{2, 3}));
  EXPECT_EQ(accounting().cachedEntries(), 2u);
  EXPECT_NE(fake->lookup(1), nullptr);
  EXPECT_EQ(fake->lookup(2), nullptr);
}

TEST_F(CacheTest, EntryHeldElsewhereIsSkippedAndStaysInPlace) {
  fake->add(1, 10).refCount = 2;
  fake->add(2, 10);
  fake->add(3, 10);
  // Purging frees 20 of 30 bytes and answers 10: the result is what stays cached, not what was
  // freed.
  EXPECT_EQ(accounting().purge(10, false), 10u);
  EXPECT_EQ(fake->released, (std::vector<int>{2, 3}));
  // The lookup renews entry 1, but as the only entry left it is still the least recently used.
  EXPECT_EQ(accounting().leastRecentlyUsed(), fake->lookup(1));
}

TEST_F(CacheTest, TargetZeroFreesEveryPurgeableEntry) {
  fake->add(1, 10);
  fake->add(2, 10).refCount = 3;
  fake->add(3, 10);
  EXPECT_EQ(accounting().purge(0, false), 10u);
  EXPECT_EQ(fake->released, (std::vector<int>{1, 3}));
}

TEST_F(CacheTest, ReorderDropsLowestScoreFirst) {
  // Equal sizes and ages apart from use order: the cheapest load goes first
  // even when it was used last.
  fake->add(1, 100, /*cost=*/900000);
  fake->add(2, 100, /*cost=*/700000);
  fake->add(3, 100, /*cost=*/1000);
  EXPECT_EQ(accounting().purge(200, true), 200u);
  EXPECT_EQ(fake->released, (std::vector<int>{3}));
  // One score call for each entry, made during the first purge.
  EXPECT_EQ(fake->scoreCalls, 3);
  EXPECT_EQ(accounting().purge(100, true), 100u);
  EXPECT_EQ(fake->released, (std::vector<int>{3, 2}));
}

TEST_F(CacheTest, ReorderIsSkippedAboveTheLimit) {
  // The `<=` adds one entry more than the limit, which makes the purge fall back to order of use
  // and drop entry 0.
  for (int id = 0; id <= static_cast<int>(CacheAccounting::kReorderLimit); ++id) fake->add(id, 1);
  ASSERT_EQ(accounting().cachedEntries(), 5001u);
  accounting().purge(5000, true);
  EXPECT_EQ(fake->scoreCalls, 0);
  EXPECT_EQ(fake->released, (std::vector<int>{0}));
}

TEST_F(CacheTest, DestroyingACacheTakesExactlyItsShareOffTheTotals) {
  FakeCache other(context);
  other.add(1, 7);
  fake->add(1, 100);
  fake->add(2, 200);
  uint32_t before = context.memory().inUse();
  fake.reset();
  EXPECT_EQ(accounting().cachedBytes(), 7u);
  EXPECT_EQ(accounting().cachedEntries(), 1u);
  EXPECT_EQ(accounting().firstCache(), &other.cache());
  // Only the two nodes come off the memory in use; the 100 and 200 are sizes charged to the cache
  // totals.
  EXPECT_EQ(context.memory().inUse(), before - 2 * sizeof(testing::FakeNode));
  EXPECT_EQ(accounting().leastRecentlyUsed(), other.lookup(1));
}

TEST_F(CacheTest, ReorderScoreWeighsAgeByDoublings) {
  struct Case {
    uint32_t age;
    float weight;
  };
  // Each doubling of the age adds 32, with small steps between: ages 1, 2 and 4 weigh 32, 64 and
  // 96, and age 100 weighs 7 * 32 + 6 = 230.
  constexpr Case kCases[] = {{0, 32}, {1, 32}, {2, 64}, {3, 65}, {4, 96},
                             {5, 97}, {6, 98}, {7, 98}, {100, 230}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.age);
    EXPECT_FLOAT_EQ(reorderScore(nullptr, 6400, 2, c.age), 6400.0f / 2 / c.weight);
  }
  EXPECT_FLOAT_EQ(reorderScore(nullptr, 320, 0, 1), 10.0f);  // size 0 counts as 1
}

TEST_F(CacheTest, TreeStaysOrderedAndBalancedThroughRemovals) {
  // The tree links these nodes and uses pointers to their ids as keys, so the vector must outlive
  // the tree and never be resized.
  std::vector<testing::FakeNode> nodes(1024);
  CacheTree tree(context, testing::compareFake, nullptr);
  // Ascending keys would turn a tree without balancing into a chain 1024 nodes deep.
  for (int i = 0; i < 1024; ++i) {
    nodes[i].id = i;
    tree.insert(&nodes[i].id, nodes[i]);
  }
  std::function<int(const CacheEntry*)> height = [&](const CacheEntry* node) {
    return node == nullptr ? 0 : 1 + std::max(height(node->left), height(node->right));
  };
  EXPECT_LE(height(tree.root()), 20);  // 2 log2(1025)

  // Remove inner nodes with two children, the root included.
  for (int id : {511, 255, 767, 0, 1023}) {
    ASSERT_NE(tree.find(&id), nullptr);
    tree.remove(*tree.find(&id));
    EXPECT_EQ(tree.find(&id), nullptr);
  }
  std::vector<int> order;
  tree.forEach([&](CacheEntry& node) {
    const auto& fakeNode = static_cast<testing::FakeNode&>(node);
    if (fakeNode.parent != nullptr) {
      EXPECT_TRUE(fakeNode.parent->left == &node || fakeNode.parent->right == &node);
    }
    order.push_back(fakeNode.id);
  });
  EXPECT_EQ(order.size(), 1019u);
  EXPECT_TRUE(std::is_sorted(order.begin(), order.end()));
}

TEST_F(CacheTest, ScoreComparatorOrdersAscending) {
  ScoredEntry low{nullptr, 1.0f};
  ScoredEntry high{nullptr, 2.0f};
  EXPECT_LT(compareScore(&low, &high, nullptr), 0);
  EXPECT_GT(compareScore(&high, &low, nullptr), 0);
  EXPECT_EQ(compareScore(&low, &low, nullptr), 0);
}

}  // namespace
}  // namespace quorrin
