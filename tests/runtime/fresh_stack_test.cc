#include "runtime/fresh_stack.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "runtime/app_context.h"
#include "runtime/cooperative_thread.h"
#include "runtime/error_record.h"
#include "runtime/try_frame.h"
#include "worker_thread.h"

namespace quorrin {
namespace {

using quorrin::testing::Worker;

class FreshStackTest : public ::testing::Test {
 protected:
  // Recurses `depth` levels, each through callOnFreshStack with a frame of
  // 2 KB, noting the core thread every level runs on; raises runtime code 2
  // at the bottom when `fail` is set.
  void recurse(int depth, bool fail) {
    volatile char frame[2048];
    std::memset(const_cast<char*>(frame), depth & 0xff, sizeof frame);
    threads.insert(context.scheduler().current());
    if (depth == 0) {
      if (fail) raiseRuntimeError(kMalformedData, "bottom");
      return;
    }
    callOnFreshStack(context, [&] { recurse(depth - 1, fail); });
    EXPECT_EQ(frame[0], static_cast<char>(depth & 0xff));
  }

  AppContext context;
  std::set<CooperativeThread*> threads;
};

// A worker whose stack holds a few dozen such levels recurses two thousand
// deep: the levels move to new stacks as the stack runs short.
TEST_F(FreshStackTest, DeepRecursionMovesToNewStacksAndErrorsReachTheCaller) {
  for (bool fail : {false, true}) {
    SCOPED_TRACE(fail);
    threads.clear();
    int raised = -1;
    const char* detail = nullptr;
    Worker worker(context, [&] {
      withTryFrame(
          context, [&] { recurse(2000, fail); },
          [&](const ErrorRecord& error) {
            raised = error.code;
            detail = error.detail;
          });
    });
    worker.start(64 * 1024);
    context.scheduler().switchTo(worker);
    ASSERT_TRUE(worker.finished());
    EXPECT_EQ(raised, fail ? kMalformedData : -1);
    if (fail) EXPECT_STREQ(detail, "bottom");
    EXPECT_GT(threads.size(), 2u);
  }
}

// With room on the stack the step runs where it is called.
TEST_F(FreshStackTest, AStepWithRoomRunsOnTheCallersThread) {
  recurse(3, false);
  EXPECT_EQ(threads, (std::set<CooperativeThread*>{context.scheduler().current()}));
}

}  // namespace
}  // namespace quorrin
