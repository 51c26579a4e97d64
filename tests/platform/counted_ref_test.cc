/*
 * Checks how a counted holder takes, shares, moves and gives up references, using small objects
 * that report to state outside themselves. A counted object writes its count and its end into a
 * probe on the test's stack, which can still be read after the object has deleted itself. A second
 * kind of object has no way to add a reference, which shows that the holder works without one as
 * long as it is only moved.
 */
#include "platform/counted_ref.h"

#include <gtest/gtest.h>

#include <functional>
#include <type_traits>
#include <utility>

namespace {

// A counted object that records its count and whether it still lives; its
// destructor may run a hook that looks at a holder.
struct Probe {
  // A new object starts with no references, so a raw one needs an addRef() before it can be
  // adopted.
  int count = 0;
  bool destroyed = false;
  std::function<void()> onDestroy;
};

class Counter {
 public:
  explicit Counter(Probe* probe) : m_probe(probe) {}
  void addRef() { ++m_probe->count; }
  void release() {
    if (--m_probe->count > 0) return;
    m_probe->destroyed = true;
    // The hook runs before the delete, while the call that dropped the last reference is still in
    // progress.
    if (m_probe->onDestroy) m_probe->onDestroy();
    delete this;
  }

 private:
  Probe* m_probe;
};

// An object with release() alone: its holder is move-only.
class ReleaseOnly {
 public:
  explicit ReleaseOnly(bool* released) : m_released(released) {}
  void release() {
    *m_released = true;
    // There is no count here: the first release ends the object, so exactly one holder may own it.
    delete this;
  }

 private:
  bool* m_released;
};

using Ref = dp::CountedRef<Counter>;

static_assert(sizeof(Ref) == sizeof(void*), "a holder is one pointer");
// Standard containers such as std::vector copy a copyable element when they grow if its move may
// throw, and each copy would touch the count.
static_assert(std::is_nothrow_move_constructible_v<Ref>, "moves never touch the count");

TEST(CountedRefTest, AdoptTakesTheCallersReferenceShareAddsOne) {
  Probe probe;
  auto* object = new Counter(&probe);
  // Stands for the caller's own reference, which adopt() takes over without adding another, so the
  // count stays at 1.
  object->addRef();
  {
    Ref adopted = Ref::adopt(object);
    EXPECT_EQ(probe.count, 1);
    {
      Ref shared = Ref::share(object);
      EXPECT_EQ(probe.count, 2);
    }
    EXPECT_EQ(probe.count, 1);
    EXPECT_FALSE(probe.destroyed);
  }
  EXPECT_TRUE(probe.destroyed);
}

TEST(CountedRefTest, CopiesAddMovesCarryAndAssignmentDropsTheOld) {
  // The probes are declared before the holders, so they outlive the releases at the end of the
  // scope.
  Probe first;
  Probe second;
  Ref a = Ref::share(new Counter(&first));
  Ref b = a;
  EXPECT_EQ(first.count, 2);
  Ref c = std::move(b);
  EXPECT_EQ(first.count, 2);
  EXPECT_FALSE(b);
  // c gives up its share of the first object, leaving a as the sole holder; a = c below then drops
  // that last one and brings the second object to 2.
  c = Ref::share(new Counter(&second));
  EXPECT_EQ(first.count, 1);
  EXPECT_EQ(second.count, 1);
  a = c;
  EXPECT_TRUE(first.destroyed);
  EXPECT_EQ(second.count, 2);
}

TEST(CountedRefTest, ResetEmptiesTheHolderBeforeTheObjectGoes) {
  Probe probe;
  Ref holder = Ref::share(new Counter(&probe));
  bool sawEmpty = false;
  // Reads the holder from within the object's final release, so it sees whether the pointer was
  // cleared before that release.
  probe.onDestroy = [&] { sawEmpty = !holder; };
  holder.reset();
  EXPECT_TRUE(probe.destroyed);
  EXPECT_TRUE(sawEmpty);
  holder.reset();  // an empty holder stays empty
  EXPECT_FALSE(holder);
}

TEST(CountedRefTest, ReleaseHandsTheReferenceOn) {
  Probe probe;
  Ref holder = Ref::share(new Counter(&probe));
  // The holder lets go without lowering the count, so the reference now belongs to the caller, who
  // must release it.
  Counter* handed = holder.release();
  EXPECT_FALSE(holder);
  EXPECT_EQ(probe.count, 1);
  EXPECT_FALSE(probe.destroyed);
  handed->release();
  EXPECT_TRUE(probe.destroyed);
}

TEST(CountedRefTest, AnObjectWithoutAddRefIsHeldMoveOnly) {
  bool released = false;
  {
    dp::CountedRef<ReleaseOnly> holder = dp::CountedRef<ReleaseOnly>::adopt(new ReleaseOnly(&released));
    // Only the moved-to holder may release at the end of the scope; a second release would reach a
    // deleted object.
    dp::CountedRef<ReleaseOnly> moved = std::move(holder);
    dp::CountedRef<ReleaseOnly> empty = nullptr;
    EXPECT_FALSE(empty);
    EXPECT_FALSE(released);
  }
  EXPECT_TRUE(released);
}

}  // namespace
