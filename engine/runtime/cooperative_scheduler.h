#pragma once

#include <climits>
#include <cstdint>

namespace quorrin {

class AppContext;
class CooperativeTask;
class CooperativeThread;
class CooperativeScheduler;

// Clears the running thread's cancellation and raises {"quorrin_runtime", 3,
// flag 1}.
[[noreturn]] void raiseThreadAborted(CooperativeScheduler& scheduler);

// The core threads of one context, of which exactly one runs at a time: the
// running thread is the head of the runnable ring; threads set aside wait in
// the parked ring. Control passes by giving the target the turn and waiting for
// one's own.
class CooperativeScheduler {
 public:
  using Callback = void (*)(void* argument);

  CooperativeScheduler() = default;
  CooperativeScheduler(const CooperativeScheduler&) = delete;
  CooperativeScheduler& operator=(const CooperativeScheduler&) = delete;

  // Builds the main thread record for the calling thread, in a block of the
  // context's MemoryContext. Raises runtime code 0 when that block cannot be
  // had.
  void init(AppContext& context);
  // Cancels every other thread of the runnable ring and parks it, then
  // destroys and frees the main thread record. Runs on the main thread; does
  // nothing for a scheduler that was never initialised or is shut down.
  void shutdown();

  [[nodiscard]] CooperativeThread* mainThread() const { return m_main; }
  [[nodiscard]] CooperativeThread* current() const { return m_current; }
  [[nodiscard]] CooperativeThread* parked() const { return m_parked; }
  // True while no pending callback runs.
  [[nodiscard]] bool idle() const { return m_idle; }

  // Hands the turn to `target` (taken into the runnable ring when parked) and
  // waits until the running thread gets it back. On waking, raises
  // {"quorrin_runtime", 3, flag 1} when cancelled, else runs a pending callback.
  void switchTo(CooperativeThread& target);
  // Hands the turn to the next thread of the runnable ring; when the main
  // thread is the only other member it is skipped and nothing happens.
  void yieldToNext();
  // Moves a thread into the parked ring.
  void park(CooperativeThread& thread);

  // Moves the running thread into `ring` (a wait ring of an event, a lock or
  // a job) and hands the turn to the next runnable thread; returns when
  // another thread has made it runnable again and handed it the turn. Raises
  // {"quorrin_runtime", 3, flag 1} when cancelled meanwhile, and runtime code
  // 1 when no other thread is runnable (nothing could ever wake it).
  void waitIn(CooperativeThread*& ring);
  // Moves the first thread, or every thread, of a wait ring to the end of the
  // runnable ring; the running thread stays current.
  void wakeFirst(CooperativeThread*& ring);
  void wakeAll(CooperativeThread*& ring);

  // Tasks queued for the main thread: `queueTask` adds a reference;
  // `drainTasks` runs each queued task in order, notifies its event and drops
  // the reference (errors unwind through it).
  void queueTask(CooperativeTask& task);
  void drainTasks();
  // The host clock in ticks (1000000 per second).
  using Clock = int64_t (*)();
  // On the main thread with no callback running: drains the tasks, then hands
  // the turn round the runnable threads (draining the tasks after each round)
  // until none but the main thread is left or the clock reaches `deadline`.
  // Errors of the tasks end it and are passed on; anything else does nothing.
  void runUntil(Clock clock, int64_t deadline);

  // Work budget of long-running core code: each charge subtracts `units`; an
  // exhausted budget is refilled to kWorkSlice, the running thread is told
  // that its slice ended (CooperativeThread::workSliceEnded) and the turn goes
  // to the next runnable thread, when the running thread allows yielding.
  // Otherwise the budget keeps falling (it stops at the lowest int32 value
  // instead of wrapping). Passes on the cancelled-thread error of the
  // hand-over.
  static constexpr int32_t kWorkSlice = 1000000;
  void chargeWork(int32_t units) {
    m_workBudget = units > 0 && m_workBudget < INT32_MIN + units ? INT32_MIN : m_workBudget - units;
    if (m_workBudget <= 0 && currentMayYield()) {
      m_workBudget = kWorkSlice;
      endWorkSlice();
    }
  }
  [[nodiscard]] int32_t workBudget() const { return m_workBudget; }
  // A callback that the next thread to wake runs once, then hands the turn to
  // `resume` when given.
  void setPendingCallback(Callback callback, void* argument, CooperativeThread* resume);

 private:
  friend class CooperativeThread;

  // Makes `target` current, gives it the turn and waits for the caller's.
  void transfer(CooperativeThread& target);
  // The same from `self`, which has already left the runnable ring.
  void handOver(CooperativeThread& self, CooperativeThread& target);
  [[nodiscard]] bool currentMayYield() const;
  void endWorkSlice();
  void afterWake(CooperativeThread& self);
  // Ring bookkeeping.
  void makeCurrent(CooperativeThread& thread);
  static void insertInto(CooperativeThread*& head, CooperativeThread& thread);
  void leaveRing(CooperativeThread& thread);
  // The worker's last act: leaves the rings and gives the turn back.
  void finish(CooperativeThread& worker);

  AppContext* m_context = nullptr;
  CooperativeThread* m_main = nullptr;
  CooperativeThread* m_current = nullptr;
  CooperativeThread* m_parked = nullptr;
  CooperativeThread* m_resumeAfterCallback = nullptr;
  bool m_idle = true;
  Callback m_pendingCallback = nullptr;
  void* m_pendingArgument = nullptr;
  CooperativeTask* m_firstTask = nullptr;
  CooperativeTask* m_lastTask = nullptr;
  int32_t m_workBudget = kWorkSlice;
};

}  // namespace quorrin
