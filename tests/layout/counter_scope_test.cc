// The counter scope on its own: which operations are logged and undone,
// what they refuse, and what copies and snapshots share.

#include "layout/counter_scope.h"

#include <gtest/gtest.h>

#include "foundation/string.h"

namespace layout {
namespace {

uft::Value name() { return uft::String::atomFromCString("item"); }

TEST(CounterScopeTest, OnlyResetsAreUndoneByThePop) {
  CounterScope counters;
  counters.pushFrame();
  EXPECT_TRUE(counters.increment(name()).isNull());  // never reset: nothing made
  counters.set(name(), uft::Value::fromInt(4));      // no dictionary yet: ignored
  EXPECT_TRUE(counters.values().isNull());
  counters.reset(name(), 1);
  counters.pushFrame();
  counters.reset(name(), 10);
  counters.reset(name(), 20);  // the log keeps the value the first reset found
  EXPECT_EQ(counters.increment(name()), uft::Value::fromInt(21));
  EXPECT_FALSE(counters.popFrame().isNull());
  EXPECT_EQ(counters.value(name()), uft::Value::fromInt(1));
  counters.pushFrame();
  counters.set(name(), uft::Value::fromInt(7));
  EXPECT_TRUE(counters.popFrame().isNull());  // a frame that reset nothing
  EXPECT_EQ(counters.value(name()), uft::Value::fromInt(7));
  counters.popFrame();
  EXPECT_TRUE(counters.value(name()).isNull());  // absent again, not null-valued
}

TEST(CounterScopeTest, RefusedArguments) {
  CounterScope counters;
  counters.pushFrame();
  const uft::Value plain = uft::String::fromCString("item");  // not an atom
  counters.resetNamed(plain, 3);
  EXPECT_TRUE(counters.values().isNull());
  counters.resetNamed(name(), 3);
  counters.set(plain, uft::Value::fromInt(9));
  counters.set(name(), uft::String::atomFromCString("9"));
  EXPECT_EQ(counters.value(name()), uft::Value::fromInt(3));
  // The largest integer a value holds is not stepped past.
  counters.reset(name(), uft::Value::kMaxInt);
  EXPECT_TRUE(counters.increment(name()).isNull());
  EXPECT_EQ(counters.value(name()), uft::Value::fromInt(uft::Value::kMaxInt));
}

TEST(CounterScopeTest, CopiesAndSnapshotsOwnTheirValues) {
  CounterScope counters;
  counters.pushFrame();
  EXPECT_TRUE(counters.snapshot().isNull());  // no counters: nothing to keep
  counters.reset(name(), 5);
  const uft::Value snapshot = counters.snapshot();
  counters.increment(name());
  CounterScope copy(counters);
  copy.increment(name());
  EXPECT_EQ(copy.value(name()), uft::Value::fromInt(7));
  EXPECT_EQ(counters.value(name()), uft::Value::fromInt(6));
  // The copy's frames carry no logs: popping keeps the value.
  EXPECT_TRUE(copy.popFrame().isNull());
  EXPECT_EQ(copy.value(name()), uft::Value::fromInt(7));
  counters.restore(snapshot);
  EXPECT_EQ(counters.value(name()), uft::Value::fromInt(5));
  counters.increment(name());
  counters.restore(snapshot);  // the restored dictionary was a copy
  EXPECT_EQ(counters.value(name()), uft::Value::fromInt(5));
}

}  // namespace
}  // namespace layout
