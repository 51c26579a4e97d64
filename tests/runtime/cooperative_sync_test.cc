// Events, locks, tasks, run-until and jobs on top of the core threads.
#include "runtime/cooperative_sync.h"

#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "runtime/app_context.h"
#include "runtime/cooperative_job.h"
#include "runtime/cooperative_thread.h"
#include "runtime/host_clock.h"
#include "runtime/try_frame.h"
#include "worker_thread.h"

namespace quorrin {
namespace {

constexpr size_t kStack = 64 * 1024;

using quorrin::testing::Worker;

// Each test gets a fresh context, with its own main thread, and an empty log. Workers, jobs and
// tasks are locals of the test bodies, so they end before the context and the log they refer to.
class CooperativeSyncTest : public ::testing::Test {
 protected:
  CooperativeScheduler& scheduler() { return context.scheduler(); }

  AppContext context;
  std::vector<std::string> log;
};

TEST_F(CooperativeSyncTest, NotifyMakesWaitersRunnableWithoutSwitching) {
  for (bool broadcast : {false, true}) {
    SCOPED_TRACE(broadcast);
    log.clear();
    CooperativeEvent event(scheduler(), broadcast);
    auto waiter = [&](const char* name) {
      // `name` is captured by value because the outer lambda's parameter is gone by the time the
      // worker runs.
      return [&, name] {
        event.wait();
        log.push_back(name);
      };
    };
    Worker a(context, waiter("a")), b(context, waiter("b"));
    a.start(kStack);
    b.start(kStack);
    scheduler().yieldToNext();  // both run up to their wait
    EXPECT_TRUE(event.hasWaiters());
    EXPECT_EQ(scheduler().current()->yieldEnabled(), true);
    // Notifying leaves the turn with the main thread, so nothing may be logged until it yields.
    event.notify();
    EXPECT_EQ(scheduler().current(), scheduler().mainThread());
    EXPECT_TRUE(log.empty());
    // Each finished waiter hands the turn back here.
    scheduler().yieldToNext();
    // With broadcast this turn goes to b. Without it only a was released, so b goes on waiting and
    // the log stays at one entry.
    scheduler().yieldToNext();
    const std::vector<std::string> expected =
        broadcast ? std::vector<std::string>{"a", "b"} : std::vector<std::string>{"a"};
    EXPECT_EQ(log, expected);
    // A broadcast event stays signalled after its waiters have gone; otherwise letting one waiter
    // go uses the signal up.
    EXPECT_EQ(event.signalled(), broadcast);
    EXPECT_EQ(event.hasWaiters(), !broadcast);
    // A dying event lets its last waiter go.
  }
  EXPECT_EQ(scheduler().current(), scheduler().mainThread());
}

// A notification that finds nobody waiting is kept on the event, not lost.
TEST_F(CooperativeSyncTest, NotifyWithoutWaiterStaysSignalled) {
  CooperativeEvent event(scheduler());
  event.notify();
  EXPECT_TRUE(event.signalled());
}

// The main thread is the only one here, so no other thread could ever notify the event. The wait
// has to end in an error that the try frame can catch.
TEST_F(CooperativeSyncTest, WaitingWithNobodyLeftToRunRaisesInsteadOfHanging) {
  CooperativeEvent event(scheduler());
  ErrorRecord seen{};
  withTryFrame(
      context, [&] { event.wait(); }, [&](const ErrorRecord& error) { seen = error; });
  EXPECT_EQ(seen.code, kLimitExceeded);
  EXPECT_EQ(scheduler().current(), scheduler().mainThread());
}

TEST_F(CooperativeSyncTest, LockWaitersQueueAndAnErrorReleasesTheLock) {
  CooperativeLock lock(scheduler());
  Worker holder(context, [&] {
    withTryFrame(
        context,
        [&] {
          // Lives inside the protected lambda, so the error destroys it, and frees the lock,
          // before the handler logs the failure.
          CooperativeLockHolder held(context, lock);
          log.push_back("holder has it");
          scheduler().yieldToNext();
          raiseMalformedData();
        },
        [&](const ErrorRecord&) { log.push_back("holder failed"); });
  });
  Worker second(context, [&] {
    CooperativeLockHolder held(context, lock);
    log.push_back("second has it");
  });
  holder.start(kStack);
  second.start(kStack);
  scheduler().yieldToNext();  // holder takes it, second waits, main again
  // The count is 0 while the lock is held and 1 when it is free, as the last check of this test
  // shows.
  EXPECT_EQ(lock.count(), 0);
  EXPECT_EQ(log, (std::vector<std::string>{"holder has it"}));
  scheduler().switchTo(holder);  // holder fails and releases; second runs
  scheduler().yieldToNext();
  EXPECT_EQ(log, (std::vector<std::string>{"holder has it", "holder failed", "second has it"}));
  EXPECT_EQ(lock.count(), 1);
}

// Logs its run and its destruction, which lets a test see when the last reference goes. The run is
// logged before a failure is raised, so a failing task appears as run too.
class LoggedTask final : public CooperativeTask {
 public:
  LoggedTask(CooperativeScheduler& scheduler, std::vector<std::string>& log, std::string name,
             bool fails = false)
      : CooperativeTask(scheduler), m_log(log), m_name(std::move(name)), m_fails(fails) {}
  ~LoggedTask() override { m_log.push_back(m_name + " freed"); }

 private:
  void run(AppContext&) override {
    m_log.push_back(m_name + " ran");
    if (m_fails) raiseMalformedData();
  }
  std::vector<std::string>& m_log;
  std::string m_name;
  bool m_fails;
};

TEST_F(CooperativeSyncTest, TasksRunInOrderWakeTheirWaitersAndAreReleased) {
  RCPtr<LoggedTask> first = newCounted<LoggedTask>(context, scheduler(), log, "one");
  RCPtr<LoggedTask> second = newCounted<LoggedTask>(context, scheduler(), log, "two");
  scheduler().queueTask(*first);
  scheduler().queueTask(*second);
  Worker waiter(context, [&] {
    second->waitUntilDone();
    log.push_back("waiter saw two");
  });
  waiter.start(kStack);
  scheduler().yieldToNext();  // the waiter parks on the task
  // Draining runs both tasks on the caller's turn. The waiter becomes runnable when the second is
  // done, but logs only after the next yield.
  scheduler().drainTasks();
  EXPECT_EQ(log, (std::vector<std::string>{"one ran", "two ran"}));
  scheduler().yieldToNext();
  EXPECT_EQ(log.back(), "waiter saw two");
  // The queue has dropped its references by now, so these handles are the last ones and each reset
  // logs a "freed" line, making five entries.
  first.reset();
  second.reset();
  ASSERT_EQ(log.size(), 5u);
  EXPECT_EQ(log.back(), "two freed");

  // A failing task is released as the error passes; the queue goes on later.
  log.clear();
  RCPtr<LoggedTask> bad = newCounted<LoggedTask>(context, scheduler(), log, "bad", true);
  RCPtr<LoggedTask> after = newCounted<LoggedTask>(context, scheduler(), log, "after");
  scheduler().queueTask(*bad);
  scheduler().queueTask(*after);
  // Leaves the queue as the only owner, so "bad freed" can be logged only when the queue lets the
  // task go.
  bad.reset();
  bool failed = false;
  withTryFrame(
      context, [&] { scheduler().drainTasks(); }, [&](const ErrorRecord&) { failed = true; });
  EXPECT_TRUE(failed);
  EXPECT_EQ(log, (std::vector<std::string>{"bad ran", "bad freed"}));
  // The error ended the first drain before the second task was reached; it stayed queued and runs
  // now.
  scheduler().drainTasks();
  EXPECT_EQ(log.back(), "after ran");
}

// Advances by one on every reading, which makes the number of rounds before a deadline exact. It
// is global because the clock is passed as a plain function, so the test sets it back to 0 first.
int64_t g_ticks = 0;
int64_t fakeClock() { return g_ticks++; }

TEST_F(CooperativeSyncTest, RunUntilRunsTheOthersUntilTheyEndOrTheDeadlinePasses) {
  int rounds = 0;
  Worker busy(context, [&] {
    for (int i = 0; i < 5; ++i) {
      ++rounds;
      scheduler().switchTo(*scheduler().mainThread());
    }
  });
  busy.start(kStack);
  g_ticks = 0;
  scheduler().runUntil(&fakeClock, 3);  // reads 0, 1, 2 then 3: three rounds
  EXPECT_EQ(rounds, 3);
  // This deadline is never reached, so the call returns because the worker has finished its last
  // two rounds and ended.
  scheduler().runUntil(&fakeClock, INT64_MAX);
  EXPECT_EQ(rounds, 5);
  EXPECT_TRUE(busy.finished());
  // Nothing but the main thread left: it returns at once.
  scheduler().runUntil(&hostClockTicks, hostClockTicks() + 1000000);
}

TEST_F(CooperativeSyncTest, BudgetWithoutYieldKeepsFallingAndStopsAtTheFloor) {
  int switches = 0;
  Worker other(context, [&] {
    for (;;) {
      ++switches;
      scheduler().switchTo(*scheduler().mainThread());
    }
  });
  other.start(kStack);
  // While yielding is off, a used-up budget must not cause a switch; the charges only pile up.
  scheduler().mainThread()->setYieldEnabled(false);
  scheduler().chargeWork(CooperativeScheduler::kWorkSlice);
  scheduler().chargeWork(INT32_MAX);
  scheduler().chargeWork(INT32_MAX);
  // Two charges of INT32_MAX would take the budget below what an int32_t can hold. It stops at
  // INT32_MIN, where wrapping round could have made it positive again.
  EXPECT_EQ(scheduler().workBudget(), INT32_MIN);
  EXPECT_EQ(switches, 0);
  scheduler().mainThread()->setYieldEnabled(true);
  // With yielding allowed again, the smallest charge is enough: the other thread gets one turn and
  // the budget is refilled to a whole slice.
  scheduler().chargeWork(1);
  EXPECT_EQ(switches, 1);
  EXPECT_EQ(scheduler().workBudget(), CooperativeScheduler::kWorkSlice);
}

TEST_F(CooperativeSyncTest, HostStackIsRecordedOnTheMainThread) {
  AppContext& host = defaultAppContext();
  int probe = 0;
  CooperativeThread::setHostStack(&probe, 65536);
  EXPECT_EQ(host.scheduler().mainThread()->stackBase(), &probe);
  EXPECT_EQ(host.scheduler().mainThread()->stackBytes(), 65536u);
  // `probe` is a local, while the default context outlives this test, so the recorded address is
  // cleared again.
  CooperativeThread::setHostStack(nullptr, 0);
}

// Pauses after each of `steps` results, logging how it ends.
class CountingWork final : public JobWork {
 public:
  CountingWork(std::vector<std::string>& log, int steps, bool fails = false)
      : m_log(log), m_steps(steps), m_fails(fails) {}

  // Each pause ends one run() of the caller, which answers the result set just before it; the next
  // run() goes on after the pause. Running off the end makes -1 the final answer.
  void work(CooperativeJob& job) override {
    withTryFrame(
        job.context(),
        [&] {
          for (int i = 1; i <= m_steps; ++i) {
            job.setResult(i);
            job.pause();
          }
          if (m_fails) raiseRuntimeError(kUnsupported);
          job.setResult(-1);
          m_log.push_back("ended");
        },
        [&](const ErrorRecord& error) {
          m_log.push_back("unwound with " + std::to_string(error.code));
          // Raised again so that the job sees the error too; swallowing it here would make a
          // failed or cancelled job look as if it had ended normally.
          raiseError(error);
        });
  }

 private:
  std::vector<std::string>& m_log;
  int m_steps;
  bool m_fails;
};

TEST_F(CooperativeSyncTest, JobRunsInStepsAndEndsOrIsCancelledWhenDestroyed) {
  // Declared before the job, because destroying a paused job resumes this work to unwind it.
  CountingWork work(log, 2);
  {
    CooperativeJob job(context, 100, work);
    EXPECT_EQ(job.run(), 1);
    EXPECT_EQ(job.run(), 2);
    EXPECT_EQ(job.run(), -1);
    EXPECT_EQ(log, (std::vector<std::string>{"ended"}));
    EXPECT_EQ(job.run(), 1);  // a finished job starts again
  }
  // Destroyed while paused: the job raises code 3 inside and unwinds.
  EXPECT_EQ(log, (std::vector<std::string>{"ended", "unwound with 3"}));
  EXPECT_EQ(scheduler().current(), scheduler().mainThread());
}

TEST_F(CooperativeSyncTest, JobErrorIsRaisedAgainInTheCaller) {
  CountingWork work(log, 1, true);
  CooperativeJob job(context, 8192, work);
  EXPECT_EQ(job.run(), 1);
  ErrorRecord seen{};
  // The second run resumes after the pause and fails inside the job. The error crosses to the
  // caller's stack and leaves the job without a thread.
  withTryFrame(
      context, [&] { (void)job.run(); }, [&](const ErrorRecord& error) { seen = error; });
  EXPECT_EQ(seen.code, kUnsupported);
  EXPECT_FALSE(job.hasThread());
}

TEST_F(CooperativeSyncTest, NewKeyRestartsTheJob) {
  CountingWork work(log, 3);
  CooperativeJob job(context, 8192, work);
  EXPECT_EQ(job.run(), 1);
  // Changing the key while the job is paused drops that pass: the next run unwinds it with code 3
  // and answers 1 again, where resuming would have answered 2.
  job.setKey(7);
  EXPECT_EQ(job.run(), 1);
  EXPECT_EQ(log, (std::vector<std::string>{"unwound with 3"}));
}

// Charges `slices` whole work slices in quarters, then answers how many
// quarters it charged; logs how it ends.
class SlicedWork final : public JobWork {
 public:
  SlicedWork(std::vector<std::string>& log, int slices) : m_log(log), m_slices(slices) {}

  // Three slices make 12 charges, every fourth of which uses up a slice. The count lives on the
  // job's own stack, so a total of 12 after several returns shows that the work resumed and did
  // not restart.
  void work(CooperativeJob& job) override {
    withTryFrame(
        job.context(),
        [&] {
          int quarters = 0;
          for (; quarters < 4 * m_slices; ++quarters) {
            job.context().scheduler().chargeWork(CooperativeScheduler::kWorkSlice / 4);
          }
          job.setResult(quarters);
          m_log.push_back("ended");
        },
        [&](const ErrorRecord& error) {
          m_log.push_back("unwound with " + std::to_string(error.code));
          raiseError(error);
        });
  }

 private:
  std::vector<std::string>& m_log;
  int m_slices;
};

// A job past its deadline hands the turn back at the end of each work
// slice and goes on where it stopped; destroyed there, it unwinds.
TEST_F(CooperativeSyncTest, JobPastItsDeadlineReturnsAtSliceEndsAndResumes) {
  SlicedWork work(log, 3);
  {
    CooperativeJob job(context, 8192, work);
    // The deadline lies ahead, so the job passes all its slice ends in one call.
    EXPECT_EQ(job.runUntil(hostClockTicks() + 60 * 1000000LL), 12);
    int returns = 0;
    std::optional<int32_t> result;
    while (!(result = job.runUntil(0))) ++returns;
    EXPECT_EQ(*result, 12);
    EXPECT_EQ(returns, 3);
    // Starts a third pass and leaves it stopped at its first slice end, so that leaving the scope
    // has something to unwind.
    EXPECT_EQ(job.runUntil(0), std::nullopt);
  }
  EXPECT_EQ(log, (std::vector<std::string>{"ended", "ended", "unwound with 3"}));
  EXPECT_EQ(scheduler().current(), scheduler().mainThread());
}

// Answers the number of the job's current leaf.
class LeafWork final : public JobWork {
 public:
  LeafWork(const std::vector<const WorkItemNode*>& leaves, std::vector<int>& seen)
      : m_leaves(leaves), m_seen(seen) {}

  // Never returns by itself: each turn looks up the current item by address, answers its index and
  // pauses until the next item is set. Only unwinding ends the loop.
  void work(CooperativeJob& job) override {
    for (;;) {
      for (size_t i = 0; i < m_leaves.size(); ++i) {
        if (m_leaves[i] == job.currentItem()) {
          m_seen.push_back(static_cast<int>(i));
          job.setResult(static_cast<int>(i));
        }
      }
      job.pause();
    }
  }

 private:
  const std::vector<const WorkItemNode*>& m_leaves;
  std::vector<int>& m_seen;
};

TEST_F(CooperativeSyncTest, RunOverTreeVisitsLeavesDepthFirstUntilStopped) {
  WorkItemNode l0, l1, l2, l3;
  WorkItemNode inner{{&l1, &l2}};
  WorkItemNode root{{&l0, &inner, &l3}};
  std::vector<const WorkItemNode*> leaves{&l0, &l1, &l2, &l3};
  std::vector<int> seen;
  LeafWork work(leaves, seen);
  CooperativeJob job(context, 8192, work);
  std::atomic<bool> stop{false};
  // The inner node is entered between l0 and l3, giving 0, 1, 2, 3, and the call answers the last
  // leaf's result.
  EXPECT_EQ(job.runOverTree(stop, root), 3);
  EXPECT_EQ(seen, (std::vector<int>{0, 1, 2, 3}));
  EXPECT_EQ(job.currentItem(), nullptr);
  stop = true;
  // The flag is already set, so no leaf is visited. The 0 is not leaf 0's answer, since `seen`
  // does not grow.
  EXPECT_EQ(job.runOverTree(stop, root), 0);
  EXPECT_EQ(seen.size(), 4u);
}

}  // namespace
}  // namespace quorrin
