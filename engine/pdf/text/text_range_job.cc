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

bool extractPageRangeInSlices(AppContext& context, int32_t first, int32_t last, int32_t pageCount,
                              const PageTextLookup& pages, PageCharSink& sink, const std::function<bool()>& goOn,
                              const EmitOptions& folds) {
  TextRangeJob work(first, last, pageCount, pages, sink, folds);
  {
    // Ended here, before the answer, when the owner declines.
    CooperativeJob job(context, kTextJobStackBytes, work);
    if (!runInSlices(job, goOn)) return false;
  }
  if (work.failed()) raiseError(work.error());
  return true;
}

}  // namespace quorrin::pdf::text
