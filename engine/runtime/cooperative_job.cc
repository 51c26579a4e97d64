#include "runtime/cooperative_job.h"

#include <utility>

#include "runtime/app_context.h"
#include "runtime/error_record.h"
#include "runtime/host_clock.h"

namespace quorrin {

// The job's core thread: runs the job's work, then makes its callers
// runnable, also when the work ends by an error or a cancellation.
class CooperativeJob::JobThread final : public CooperativeThread {
 public:
  JobThread(AppContext& context, CooperativeJob& job) : CooperativeThread(context), m_job(job) {}

 private:
  struct WakeCallers {
    CooperativeJob& job;
    ~WakeCallers() { job.m_context.scheduler().wakeAll(job.m_callers); }
  };

  void run() override {
    WakeCallers wake{m_job};
    m_job.m_work.work(m_job);
  }

  void workSliceEnded() override {
    if (m_job.m_deadline == kNoDeadline || hostClockTicks() < m_job.m_deadline) return;
    m_job.m_overdue = true;
    m_job.pause();
  }

  CooperativeJob& m_job;
};

CooperativeJob::CooperativeJob(AppContext& context, size_t stackBytes, JobWork& work)
    : m_context(context), m_stackBytes(stackBytes), m_work(work), m_resume(context.scheduler()) {}

// Destroying a paused job thread cancels it and lets it unwind first.
CooperativeJob::~CooperativeJob() { m_thread.reset(); }

void CooperativeJob::startFreshThread() {
  // The old thread unwinds before the new one joins the runnable ring.
  m_thread.reset();
  m_threadKey = m_key;
  m_result = 0;
  m_thread = std::make_unique<JobThread>(m_context, *this);
  m_thread->start(m_stackBytes);
}

void CooperativeJob::startOrResume() {
  if (m_thread != nullptr && !m_thread->finished() && m_threadKey == m_key) {
    m_resume.notify();
  } else {
    startFreshThread();
  }
}

std::optional<int32_t> CooperativeJob::runUntil(int64_t deadline) {
  CooperativeScheduler& scheduler = m_context.scheduler();
  if (scheduler.mainThread() == nullptr) raiseRuntimeError(kLimitExceeded, "no scheduler");
  m_deadline = deadline;
  m_overdue = false;
  startOrResume();
  scheduler.waitIn(m_callers);
  m_deadline = kNoDeadline;
  if (m_thread->finished() && m_thread->failure()) {
    ErrorRecord error = *m_thread->failure();
    m_thread.reset();
    raiseError(error);
  }
  if (m_overdue) return std::nullopt;
  return m_result;
}

void CooperativeJob::pause() {
  m_context.scheduler().wakeAll(m_callers);
  m_resume.wait();
}

int32_t CooperativeJob::runOverTree(const std::atomic<bool>& stop, const WorkItemNode& node) {
  int32_t result = 0;
  std::vector<const WorkItemNode*> pending{&node};
  while (!pending.empty()) {
    if (stop.load(std::memory_order_seq_cst)) break;
    const WorkItemNode* item = pending.back();
    pending.pop_back();
    if (item->children.empty()) {
      m_currentItem.store(item, std::memory_order_release);
      result = run();
      m_currentItem.store(nullptr, std::memory_order_release);
    } else {
      // Children in list order: pushed last to first.
      for (auto child = item->children.rbegin(); child != item->children.rend(); ++child) {
        pending.push_back(*child);
      }
    }
  }
  return result;
}

}  // namespace quorrin
