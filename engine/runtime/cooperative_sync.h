#pragma once

#include <cstdint>

#include "runtime/counted.h"
#include "runtime/unwindable.h"

namespace quorrin {

class AppContext;
class CooperativeScheduler;
class CooperativeThread;

// An event core threads wait on. `notify` sets it and makes the first
// waiting thread runnable (clearing it again), or every waiting thread when
// it broadcasts; the running thread stays current, the woken ones run when
// the turn reaches them. A wait always parks the thread until a notify.
class CooperativeEvent {
 public:
  explicit CooperativeEvent(CooperativeScheduler& scheduler, bool broadcast = false)
      : m_scheduler(scheduler), m_broadcast(broadcast) {}
  // Threads still waiting become runnable, so none waits on a dead event.
  ~CooperativeEvent();
  CooperativeEvent(const CooperativeEvent&) = delete;
  CooperativeEvent& operator=(const CooperativeEvent&) = delete;

  void notify();
  // Parks the running thread until a notify wakes it (see
  // CooperativeScheduler::waitIn for the errors).
  void wait();
  [[nodiscard]] bool signalled() const { return m_signalled; }
  [[nodiscard]] bool hasWaiters() const { return m_waiters != nullptr; }

 private:
  CooperativeScheduler& m_scheduler;
  CooperativeThread* m_waiters = nullptr;
  bool m_broadcast;
  bool m_signalled = false;
};

// A lock of core threads (a count, 1 when free): a thread that finds it taken
// waits until a release makes it runnable, then tries again.
class CooperativeLock {
 public:
  explicit CooperativeLock(CooperativeScheduler& scheduler) : m_scheduler(scheduler) {}
  ~CooperativeLock();
  CooperativeLock(const CooperativeLock&) = delete;
  CooperativeLock& operator=(const CooperativeLock&) = delete;

  void acquire();
  // Count plus 1; the first waiting thread becomes runnable.
  void release();
  [[nodiscard]] int32_t count() const { return m_count; }

 private:
  CooperativeScheduler& m_scheduler;
  CooperativeThread* m_waiters = nullptr;
  int32_t m_count = 1;
};

// Holds a lock for a scope: a clean-up record on the running thread's chain,
// so that the lock is released also when an error unwinds past it.
class CooperativeLockHolder final : public Unwindable {
 public:
  CooperativeLockHolder(AppContext& context, CooperativeLock& lock);
  ~CooperativeLockHolder() override;
  CooperativeLockHolder(const CooperativeLockHolder&) = delete;
  CooperativeLockHolder& operator=(const CooperativeLockHolder&) = delete;

  void unwind() override;

 private:
  CooperativeLock* m_lock;
};

// Work queued for the scheduler's main thread (CooperativeScheduler::queueTask,
// drainTasks). Threads that need its result wait for it with `waitUntilDone`.
class CooperativeTask : public CountedObject {
 public:
  explicit CooperativeTask(CooperativeScheduler& scheduler) : m_done(scheduler, true) {}

  // Answers at once when the task has run; otherwise parks the running
  // thread until it has.
  void waitUntilDone();
  [[nodiscard]] bool done() const { return m_finished; }

 protected:
  virtual void run(AppContext& context) = 0;

 private:
  friend class CooperativeScheduler;

  void finish() {
    m_finished = true;
    m_done.notify();
  }

  CooperativeEvent m_done;
  CooperativeTask* m_nextTask = nullptr;
  bool m_finished = false;
};

}  // namespace quorrin
