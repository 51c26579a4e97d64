#pragma once

#include <pthread.h>

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <optional>

#include "runtime/cooperative_scheduler.h"
#include "runtime/error_record.h"
#include "runtime/thread_context.h"
#include "runtime/transient_heap.h"

namespace quorrin {

class AppContext;

// A core thread: a POSIX thread that runs only while it holds its context's
// turn, so the runtime's per-context state needs no locks. Each has its own
// clean-up state and transient heap. A worker joins the runnable ring when
// built; `start` creates its POSIX thread, which waits for its first turn.
class CooperativeThread {
 public:
  // Transient heap of every core thread.
  static constexpr uint32_t kHeapChunkSize = 4096;
  static constexpr uint32_t kHeapSmallLimit = 1024;

  explicit CooperativeThread(AppContext& context);
  CooperativeThread(const CooperativeThread&) = delete;
  CooperativeThread& operator=(const CooperativeThread&) = delete;
  // A started worker that has not finished is cancelled and given the turn so
  // that it unwinds, then joined; the caller must be the running core thread.
  virtual ~CooperativeThread();

  [[nodiscard]] AppContext& context() const { return m_context; }
  [[nodiscard]] ThreadContext& threadContext() { return m_threadContext; }
  [[nodiscard]] TransientHeap& transientHeap() { return m_heap; }

  // Creates the worker's POSIX thread with a stack of at least `stackBytes`
  // (see stackSizeFor). Raises {"quorrin_runtime", 3, flag 1} when the system
  // refuses the thread.
  void start(size_t stackBytes);

  // Makes the thread raise {"quorrin_runtime", 3, flag 1} when it next gets the
  // turn back, so that it unwinds completely.
  void cancel() { m_cancelled = true; }
  [[nodiscard]] bool cancelled() const { return m_cancelled; }
  [[nodiscard]] bool running() const { return m_running; }
  [[nodiscard]] bool finished() const { return m_finished; }
  // The error that ended the worker's run, other than its cancellation.
  [[nodiscard]] const std::optional<ErrorRecord>& failure() const { return m_failure; }

  // Whether the work budget may hand the turn on while this thread runs (set
  // when built).
  [[nodiscard]] bool yieldEnabled() const { return m_yieldEnabled; }
  void setYieldEnabled(bool enabled) { m_yieldEnabled = enabled; }

  // The stack this thread runs on, when known: a worker's own stack once
  // started, the host's as recorded by setHostStack; null and 0 otherwise.
  [[nodiscard]] const void* stackBase() const { return m_stackBase; }
  [[nodiscard]] size_t stackBytes() const { return m_stackBytes; }
  // Records the host thread's stack in the main thread record of the default
  // context, so that stack-room checks also work on the host's thread.
  static void setHostStack(const void* base, size_t bytes);

  // The stack a worker gets for a request: at least 8192 bytes as asked for
  // 32-bit frames, scaled for the word size and for sanitizer builds, never
  // below the system's minimum, whole pages.
  [[nodiscard]] static size_t stackSizeFor(size_t requested);

  // Whether the calling POSIX thread is a started worker. A worker runs code
  // only while it holds its scheduler's turn, so the thread that handed the
  // turn over waits for it meanwhile.
  [[nodiscard]] static bool onWorkerThread();

 protected:
  // The worker's work; runs on its own thread while it holds the turn.
  virtual void run() = 0;
  // Called on this thread when it used up a work slice
  // (CooperativeScheduler::chargeWork), before the turn goes on.
  virtual void workSliceEnded() {}

 private:
  friend class CooperativeScheduler;
  friend void raiseThreadAborted(CooperativeScheduler& scheduler);

  static void* threadMain(void* self);
  void runGuarded();
  // Gives the turn to this thread; never blocks the caller.
  void giveTurn();
  // Blocks until this thread is given the turn.
  void waitForTurn();

  AppContext& m_context;
  CooperativeScheduler& m_scheduler;
  pthread_t m_thread{};
  bool m_started = false;
  // The turn: set by the thread that hands over, taken by this thread when it
  // wakes. Guarded by m_mutex; m_condition signals it.
  std::mutex m_mutex;
  std::condition_variable m_condition;
  bool m_hasTurn = false;
  bool m_cancelled = false;
  bool m_running = false;
  bool m_finished = false;
  bool m_yieldEnabled = true;
  const void* m_stackBase = nullptr;
  size_t m_stackBytes = 0;
  std::optional<ErrorRecord> m_failure;
  // The thread that last handed the turn to this one; it gets the turn back
  // when this worker finishes.
  CooperativeThread* m_resumer = nullptr;
  ThreadContext m_threadContext;
  TransientHeap m_heap;
  // Ring membership: the scheduler's runnable or parked ring, or none.
  CooperativeThread* m_ringNext = nullptr;
  CooperativeThread* m_ringPrevious = nullptr;
  CooperativeThread** m_ringHead = nullptr;
};

}  // namespace quorrin
