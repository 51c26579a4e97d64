#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

#include "runtime/cooperative_sync.h"
#include "runtime/cooperative_thread.h"

namespace quorrin {

class AppContext;

// A node of a tree of work items (CooperativeJob::runOverTree): a node
// without children is an item the job runs for.
struct WorkItemNode {
  std::vector<const WorkItemNode*> children;
};

class CooperativeJob;

// The body of a job, run on the job's thread. It must outlive the job.
class JobWork {
 public:
  virtual ~JobWork() = default;
  virtual void work(CooperativeJob& job) = 0;
};

// Long work that runs on a core thread of its own and hands results to its
// caller in steps: `run` starts the job (or resumes it where it paused) and
// returns when the job pauses or ends. The work runs on the job thread and
// calls `pause` to hand the turn back to the callers. A job that is
// destroyed while paused is cancelled: its work raises
// {"quorrin_runtime", 3, flag 1} from `pause` and unwinds.
class CooperativeJob {
 public:
  // `stackBytes`: the job thread's stack (at least 8192 bytes).
  CooperativeJob(AppContext& context, size_t stackBytes, JobWork& work);
  ~CooperativeJob();
  CooperativeJob(const CooperativeJob&) = delete;
  CooperativeJob& operator=(const CooperativeJob&) = delete;

  // Starts a new job thread when there is none, it has finished, or the key
  // changed; otherwise resumes the paused one. Returns when the job pauses or
  // ends, with the job's result. An error that ended the job is raised again
  // here (its thread destroyed first). Raises runtime code 1 when the context
  // has no scheduler.
  int32_t run() { return *runUntil(kNoDeadline); }
  // The same, but a job still working when the host clock (hostClockTicks)
  // has reached `deadline` hands the turn back at the end of its work slice
  // (CooperativeScheduler::chargeWork): the answer is then empty, and the
  // next run goes on where the job stopped.
  std::optional<int32_t> runUntil(int64_t deadline);
  // The same start or resume, without waiting for the job.
  void startOrResume();
  // Runs the job once for every leaf of the tree under `node`, depth first in
  // child order, with the leaf as the current item; stops before a node when
  // `stop` is set (another thread may set it). Answers the last run's result
  // (0 when none ran).
  int32_t runOverTree(const std::atomic<bool>& stop, const WorkItemNode& node);

  // A new key makes the next run start a fresh job thread.
  void setKey(uint64_t key) { m_key = key; }
  [[nodiscard]] const WorkItemNode* currentItem() const {
    return m_currentItem.load(std::memory_order_acquire);
  }
  [[nodiscard]] bool hasThread() const { return m_thread != nullptr; }

  // From the work: hands the turn back to the callers and returns when the
  // job is run again.
  void pause();
  // From the work: what `run` answers.
  void setResult(int32_t result) { m_result = result; }
  [[nodiscard]] AppContext& context() const { return m_context; }

 private:
  class JobThread;

  static constexpr int64_t kNoDeadline = std::numeric_limits<int64_t>::max();

  // Builds and starts a fresh job thread in place of the old one.
  void startFreshThread();

  AppContext& m_context;
  size_t m_stackBytes;
  JobWork& m_work;
  std::unique_ptr<JobThread> m_thread;
  CooperativeEvent m_resume;
  CooperativeThread* m_callers = nullptr;  // threads waiting for the job
  std::atomic<const WorkItemNode*> m_currentItem{nullptr};
  uint64_t m_key = 0;
  uint64_t m_threadKey = 0;
  int32_t m_result = 0;
  int64_t m_deadline = kNoDeadline;
  // The job handed the turn back at the deadline.
  bool m_overdue = false;
};

}  // namespace quorrin
