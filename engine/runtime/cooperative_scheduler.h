#pragma once

#include <cstdint>

namespace quorrin {

class AppContext;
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

  // Work budget of long-running core code: each charge subtracts `units`; an
  // exhausted budget is refilled to kWorkSlice and the turn goes to the next
  // runnable thread. Passes on the cancelled-thread error of the hand-over.
  static constexpr int32_t kWorkSlice = 1000000;
  void chargeWork(int32_t units) {
    m_workBudget -= units;
    if (m_workBudget <= 0) {
      m_workBudget = kWorkSlice;
      yieldToNext();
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
  int32_t m_workBudget = kWorkSlice;
};

}  // namespace quorrin
