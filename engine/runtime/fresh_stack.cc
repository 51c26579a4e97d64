#include "runtime/fresh_stack.h"

#include <pthread.h>

#include <cstdint>
#include <memory>

#include "runtime/app_context.h"
#include "runtime/cooperative_thread.h"
#include "runtime/error_record.h"

namespace quorrin {

namespace {

// A step runs where it is called while this much stack is left (9216 bytes
// of 32-bit frames, scaled as worker stacks are), else on a new stack of
// kFreshStackBytes (scaled too).
constexpr size_t kStackMargin = 9216;
constexpr size_t kFreshStackBytes = 32768;
// On a thread the engine did not start, the lowest part of the stack may
// belong to its owner: a Java VM keeps guard zones there (16 KiB on a
// 4 KiB-page HotSpot, more with larger pages or on Android), which native
// frames must never reach. That much more is kept free on such threads.
constexpr size_t kHostGuardReserve = size_t{64} << 10;

// The lowest address of the calling thread's stack, or null when the system
// does not tell it.
const char* findStackLimit() {
  pthread_attr_t attributes;
  if (pthread_getattr_np(pthread_self(), &attributes) != 0) return nullptr;
  void* base = nullptr;
  size_t bytes = 0;
  const bool known = pthread_attr_getstack(&attributes, &base, &bytes) == 0;
  pthread_attr_destroy(&attributes);
  return known ? static_cast<const char*>(base) : nullptr;
}

// The step's thread: it never hands the turn on by its work budget, so the
// caller gets the turn back when the step has ended.
class FreshStackThread final : public CooperativeThread {
 public:
  FreshStackThread(AppContext& context, const std::function<void()>& step)
      : CooperativeThread(context), m_step(step) {
    setYieldEnabled(false);
  }

 private:
  void run() override { m_step(); }
  const std::function<void()>& m_step;
};

}  // namespace

bool stackHasRoom() {
  // Once per system thread: the stack does not move.
  thread_local const char* const limit = findStackLimit();
  static const size_t workerMargin = CooperativeThread::stackSizeFor(kStackMargin);
  const size_t margin = workerMargin + (CooperativeThread::onWorkerThread() ? 0 : kHostGuardReserve);
  const char here = 0;
  const auto at = reinterpret_cast<uintptr_t>(&here);
  const auto lowest = reinterpret_cast<uintptr_t>(limit);
  // Below the stack's lowest address the thread already runs elsewhere.
  return limit == nullptr || (at >= lowest && at - lowest >= margin);
}

void runOnFreshStack(AppContext& context, const std::function<void()>& step) {
  auto worker = std::make_unique<FreshStackThread>(context, step);
  worker->start(kFreshStackBytes);
  CooperativeScheduler& scheduler = context.scheduler();
  while (!worker->finished()) scheduler.switchTo(*worker);
  if (worker->failure()) raiseError(*worker->failure());
}

}  // namespace quorrin
