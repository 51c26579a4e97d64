#include "runtime/counted_cache.h"

#include <gtest/gtest.h>

#include "logged_object.h"
#include "runtime/app_context.h"

namespace quorrin {
namespace {

using testing::Log;
using testing::Logged;

TEST(CountedCacheTest, FindOrLoadLoadsOnceAndSharesTheObject) {
  AppContext context;
  Log log;
  CountedCache<int> cache(context);
  int loads = 0;
  CacheEntry* inserted = nullptr;
  auto load = [&] {
    ++loads;
    return newCounted<Logged>(context, log, "one");
  };
  auto size = [](Logged&) { return 40u; };
  auto attach = [&](Logged&, CacheEntry& entry) { inserted = &entry; };
  RCPtr<Logged> first = cache.findOrLoad<Logged>(1, load, size, attach);
  RCPtr<Logged> second = cache.findOrLoad<Logged>(1, load, size, attach);
  EXPECT_EQ(first.get(), second.get());
  EXPECT_EQ(loads, 1);
  ASSERT_NE(inserted, nullptr);
  EXPECT_EQ(inserted->entrySize, 40u);
  EXPECT_EQ(first->refCount(), 3u);  // the cache and both holders
  // A load that answers nothing caches nothing.
  EXPECT_FALSE((cache.findOrLoad<Logged>(2, [] { return RCPtr<Logged>(); }, size, attach)));
  EXPECT_EQ(cache.find(2), nullptr);
}

// A load that asks for its own key caches first: the outer call answers the
// object cached by the inner one, and only the outer load's own object goes.
TEST(CountedCacheTest, NestedLoadOfTheSameKeyKeepsTheFirstCachedObject) {
  AppContext context;
  Log log;
  CountedCache<int> cache(context);
  auto size = [](Logged&) { return 10u; };
  auto attach = [](Logged&, CacheEntry&) {};
  RCPtr<Logged> inner;
  RCPtr<Logged> outer = cache.findOrLoad<Logged>(
      7,
      [&] {
        inner = cache.findOrLoad<Logged>(7, [&] { return newCounted<Logged>(context, log, "inner"); },
                                         size, attach);
        return newCounted<Logged>(context, log, "outer");
      },
      size, attach);
  EXPECT_EQ(outer.get(), inner.get());
  EXPECT_EQ(log, Log{"outer"});
  EXPECT_EQ(context.caches().cachedEntries(), 1u);
  EXPECT_EQ(outer->refCount(), 3u);  // the cache, `outer` and `inner`
}

}  // namespace
}  // namespace quorrin
