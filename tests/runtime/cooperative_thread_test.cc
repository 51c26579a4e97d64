/*
 * Runs workers and the main thread against one cooperative scheduler and checks who holds the
 * turn, how a worker ends and what is left behind. Nothing runs in a worker body until the test
 * hands it the turn, and the body gives it back by switching to the main thread, by yielding or by
 * finishing. Because only the holder of the turn runs, both sides share plain variables and one
 * log without locks, and the order of log entries is the order of execution. Cancelling takes two
 * steps: the mark, then one more turn in which the waiting worker unwinds.
 */
#include "runtime/cooperative_thread.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <climits>
#include <functional>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "runtime/app_context.h"
#include "runtime/counted.h"
#include "runtime/try_frame.h"
#include "worker_thread.h"

namespace quorrin {
namespace {

constexpr size_t kStack = 64 * 1024;

using quorrin::testing::Worker;

// Leaves a mark in the log when its last reference goes. The entry shows that a worker's stack was
// really unwound, since the handle to it lives inside the worker body.
class Tracked final : public CountedObject {
 public:
  explicit Tracked(std::vector<std::string>& log) : m_log(log) {}
  ~Tracked() override { m_log.push_back("released"); }

 private:
  // Held by reference, so the log has to outlive each object that writes to it.
  std::vector<std::string>& m_log;
};

class CooperativeThreadTest : public ::testing::Test {
 protected:
  CooperativeScheduler& scheduler() { return context.scheduler(); }
  // Called from a worker body, this returns only when that worker is given the turn again, or
  // leaves by an error if it was cancelled meanwhile.
  void toMain() { scheduler().switchTo(*scheduler().mainThread()); }

  // Declared before the log and so destroyed after it. Workers are locals of the test bodies and
  // are gone before either.
  AppContext context;
  std::vector<std::string> log;
};

TEST_F(CooperativeThreadTest, TwoThreadsHandOverManyTimesOneAtATime) {
  constexpr int kRounds = 5000;
  int counter = 0;
  const CooperativeThread* running = nullptr;
  int overlaps = 0;
  // Each side marks the turn as its own, works, and checks that nobody else
  // came in before it hands over.
  auto slice = [&](const CooperativeThread* self) {
    // A non-null value here means the other side was interrupted between taking and clearing its
    // mark. The second check catches a side that came in during the increment.
    if (running != nullptr) ++overlaps;
    running = self;
    ++counter;
    if (running != self) ++overlaps;
    running = nullptr;
  };
  Worker* workerAddress = nullptr;
  Worker worker(context, [&] {
    EXPECT_EQ(&context.threadContext(), &workerAddress->threadContext());
    EXPECT_TRUE(workerAddress->running());
    for (int round = 0; round < kRounds; ++round) {
      slice(workerAddress);
      toMain();
    }
  });
  // Has to be set before the worker first gets the turn, because its body dereferences the pointer
  // at once.
  workerAddress = &worker;
  worker.start(kStack);
  for (int round = 0; round < kRounds; ++round) {
    slice(scheduler().mainThread());
    scheduler().switchTo(worker);
    // One slice on each side per round: after round 0 the counter is 2, after round 1 it is 4, and
    // after the last round 10000. A lost or doubled hand-over shows in the round where it happens.
    ASSERT_EQ(counter, 2 * round + 2);
    ASSERT_EQ(scheduler().current(), scheduler().mainThread());
  }
  // After 5000 rounds the worker still waits inside its last hand-over, so it takes one extra turn
  // for the loop condition to fail.
  scheduler().switchTo(worker);  // the worker leaves its loop and finishes
  EXPECT_TRUE(worker.finished());
  EXPECT_FALSE(worker.running());
  EXPECT_FALSE(worker.failure().has_value());
  EXPECT_EQ(overlaps, 0);
  EXPECT_EQ(scheduler().current(), scheduler().mainThread());
}

TEST_F(CooperativeThreadTest, CancelledThreadRaisesCode3FromItsHandOverAndUnwinds) {
  ErrorRecord seen{};
  Worker worker(context, [&] {
    // Held outside the try frame, so it is released only if the error goes on past the handler.
    RCPtr<Tracked> held = newCounted<Tracked>(context, log);
    withTryFrame(
        context,
        [&] {
          toMain();
          log.push_back("resumed normally");
        },
        [&](const ErrorRecord& error) {
          seen = error;
          // Sends the cancellation on out of the handler. If the handler just returned, the body
          // would continue after the frame and log "not reached".
          passOnThreadCancel(error);
        });
    log.push_back("not reached");
  });
  worker.start(kStack);
  scheduler().switchTo(worker);
  worker.cancel();
  // The error comes out of the hand-over the worker is waiting in, so the worker needs the turn
  // once more to unwind.
  scheduler().switchTo(worker);
  EXPECT_STREQ(seen.category, kRuntimeDomain);
  EXPECT_EQ(seen.code, 3);
  EXPECT_EQ(seen.flag, 1);
  EXPECT_EQ(log, (std::vector<std::string>{"released"}));
  EXPECT_TRUE(worker.finished());
  // A finished worker no longer counts as cancelled, and the cancellation is not kept as a
  // failure, unlike other errors that end a body.
  EXPECT_FALSE(worker.cancelled());
  EXPECT_FALSE(worker.failure().has_value());
}

TEST_F(CooperativeThreadTest, ParkedThreadCancelledAndResumedUnwinds) {
  Worker worker(context, [&] {
    try {
      toMain();
    } catch (const ErrorRecord& error) {
      log.push_back("raised " + std::to_string(error.code) + " flag " +
                    std::to_string(error.flag));
      // Rethrown so that the cancellation still ends the body after it has been logged.
      throw;
    }
  });
  worker.start(kStack);
  scheduler().switchTo(worker);
  scheduler().park(worker);
  EXPECT_EQ(scheduler().parked(), &worker);
  worker.cancel();
  // A parked thread can be switched to directly. It leaves the parked list on the way, which is
  // empty once the worker has finished.
  scheduler().switchTo(worker);
  EXPECT_EQ(log, (std::vector<std::string>{"raised 3 flag 1"}));
  EXPECT_TRUE(worker.finished());
  EXPECT_EQ(scheduler().parked(), nullptr);
}

TEST_F(CooperativeThreadTest, ErrorEndingAWorkerIsKeptNotFatal) {
  // Nothing in the body catches this error. It stops at the worker's edge and is read from the
  // main thread afterwards, code and detail included.
  Worker worker(context, [] { raiseRuntimeError(kMalformedData, "bad page"); });
  worker.start(kStack);
  scheduler().switchTo(worker);
  ASSERT_TRUE(worker.failure().has_value());
  EXPECT_EQ(worker.failure()->code, kMalformedData);
  EXPECT_STREQ(worker.failure()->detail, "bad page");
  EXPECT_TRUE(worker.finished());
}

TEST_F(CooperativeThreadTest, AnyExceptionEndingAWorkerIsKeptAsAnError) {
  // Anything thrown past a thread's start function would end the process.
  struct Case {
    std::function<void()> body;
    int32_t code;
  };
  // An allocation failure keeps its own code, while a standard exception and a bare int both end
  // up as malformed data.
  const Case cases[] = {
      {[] { throw std::bad_alloc(); }, kOutOfMemory},
      {[] { throw std::runtime_error("broken"); }, kMalformedData},
      {[] { throw 42; }, kMalformedData},
  };
  for (const Case& c : cases) {
    Worker worker(context, c.body);
    worker.start(kStack);
    scheduler().switchTo(worker);
    ASSERT_TRUE(worker.failure().has_value());
    EXPECT_STREQ(worker.failure()->category, kRuntimeDomain);
    EXPECT_EQ(worker.failure()->code, c.code);
    EXPECT_TRUE(worker.finished());
  }
}

// The worker is left waiting in its hand-over with a counted object on its stack. Leaving the
// block must resume it just to unwind: "released" is logged, and the line after the hand-over
// never runs.
TEST_F(CooperativeThreadTest, DestroyingAWaitingWorkerUnwindsItFirst) {
  {
    Worker worker(context, [&] {
      RCPtr<Tracked> held = newCounted<Tracked>(context, log);
      toMain();
      log.push_back("not reached");
    });
    worker.start(kStack);
    scheduler().switchTo(worker);
  }
  EXPECT_EQ(log, (std::vector<std::string>{"released"}));
  EXPECT_EQ(scheduler().current(), scheduler().mainThread());
}

// The thread is started but never given the turn, so its destruction must end it without entering
// the body.
TEST_F(CooperativeThreadTest, DestroyingAWorkerThatNeverRanJoinsIt) {
  { Worker worker(context, [&] { log.push_back("ran"); }); worker.start(kStack); }
  EXPECT_TRUE(log.empty());
}

TEST_F(CooperativeThreadTest, YieldGoesRoundTheRingAndSkipsALoneMain) {
  Worker* second = nullptr;
  Worker first(context, [&] {
    log.push_back("first");
    scheduler().yieldToNext();
    log.push_back("first again");
  });
  Worker secondWorker(context, [&] {
    log.push_back("second");
    scheduler().yieldToNext();  // to the main thread
  });
  second = &secondWorker;
  first.start(kStack);
  second->start(kStack);
  // One yield from here goes through the whole ring: the first worker logs and yields, the second
  // logs and yields, and the turn is back in this test with two entries.
  scheduler().yieldToNext();
  EXPECT_EQ(log, (std::vector<std::string>{"first", "second"}));
  scheduler().switchTo(first);  // finishes and comes back here
  EXPECT_EQ(log.back(), "first again");

  // With only the main thread besides it, a worker's yield stays put.
  Worker lone(context, [&] {
    scheduler().yieldToNext();
    log.push_back("lone kept the turn");
  });
  // The first worker has finished, so parking the second, still waiting inside its yield, leaves
  // just the main thread and the lone worker in the ring.
  scheduler().park(*second);
  lone.start(kStack);
  scheduler().switchTo(lone);
  EXPECT_EQ(log.back(), "lone kept the turn");
}

struct CallbackProbe {
  CooperativeScheduler* scheduler;
  // Starts as true so that a false afterwards can only have been written by the callback.
  bool idleInside = true;
  int calls = 0;
};

void probeCallback(void* argument) {
  auto* probe = static_cast<CallbackProbe*>(argument);
  // Sampled while the callback is running, when the scheduler must not report itself idle. The
  // test checks that it does again afterwards.
  probe->idleInside = probe->scheduler->idle();
  ++probe->calls;
}

TEST_F(CooperativeThreadTest, PendingCallbackRunsOnceOnWakingThenResumes) {
  CallbackProbe probe{&scheduler()};
  Worker worker(context, [&] { log.push_back("worker ran"); });
  worker.start(kStack);
  // The worker runs the callback as it wakes, then gives the turn straight
  // back before its own run.
  scheduler().setPendingCallback(probeCallback, &probe, scheduler().mainThread());
  // This turn is used up by the callback, so the body has not logged anything yet. The next switch
  // runs the body, and the call count stays at 1.
  scheduler().switchTo(worker);
  EXPECT_EQ(probe.calls, 1);
  EXPECT_FALSE(probe.idleInside);
  EXPECT_TRUE(scheduler().idle());
  EXPECT_TRUE(log.empty());
  scheduler().switchTo(worker);
  EXPECT_EQ(log, (std::vector<std::string>{"worker ran"}));
  EXPECT_EQ(probe.calls, 1);
}

TEST_F(CooperativeThreadTest, ShutdownCancelsAndParksWorkersAndFreesOnlyTheMainRecord) {
  // Taken before the workers exist. The later drop to zero, with both workers still alive, shows
  // that their records are not part of this memory.
  uint32_t inUse = context.memory().inUse();
  Worker a(context, [] {});
  Worker b(context, [] {});
  context.shutdown();
  EXPECT_TRUE(a.cancelled());
  EXPECT_TRUE(b.cancelled());
  EXPECT_EQ(scheduler().current(), nullptr);
  EXPECT_EQ(scheduler().mainThread(), nullptr);
  CooperativeThread* parked = scheduler().parked();
  // Either worker may head the parked list; the test leaves the order open.
  ASSERT_TRUE(parked == &a || parked == &b);
  EXPECT_LT(context.memory().inUse(), inUse);
  EXPECT_EQ(context.memory().inUse(), 0u);
}

TEST_F(CooperativeThreadTest, ShutdownOfAnUninitialisedSchedulerDoesNothing) {
  // Default-constructed and never tied to a context, so it has no main thread to free.
  CooperativeScheduler idle;
  idle.shutdown();
  EXPECT_EQ(idle.current(), nullptr);
}

TEST_F(CooperativeThreadTest, StacksAreScaledAndNeverBelowTheSystemMinimum) {
  size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  for (size_t requested : {size_t{0}, size_t{100}, size_t{8192}, size_t{1} << 20}) {
    SCOPED_TRACE(requested);
    size_t bytes = CooperativeThread::stackSizeFor(requested);
    EXPECT_GE(bytes, static_cast<size_t>(PTHREAD_STACK_MIN));
    // Requests under 8192 count as 8192, then scale with the pointer size. With 8-byte pointers
    // the factor is 2: a request of 100 needs at least 16384 bytes, and one of 1048576 at least
    // 2097152. With 4-byte pointers the factor is 1.
    EXPECT_GE(bytes, std::max<size_t>(requested, 8192) * (sizeof(void*) / 4));
    EXPECT_EQ(bytes % page, 0u);
  }
}

}  // namespace
}  // namespace quorrin
