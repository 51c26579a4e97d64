#include "pdf/text/text_range_job.h"

#include <algorithm>

#include "runtime/try_frame.h"

namespace quorrin::pdf::text {

bool extractPageRange(int32_t first, int32_t last, int32_t pageCount, const PageTextLookup& pages,
                      const EmitOptions& folds, PageCharSink& sink) {
  // Only the document's pages exist: a last page past them stands for the
  // last one, not for pages to be looked up.
  last = std::min(last, pageCount - 1);
  GlyphCharacters folded;
  for (int32_t page = std::max(first, 0); page <= last; ++page) {
    const RCPtr<CachedPageText> text = pages(page);
    const PageCharacters chars(text->lines());
    for (uint32_t ordinal = 0; ordinal < chars.size(); ++ordinal) {
      const uint32_t unit = chars.at(ordinal).codePoint;
      buildGlyphCharacters(&unit, 1, folds, folded);
      const bool lineStart = chars.startsLine(ordinal);
      const bool lineEnd = chars.endsLine(ordinal);
      for (uint32_t i = 0; i < folded.count; ++i) {
        if (sink.addChar({page, ordinal}, static_cast<int32_t>(folded.codePoints[i]), lineEnd && i + 1 == folded.count,
                         lineStart && i == 0)) {
          return true;
        }
      }
    }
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

}  // namespace quorrin::pdf::text
