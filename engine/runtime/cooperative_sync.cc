/*
 * Parks core threads in waiter lists owned by events and locks, and makes them runnable again on
 * notify, release or destruction.
 */
#include "runtime/cooperative_sync.h"

#include "runtime/app_context.h"
#include "runtime/cooperative_scheduler.h"

namespace quorrin {

CooperativeEvent::~CooperativeEvent() { m_scheduler.wakeAll(m_waiters); }

void CooperativeEvent::notify() {
  m_signalled = true;
  if (m_broadcast) {
    m_scheduler.wakeAll(m_waiters);
  } else if (m_waiters != nullptr) {
    m_scheduler.wakeFirst(m_waiters);
    m_signalled = false;
  }
}

void CooperativeEvent::wait() { m_scheduler.waitIn(m_waiters); }

CooperativeLock::~CooperativeLock() { m_scheduler.wakeAll(m_waiters); }

// Being woken reserves nothing: another thread may take the count first, so it is tested again
// after each wait.
void CooperativeLock::acquire() {
  while (m_count <= 0) m_scheduler.waitIn(m_waiters);
  --m_count;
}

void CooperativeLock::release() {
  ++m_count;
  m_scheduler.wakeFirst(m_waiters);
}

CooperativeLockHolder::CooperativeLockHolder(AppContext& context, CooperativeLock& lock)
    : m_lock(&lock) {
  // Linked only once the lock is held, so an error raised while waiting releases nothing.
  lock.acquire();
  linkOnCurrentThread(context, *this);
}

CooperativeLockHolder::~CooperativeLockHolder() {
  unwindNewerRecords();
  unwind();
}

void CooperativeLockHolder::unwind() {
  // The destructor calls this again after an error's unwind; the lock is still released once.
  if (m_lock == nullptr) return;
  m_lock->release();
  m_lock = nullptr;
  unlink();
}

void CooperativeTask::waitUntilDone() {
  while (!m_finished) m_done.wait();
}

}  // namespace quorrin
