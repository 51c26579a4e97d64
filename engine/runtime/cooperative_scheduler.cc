#include "runtime/cooperative_scheduler.h"

#include <cassert>
#include <new>
#include <utility>

#include "runtime/app_context.h"
#include "runtime/cooperative_sync.h"
#include "runtime/cooperative_thread.h"
#include "runtime/flag_guard.h"

namespace quorrin {

namespace {

// The record of the thread that built the context; it has no run of its own.
class MainThread final : public CooperativeThread {
 public:
  using CooperativeThread::CooperativeThread;

 private:
  void run() override {}
};

}  // namespace

void CooperativeScheduler::init(AppContext& context) {
  void* block = context.memory().alloc(sizeof(MainThread));
  if (block == nullptr) raiseRuntimeError(kOutOfMemory);
  m_context = &context;
  new (block) MainThread(context);
}

void CooperativeScheduler::shutdown() {
  if (m_context == nullptr) return;
  assert(m_current == m_main && "the scheduler shuts down on its main thread");
  while (m_current->m_ringNext != m_current) {
    CooperativeThread& other = *m_current->m_ringNext;
    other.m_cancelled = true;
    park(other);
  }
  CooperativeThread* main = m_main;
  main->~CooperativeThread();
  m_context->memory().free(main);
  m_main = nullptr;
  m_current = nullptr;
  m_context = nullptr;
}

void CooperativeScheduler::switchTo(CooperativeThread& target) {
  CooperativeThread& self = *m_current;
  if (&target == &self) return;
  transfer(target);
  afterWake(self);
}

void CooperativeScheduler::yieldToNext() {
  CooperativeThread& self = *m_current;
  CooperativeThread* next = self.m_ringNext;
  if (next == &self) return;
  if (next == m_main && next->m_ringNext == &self) return;
  switchTo(*next);
}

void CooperativeScheduler::park(CooperativeThread& thread) {
  assert(&thread != m_current && "the running thread cannot be parked");
  leaveRing(thread);
  insertInto(m_parked, thread);
}

void CooperativeScheduler::waitIn(CooperativeThread*& ring) {
  CooperativeThread& self = *m_current;
  CooperativeThread* next = self.m_ringNext;
  if (next == &self) raiseRuntimeError(kLimitExceeded, "no other core thread can run");
  leaveRing(self);
  insertInto(ring, self);
  handOver(self, *next);
  afterWake(self);
}

void CooperativeScheduler::wakeFirst(CooperativeThread*& ring) {
  if (ring == nullptr) return;
  CooperativeThread& thread = *ring;
  leaveRing(thread);
  insertInto(m_current, thread);
}

void CooperativeScheduler::wakeAll(CooperativeThread*& ring) {
  while (ring != nullptr) wakeFirst(ring);
}

void CooperativeScheduler::queueTask(CooperativeTask& task) {
  task.addRef();
  task.m_nextTask = nullptr;
  if (m_lastTask != nullptr) {
    m_lastTask->m_nextTask = &task;
  } else {
    m_firstTask = &task;
  }
  m_lastTask = &task;
}

void CooperativeScheduler::drainTasks() {
  while (m_firstTask != nullptr) {
    // The queue's reference passes to this scope, which drops it even when
    // the task raises.
    RCPtr<CooperativeTask> task = RCPtr<CooperativeTask>::adopt(*m_context, m_firstTask);
    m_firstTask = task->m_nextTask;
    if (m_firstTask == nullptr) m_lastTask = nullptr;
    task->m_nextTask = nullptr;
    task->run(*m_context);
    task->finish();
  }
}

void CooperativeScheduler::runUntil(Clock clock, int64_t deadline) {
  if (m_current != m_main || !m_idle) return;
  drainTasks();
  do {
    if (clock() >= deadline) return;
    yieldToNext();
    drainTasks();
  } while (m_current->m_ringNext != m_current || m_current != m_main);
}

bool CooperativeScheduler::currentMayYield() const {
  return m_current != nullptr && m_current->m_yieldEnabled;
}

void CooperativeScheduler::endWorkSlice() {
  m_current->workSliceEnded();
  yieldToNext();
}

void CooperativeScheduler::setPendingCallback(Callback callback, void* argument,
                                              CooperativeThread* resume) {
  m_pendingCallback = callback;
  m_pendingArgument = argument;
  m_resumeAfterCallback = resume;
}

void CooperativeScheduler::transfer(CooperativeThread& target) { handOver(*m_current, target); }

void CooperativeScheduler::handOver(CooperativeThread& self, CooperativeThread& target) {
  assert(!target.m_finished && "a finished thread never takes the turn again");
  makeCurrent(target);
  target.m_resumer = &self;
  target.giveTurn();
  // From here until the turn comes back only `target`'s side touches the
  // context.
  self.waitForTurn();
}

void CooperativeScheduler::afterWake(CooperativeThread& self) {
  if (self.m_cancelled) raiseThreadAborted(*this);
  if (m_pendingCallback == nullptr) return;
  Callback callback = std::exchange(m_pendingCallback, nullptr);
  void* argument = std::exchange(m_pendingArgument, nullptr);
  CooperativeThread* resume = std::exchange(m_resumeAfterCallback, nullptr);
  {
    FlagGuard busy(self.threadContext(), m_idle, false);
    callback(argument);
  }
  if (resume != nullptr) switchTo(*resume);
}

void CooperativeScheduler::finish(CooperativeThread& worker) {
  worker.m_finished = true;
  leaveRing(worker);
  // No thread may give the turn back to a finished one: those that would go
  // back to the worker go back to the main thread instead.
  for (CooperativeThread* ring : {m_current, m_parked}) {
    CooperativeThread* thread = ring;
    while (thread != nullptr) {
      if (thread->m_resumer == &worker) thread->m_resumer = nullptr;
      thread = thread->m_ringNext == ring ? nullptr : thread->m_ringNext;
    }
  }
  // The turn goes back to the thread that handed it over, unless that one
  // waits in an event's, a lock's or a job's ring: then to the next runnable
  // thread, which a wait must not be woken for.
  CooperativeThread* next = worker.m_resumer != nullptr ? worker.m_resumer : m_main;
  bool waiting = next->m_ringHead != &m_current && next->m_ringHead != &m_parked &&
                 next->m_ringHead != nullptr;
  if (waiting && m_current != nullptr) next = m_current;
  makeCurrent(*next);
  // The worker's last touch of shared state: once `next` has the turn it may
  // destroy the record.
  next->giveTurn();
}

void CooperativeScheduler::makeCurrent(CooperativeThread& thread) {
  if (thread.m_ringHead != &m_current) {
    leaveRing(thread);
    insertInto(m_current, thread);
  }
  m_current = &thread;
}

void CooperativeScheduler::insertInto(CooperativeThread*& head, CooperativeThread& thread) {
  if (head == nullptr) {
    thread.m_ringNext = &thread;
    thread.m_ringPrevious = &thread;
    head = &thread;
  } else if (&thread != head) {
    // At the ring's end, just before its head.
    thread.m_ringNext = head;
    thread.m_ringPrevious = head->m_ringPrevious;
    head->m_ringPrevious->m_ringNext = &thread;
    head->m_ringPrevious = &thread;
  }
  thread.m_ringHead = &head;
}

void CooperativeScheduler::leaveRing(CooperativeThread& thread) {
  CooperativeThread** head = thread.m_ringHead;
  if (head == nullptr) return;
  if (thread.m_ringNext == &thread) {
    *head = nullptr;
  } else {
    thread.m_ringPrevious->m_ringNext = thread.m_ringNext;
    thread.m_ringNext->m_ringPrevious = thread.m_ringPrevious;
    if (*head == &thread) *head = thread.m_ringNext;
  }
  thread.m_ringNext = nullptr;
  thread.m_ringPrevious = nullptr;
  thread.m_ringHead = nullptr;
}

void raiseThreadAborted(CooperativeScheduler& scheduler) {
  scheduler.current()->m_cancelled = false;
  raiseRuntimeError(kThreadCancelled);
}

}  // namespace quorrin
