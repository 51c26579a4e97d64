#include "pdf/text/text_range_job.h"

#include <algorithm>

#include "runtime/host_clock.h"
#include "runtime/try_frame.h"

namespace quorrin::pdf::text {

bool extractPageRange(int32_t first, int32_t last, int32_t pageCount, const PageTextLookup& pages,
                      const EmitOptions& folds, PageCharSink& sink) {
  // Only the document's pages exist: a last page past them stands for the
  // last one, not for pages to be looked up.
  last = std::min(last, pageCount - 1);
  for (int32_t page = std::max(first, 0); page <= last; ++page) {
    const RCPtr<CachedPageText> text = pages(page);
    const PageCharacters chars(text->lines());
    const bool stopped =
        readPageCharacters(chars, folds, [&](uint32_t ordinal, int32_t c, bool lineEnd, bool lineStart) {
          return sink.addChar({page, ordinal}, c, lineEnd, lineStart);
        });
    if (stopped) return true;
  }
  return false;
}

void TextRangeJob::work(CooperativeJob& job) {
  withTryFrame(
      job.context(),
      [&] {
        if (!extractPageRange(m_first, m_last, m_pageCount, m_pages, m_folds, m_sink)) m_sink.endOfRange();
      },
      [&](const ErrorRecord& error) {
        passOnThreadCancel(error);
        m_failed = true;
        m_error = error;
      });
  m_done = true;
}

bool runInSlices(CooperativeJob& job, const std::function<bool()>& goOn) {
  while (!job.runUntil(hostClockTicks() + kTextJobSlice)) {
    if (goOn && !goOn()) return false;
  }
  return true;
}

namespace {

class TextJobWork final : public JobWork {
 public:
  explicit TextJobWork(const TextJobBody& body) : m_body(body) {}

  void work(CooperativeJob& job) override {
    withTryFrame(
        job.context(), [&] { m_body([&job] { job.pause(); }); },
        [&](const ErrorRecord& error) {
          passOnThreadCancel(error);
          m_failed = true;
          m_error = error;
        });
    m_done = true;
  }

  const TextJobBody& m_body;
  bool m_done = false;
  bool m_failed = false;
  ErrorRecord m_error{};
};

}  // namespace

bool runTextJob(AppContext& context, const TextJobBody& body, const std::function<bool()>& goOn) {
  TextJobWork work(body);
  {
    // Ended here, before the answer, when the client declines.
    CooperativeJob job(context, kTextJobStackBytes, work);
    for (;;) {
      if (!runInSlices(job, goOn)) return false;
      if (work.m_done) break;
      // The body stopped at a checkpoint.
      if (goOn && !goOn()) return false;
    }
  }
  if (work.m_failed) raiseError(work.m_error);
  return true;
}

struct TextJobCalls::Job {
  Job(AppContext& context, const TextJobBody& body) : work(body), job(context, kTextJobStackBytes, work) {}

  TextJobWork work;
  // Destroyed first: a paused job unwinds while its work still exists.
  CooperativeJob job;
};

TextJobCalls::TextJobCalls(AppContext& context)
    : m_context(context), m_body([this](const std::function<void()>& checkpoint) {
        // Ends only by an error of a call, or unwinding from the checkpoint
        // when the job is destroyed there.
        for (;;) {
          (*m_call)();
          checkpoint();
        }
      }) {}

TextJobCalls::~TextJobCalls() = default;

bool TextJobCalls::run(const std::function<void()>& call, const std::function<bool()>& goOn) {
  m_call = &call;
  if (!m_job) m_job = std::make_unique<Job>(m_context, m_body);
  // The job pauses at the checkpoint after the call, or ends by its error.
  if (!runInSlices(m_job->job, goOn)) {
    m_job.reset();
    return false;
  }
  if (m_job->work.m_failed) {
    const ErrorRecord error = m_job->work.m_error;
    m_job.reset();
    raiseError(error);
  }
  return true;
}

}  // namespace quorrin::pdf::text
