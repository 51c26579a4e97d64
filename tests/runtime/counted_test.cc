/*
 * Checks who owns a counted or singly owned object and when its block goes back to the context.
 * Two measures serve throughout: the log, to which an object adds its name on destruction, and the
 * context's bytes in use, which must return to the level noted at the start. Errors are raised
 * through live handles and inside constructors to show that unwinding releases just as a normal
 * scope exit does.
 */
#include "runtime/counted.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "logged_object.h"
#include "runtime/app_context.h"
#include "runtime/try_frame.h"

namespace quorrin {
namespace {

using testing::Log;
using testing::Logged;

class CountedTest : public ::testing::Test {
 protected:
  AppContext context;
  Log log;
};

TEST_F(CountedTest, CopiesShareAndTheLastReleaseDestroysAndFrees) {
  uint32_t inUse = context.memory().inUse();
  {
    RCPtr<Logged> first = newCounted<Logged>(context, log, "object");
    EXPECT_GT(context.memory().inUse(), inUse);
    {
      RCPtr<Logged> second = first;
      EXPECT_EQ(first->refCount(), 2u);
    }
    EXPECT_EQ(first->refCount(), 1u);
    EXPECT_TRUE(log.empty());
  }
  EXPECT_EQ(log, (Log{"object"}));
  EXPECT_EQ(context.memory().inUse(), inUse);
}

// A counted object whose constructor fails.
class Refusing final : public CountedObject {
 public:
  Refusing() { throw std::runtime_error("refused"); }
};

// The block is allocated before the constructor runs, so a throw from it must free the block, for
// counted and owned objects alike, and leave no entry on the thread's chain.
TEST_F(CountedTest, AThrowingConstructorGivesItsBlockBack) {
  uint32_t inUse = context.memory().inUse();
  EXPECT_THROW(static_cast<void>(newCounted<Refusing>(context)), std::runtime_error);
  EXPECT_EQ(context.memory().inUse(), inUse);
  EXPECT_THROW(static_cast<void>(newOwned<Refusing>(context)), std::runtime_error);
  EXPECT_EQ(context.memory().inUse(), inUse);
  EXPECT_TRUE(context.threadContext().chain().empty());
}

TEST_F(CountedTest, AssignmentTakesTheNewReferenceBeforeDroppingTheOld) {
  RCPtr<Logged> a = newCounted<Logged>(context, log, "a");
  RCPtr<Logged> b = newCounted<Logged>(context, log, "b");
  // Drops the only reference to "a", which is destroyed at once, and brings the other object to
  // two holders.
  a = b;
  EXPECT_EQ(log, (Log{"a"}));
  EXPECT_EQ(b->refCount(), 2u);
  RCPtr<Logged>& same = a;
  a = same;  // self-assignment keeps the object
  EXPECT_EQ(b->refCount(), 2u);
}

// A handle kept as a member outlives the scope that filled it. Assignment therefore shares the
// object without putting the handle on the thread's chain, and the object lives until the explicit
// reset.
TEST_F(CountedTest, MemberPointerIsOnNoChainAndAssignmentDoesNotLink) {
  RCPtr<Logged> member;
  EXPECT_FALSE(member.isLinked());
  {
    RCPtr<Logged> made = newCounted<Logged>(context, log, "kept");
    member = made;
  }
  EXPECT_FALSE(member.isLinked());
  EXPECT_TRUE(context.threadContext().chain().empty());
  EXPECT_TRUE(log.empty());
  member.reset();
  EXPECT_EQ(log, (Log{"kept"}));
}

// Unwinding destroys the locals in reverse order of construction and completes before the handler
// is called, so a handler can't count on anything the body held.
TEST_F(CountedTest, ErrorPassingThreeHandlesReleasesThemNewestFirst) {
  withTryFrame(
      context,
      [&] {
        RCPtr<Logged> first = newCounted<Logged>(context, log, "first");
        RCPtr<Logged> second = newCounted<Logged>(context, log, "second");
        RCPtr<Logged> third = newCounted<Logged>(context, log, "third");
        raiseMalformedData();
      },
      [&](const ErrorRecord&) { log.push_back("handler"); });
  EXPECT_EQ(log, (Log{"third", "second", "first", "handler"}));
}

TEST_F(CountedTest, OwningPointerDestroysUnlessHandedOut) {
  uint32_t inUse = context.memory().inUse();
  { OwningPtr<Logged> owned = newOwned<Logged>(context, log, "dropped"); }
  EXPECT_EQ(log, (Log{"dropped"}));
  Logged* kept;
  {
    OwningPtr<Logged> owned = newOwned<Logged>(context, log, "kept");
    // From here the raw pointer is the sole owner, and the handle's destructor does nothing.
    kept = owned.release();
  }
  EXPECT_EQ(log, (Log{"dropped"}));
  // The storage belongs to the context, so a plain delete would be wrong: the destructor is run by
  // hand and the block is then given back to the same context.
  kept->~Logged();
  freeBlock(context, kept);
  EXPECT_EQ(context.memory().inUse(), inUse);
}

TEST_F(CountedTest, ConstructorThatRaisesLeavesNoBlock) {
  // Hides the class of the same name above. This one fails with the runtime's own error record
  // instead of a standard exception.
  struct Refusing : CountedObject {
    Refusing() { raiseMalformedData(); }
  };
  uint32_t inUse = context.memory().inUse();
  EXPECT_THROW((void)newCounted<Refusing>(context), ErrorRecord);
  EXPECT_EQ(context.memory().inUse(), inUse);
}

struct FakeInterface {
  std::vector<uintptr_t> releases;
  void release(uintptr_t cookie) { releases.push_back(cookie); }
};

TEST_F(CountedTest, InterfacePointerReleasesWithItsCookieOnce) {
  FakeInterface object;
  withTryFrame(
      context,
      [&] {
        InterfacePtr<FakeInterface> held(context, &object, 42);
        raiseMalformedData();
      },
      [](const ErrorRecord&) {});
  // Comparing the whole list checks both points: the cookie passed is 42, and there was exactly
  // one release.
  EXPECT_EQ(object.releases, (std::vector<uintptr_t>{42}));
}

}  // namespace
}  // namespace quorrin
