#include "runtime/cooperative_thread.h"

#include <unistd.h>

#include <algorithm>
#include <cassert>
#include <climits>
#include <new>

#include "runtime/app_context.h"
#include "runtime/try_frame.h"

namespace quorrin {

namespace {

// The smallest stack a worker asks for, sized for 32-bit frames.
constexpr size_t kMinimumStack = 8192;
// Sanitizers make frames several times larger. GCC names them by macros,
// clang by __has_feature.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr size_t kSanitizerStackFactor = 4;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr size_t kSanitizerStackFactor = 4;
#else
constexpr size_t kSanitizerStackFactor = 1;
#endif
#else
constexpr size_t kSanitizerStackFactor = 1;
#endif

// The worker whose POSIX thread this is; null on every other thread.
thread_local const CooperativeThread* t_worker = nullptr;

}  // namespace

CooperativeThread::CooperativeThread(AppContext& context)
    : m_context(context),
      m_scheduler(context.scheduler()),
      m_heap(context, kHeapChunkSize, kHeapSmallLimit) {
  // The first record of a scheduler is its main thread, which runs already;
  // later ones join the runnable ring at its end.
  if (m_scheduler.m_current == nullptr) m_scheduler.m_main = this;
  CooperativeScheduler::insertInto(m_scheduler.m_current, *this);
}

CooperativeThread::~CooperativeThread() {
  assert(m_scheduler.m_current != this || !m_started);
  if (m_started) {
    if (!m_finished) {
      m_cancelled = true;
      m_scheduler.transfer(*this);
    }
    pthread_join(m_thread, nullptr);
  }
  m_scheduler.leaveRing(*this);
}

size_t CooperativeThread::stackSizeFor(size_t requested) {
  size_t bytes = std::max(requested, kMinimumStack);
  bytes *= std::max<size_t>(sizeof(void*) / 4, 1);
  bytes *= kSanitizerStackFactor;
  bytes = std::max(bytes, static_cast<size_t>(PTHREAD_STACK_MIN));
  size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  return (bytes + page - 1) / page * page;
}

void CooperativeThread::start(size_t stackBytes) {
  assert(!m_started && "a worker starts once");
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  size_t bytes = stackSizeFor(stackBytes);
  int status = pthread_attr_setstacksize(&attributes, bytes);
  if (status == 0) status = pthread_create(&m_thread, &attributes, &threadMain, this);
  pthread_attr_destroy(&attributes);
  if (status != 0) raiseRuntimeError(kThreadCancelled);
  m_stackBytes = bytes;
  m_started = true;
}

void CooperativeThread::setHostStack(const void* base, size_t bytes) {
  CooperativeThread* main = defaultAppContext().scheduler().mainThread();
  main->m_stackBase = base;
  main->m_stackBytes = bytes;
}

bool CooperativeThread::onWorkerThread() { return t_worker != nullptr; }

void* CooperativeThread::threadMain(void* self) {
  auto& thread = *static_cast<CooperativeThread*>(self);
  t_worker = &thread;
  // The stack's address is known only on the thread itself.
  pthread_attr_t attributes;
  if (pthread_getattr_np(pthread_self(), &attributes) == 0) {
    void* base = nullptr;
    size_t bytes = 0;
    if (pthread_attr_getstack(&attributes, &base, &bytes) == 0) thread.m_stackBase = base;
    pthread_attr_destroy(&attributes);
  }
  thread.waitForTurn();
  thread.runGuarded();
  thread.m_scheduler.finish(thread);
  return nullptr;
}

void CooperativeThread::runGuarded() {
  // The worker's outermost frame: nothing thrown leaves its thread (an
  // exception leaving a thread's start function ends the process). What is
  // not an error record is kept as one.
  try {
    withTryFrame(
        m_context,
        [&] {
          m_scheduler.afterWake(*this);
          m_running = true;
          run();
        },
        [&](const ErrorRecord& error) {
          if (!isRuntimeErrorCode3(error)) m_failure = error;
        });
  } catch (const std::bad_alloc&) {
    m_failure = makeError(kRuntimeDomain, kOutOfMemory, "memory exhausted");
  } catch (...) {
    m_failure = makeError(kRuntimeDomain, kMalformedData, "unexpected exception");
  }
  m_running = false;
}

void CooperativeThread::giveTurn() {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_hasTurn = true;
  m_condition.notify_one();
}

void CooperativeThread::waitForTurn() {
  // The predicate makes a turn given before this thread waits count, and a
  // spurious wake-up go back to waiting.
  std::unique_lock<std::mutex> lock(m_mutex);
  m_condition.wait(lock, [this] { return m_hasTurn; });
  m_hasTurn = false;
}

}  // namespace quorrin
