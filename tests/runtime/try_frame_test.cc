/*
 * Checks that a raised error releases what was linked on the thread's clean-up chain, newest
 * first, before a handler runs, and which frame receives an error raised inside a handler. Three
 * kinds of owner meet on that chain: counted handles that live in C++ scopes, self-deleting
 * records, and the context's clean-up slots for raw blocks. Handles and records write their names
 * to one log as they go, and handlers may add theirs, so comparing that log checks the whole
 * order. The later tests cover the ways a finished object leaves the chain without being released.
 */
#include "runtime/try_frame.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "logged_object.h"
#include "runtime/app_context.h"
#include "runtime/counted.h"

namespace quorrin {
namespace {

using testing::Log;
using testing::Logged;

// A record that no C++ scope owns, like an object built in a block before its
// owner commits it: only the clean-up chain releases it.
class HeapRecord final : public Unwindable {
 public:
  // The record belongs to the chain from here on. The reference is good until unwind() deletes the
  // record, and a test that takes it off the chain must unwind it itself.
  static HeapRecord& link(AppContext& context, Log& log, std::string name) {
    auto* record = new HeapRecord(log, std::move(name));
    context.threadContext().chain().push(*record);
    return *record;
  }
  void unwind() override {
    m_log.push_back(m_name);
    delete this;
  }

 private:
  HeapRecord(Log& log, std::string name) : m_log(log), m_name(std::move(name)) {}
  Log& m_log;
  std::string m_name;
};

class TryFrameTest : public ::testing::Test {
 protected:
  RCPtr<Logged> handle(const char* name) { return newCounted<Logged>(context, log, name); }
  CleanupList& chain() { return context.threadContext().chain(); }
  int records() { return context.threadContext().recordCount(); }

  AppContext context;
  Log log;
};

TEST_F(TryFrameTest, CleanupRunsNewestFirstAcrossScopeObjectsAndRecords) {
  withTryFrame(
      context,
      [&] {
        RCPtr<Logged> a = handle("a");
        HeapRecord::link(context, log, "record 1");
        HeapRecord::link(context, log, "record 2");
        // Sits between records 2 and 3 on the chain. C++ unwinding alone would destroy b first,
        // but records 4 and 3 are newer and have to go before it.
        RCPtr<Logged> b = handle("b");
        HeapRecord::link(context, log, "record 3");
        HeapRecord::link(context, log, "record 4");
        raiseMalformedData();
      },
      [&](const ErrorRecord& error) {
        EXPECT_EQ(error.code, kMalformedData);
        log.push_back("handler");
      });
  EXPECT_EQ(log, (Log{"record 4", "record 3", "b", "record 2", "record 1", "a", "handler"}));
  EXPECT_TRUE(chain().empty());
}

TEST_F(TryFrameTest, ErrorCrossesNestedFramesReleasingEachLevelFirst) {
  constexpr int kDepth = 5;
  // Each level holds a handle and opens a frame whose handler logs and passes
  // the error on; the deepest level raises.
  std::function<void(int)> level = [&](int depth) {
    RCPtr<Logged> held = handle(("level " + std::to_string(depth)).c_str());
    withTryFrame(
        context,
        [&] {
          // Raised inside the frame of the same level, so the handler of level 5 is the first to
          // see it.
          if (depth == kDepth) raiseRuntimeError(kUnsupported, "deepest");
          level(depth + 1);
        },
        [&](const ErrorRecord& error) {
          log.push_back("handler " + std::to_string(depth));
          // Leaves this level for the frame one level up, and the handle of this level is released
          // on the way, before that frame's handler runs.
          raiseError(error);
        });
  };
  ErrorRecord caught{};
  // The handler copies the record out, so that code and text can be checked after the frame has
  // closed.
  withTryFrame(
      context, [&] { level(1); }, [&](const ErrorRecord& error) { caught = error; });

  EXPECT_EQ(caught.code, kUnsupported);
  EXPECT_STREQ(caught.detail, "deepest");
  Log expected;
  // The expected log begins "handler 5", "level 5", "handler 4": each level is released between
  // its own handler and the next one out.
  for (int depth = kDepth; depth >= 1; --depth) {
    expected.push_back("handler " + std::to_string(depth));
    expected.push_back("level " + std::to_string(depth));
  }
  EXPECT_EQ(log, expected);
  EXPECT_TRUE(chain().empty());
}

TEST_F(TryFrameTest, HandlerTakesTheErrorByReturningAndItsResultIsTheResult) {
  // The body does not return a value, so its int result type is written out to agree with the
  // handler's.
  int result = withTryFrame(
      context, [&]() -> int { raiseMalformedData(); }, [](const ErrorRecord&) { return 7; });
  EXPECT_EQ(result, 7);
  // Without an error the handler is not called and the body's result comes through.
  EXPECT_EQ(withTryFrame(context, [] { return 3; }, [](const ErrorRecord&) { return 7; }), 3);
}

TEST_F(TryFrameTest, RaiseInHandlerGoesToEnclosingFrameAfterTheHandlersRecords) {
  ErrorRecord outer{};
  withTryFrame(
      context,
      [&] {
        withTryFrame(
            context, [&] { raiseMalformedData(); },
            [&](const ErrorRecord&) {
              // Linked while the first error is being handled, so the second error has to release
              // it before the outer handler logs.
              HeapRecord::link(context, log, "made by handler");
              raiseSizeOverflow();
            });
      },
      [&](const ErrorRecord& error) {
        log.push_back("outer handler");
        outer = error;
      });
  // raiseSizeOverflow reports the code kLimitExceeded.
  EXPECT_EQ(outer.code, kLimitExceeded);
  EXPECT_EQ(log, (Log{"made by handler", "outer handler"}));
}

TEST_F(TryFrameTest, FrameInsideAHandlerPassesItsErrorPastTheHandlersFrame) {
  // The enclosing frame is busy with its own error: a new error raised inside
  // its handler's nested frame and passed on skips it.
  Log handlers;
  withTryFrame(
      context,
      [&] {
        withTryFrame(
            context, [&] { raiseMalformedData(); },
            [&](const ErrorRecord&) {
              withTryFrame(
                  context, [&] { raiseDecryptionError(); },
                  [&](const ErrorRecord& error) {
                    handlers.push_back("innermost");
                    raiseError(error);
                  });
            });
      },
      [&](const ErrorRecord& error) {
        // raiseDecryptionError reports kUnsupported, so this code shows that the new error arrived
        // and not the malformed-data one.
        EXPECT_EQ(error.code, kUnsupported);
        handlers.push_back("outermost");
      });
  EXPECT_EQ(handlers, (Log{"innermost", "outermost"}));
}

TEST_F(TryFrameTest, ErrorWithNoFrameReachesTheCallerAndProcessGoesOn) {
  // No frame is open: the error reaches the public operation that started the
  // work; the handles it passed are released on the way.
  try {
    RCPtr<Logged> held = handle("held");
    raiseMalformedData();
  } catch (const ErrorRecord& error) {
    log.push_back("caller");
    EXPECT_EQ(error.code, kMalformedData);
  }
  EXPECT_EQ(log, (Log{"held", "caller"}));
  EXPECT_TRUE(chain().empty());
}

TEST_F(TryFrameTest, RecordStackHasTwelveSlotsAndRefusesTheThirteenth) {
  uint32_t before = context.memory().inUse();
  ErrorRecord caught{};
  withTryFrame(
      context,
      [&] {
        for (int i = 0; i < ThreadContext::kInlineRecords; ++i) {
          std::memset(context.allocWithCleanup(100), 0xab, 100);
        }
        EXPECT_EQ(records(), ThreadContext::kInlineRecords);
        EXPECT_EQ(context.memory().inUse(), before + 1200);
        // Expected to raise, so the next line runs just when a full stack accepts one more record.
        void* thirteenth = context.allocWithCleanup(100);
        ADD_FAILURE() << "a thirteenth record was accepted: " << thirteenth;
      },
      [&](const ErrorRecord& error) { caught = error; });
  EXPECT_EQ(caught.code, kLimitExceeded);
  // The frame ran the twelve records: every block is back.
  EXPECT_EQ(records(), 0);
  // Covers the refused request too: it left no block behind.
  EXPECT_EQ(context.memory().inUse(), before);
  EXPECT_TRUE(chain().empty());
}

TEST_F(TryFrameTest, FullRecordStackRefusesReservationsToo) {
  for (int i = 0; i < ThreadContext::kInlineRecords; ++i) context.reserveCleanup(i);
  // The refusal leaves the twelve reservations in place. With no frame open nothing runs them, so
  // the test pops them one by one.
  EXPECT_THROW(context.reserveCleanup(0), ErrorRecord);
  EXPECT_EQ(records(), ThreadContext::kInlineRecords);
  for (int i = 0; i < ThreadContext::kInlineRecords; ++i) context.popCleanup();
  EXPECT_TRUE(chain().empty());
}

TEST_F(TryFrameTest, CommittedObjectLeavesTheChainAndSurvivesALaterError) {
  // popAndFreeCleanup is popCleanup under a second name.
  for (void (AppContext::*commit)() : {&AppContext::popCleanup, &AppContext::popAndFreeCleanup}) {
    log.clear();
    uint32_t before = context.memory().inUse();
    void* block = nullptr;
    HeapRecord* built = nullptr;
    withTryFrame(
        context,
        [&] {
          block = context.allocWithCleanup(64);
          // Linked after the block's slot, so it counts as part of what the commit below takes off
          // the chain.
          built = &HeapRecord::link(context, log, "built in block");
          (context.*commit)();
          EXPECT_FALSE(built->isLinked());
          EXPECT_EQ(records(), 0);
          raiseMalformedData();
        },
        [](const ErrorRecord&) {});
    EXPECT_TRUE(log.empty());
    // The error came after the commit and no longer reaches the block, whose 64 bytes are still in
    // use.
    EXPECT_EQ(context.memory().inUse(), before + 64);
    // Neither the record nor the block has an owner now, so the test releases both.
    built->unwind();
    context.memory().free(block);
  }
}

TEST_F(TryFrameTest, FreeNewestCleanupKeepsLaterObjectsOnTheChain) {
  void* block = context.allocWithCleanup(32);
  HeapRecord& later = HeapRecord::link(context, log, "later");
  // Drops the slot alone: unlike popCleanup, it leaves the object linked after it pending. The
  // block stays allocated and is freed at the end.
  context.freeNewestCleanup();
  EXPECT_EQ(records(), 0);
  EXPECT_TRUE(later.isLinked());
  chain().unwindAll();
  EXPECT_EQ(log, (Log{"later"}));
  context.memory().free(block);
}

TEST_F(TryFrameTest, HandOffMovesLaterObjectsInOrderToTheOwner) {
  CleanupList owner;
  HeapRecord& owned = HeapRecord::link(context, log, "already owned");
  // Moves the record from the chain to the owner by hand, so that the owner is not empty when the
  // hand-off adds to it.
  owned.unlink();
  owner.push(owned);
  void* block = context.allocWithCleanup(16);
  HeapRecord::link(context, log, "one");
  HeapRecord::link(context, log, "two");
  // What was linked after the block's slot goes on top of the owner's older entry in its old
  // order, so the owner later unwinds "two" before "one". The block is not part of the hand-off
  // and remains for the test to free.
  context.handOffCleanup(owner);
  EXPECT_TRUE(chain().empty());
  EXPECT_EQ(records(), 0);
  owner.unwindAll();
  EXPECT_EQ(log, (Log{"two", "one", "already owned"}));
  context.memory().free(block);
}

TEST_F(TryFrameTest, UnlinkingTwiceIsHarmless) {
  HeapRecord& record = HeapRecord::link(context, log, "record");
  record.unlink();
  record.unlink();
  EXPECT_TRUE(chain().empty());
  // The chain no longer reaches the record, so this call is what deletes it.
  record.unwind();
}

TEST_F(TryFrameTest, NormalScopeExitLeavesPendingRecordsForTheCaller) {
  // A block allocated under a handle's scope and handed to the caller stays
  // pending after the handle goes, until the caller commits it.
  void* block = [&] {
    RCPtr<Logged> local = handle("local");
    return context.allocWithCleanup(8);
  }();
  // The handle is older than the slot and left the chain from beneath it without disturbing it.
  EXPECT_EQ(records(), 1);
  EXPECT_EQ(log, (Log{"local"}));
  context.popCleanup();
  context.memory().free(block);
}

}  // namespace
}  // namespace quorrin
