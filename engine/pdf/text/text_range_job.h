#pragma once

// The characters of a range of pages, handed in reading order to a sink,
// directly or as a job on a core thread of its own.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "pdf/text/glyph_emitter.h"
#include "pdf/text/page_characters.h"
#include "pdf/text/page_text_cache.h"
#include "runtime/cooperative_job.h"
#include "runtime/error_record.h"

namespace quorrin::pdf::text {

// The text of a page, by page index; raises what building it raises.
using PageTextLookup = std::function<RCPtr<CachedPageText>(int32_t page)>;

// The stack of a text job's thread: the job reads page text, which builds
// pages not yet built.
inline constexpr size_t kTextJobStackBytes = 256 * 1024;
// How long the owner of a text job lets it work before it asks whether to
// go on: 200 ms in host clock ticks.
inline constexpr int64_t kTextJobSlice = 200000;

// What receives the characters of pages.
class PageCharSink {
 public:
  virtual ~PageCharSink() = default;
  // One character at `start` (its end one ordinal on); `last` ends its
  // line, `lineStart` begins one. True stops the extraction.
  virtual bool addChar(TextPosition start, int32_t codePoint, bool last, bool lineStart) = 0;
  // A job ran through all its pages without being stopped.
  virtual void endOfRange() {}
};

// Calls `add(ordinal, codePoint, last, lineStart)` for the characters of
// one page as text extraction reads them: each page character folded by
// `folds` (ligatures become their letters, soft hyphens go; see
// buildGlyphCharacters); `last` is set on the last character that a
// line's last page character gives, unless the next line starts another
// block (a word never runs on across a block break), `lineStart` on the
// first that its first gives. True when `add` answered true, which stops
// the reading.
template <class Add>
bool readPageCharacters(const PageCharacters& chars, const EmitOptions& folds, Add&& add) {
  GlyphCharacters folded;
  const std::vector<TextLine>& lines = chars.lines().lines;
  for (uint32_t ordinal = 0; ordinal < chars.size(); ++ordinal) {
    const uint32_t unit = chars.at(ordinal).codePoint;
    buildGlyphCharacters(&unit, 1, folds, folded);
    const bool lineStart = chars.startsLine(ordinal);
    bool lineEnd = chars.endsLine(ordinal);
    if (lineEnd) {
      const uint32_t line = chars.lineIndex(ordinal);
      lineEnd = line + 1 == lines.size() || lines[line + 1].block == lines[line].block;
    }
    for (uint32_t i = 0; i < folded.count; ++i) {
      if (add(ordinal, static_cast<int32_t>(folded.codePoints[i]), lineEnd && i + 1 == folded.count,
              lineStart && i == 0)) {
        return true;
      }
    }
  }
  return false;
}

// Hands the characters of the pages first..last, each folded by `folds`,
// to `sink` in reading order, until it asks to stop; a last page at or
// beyond `pageCount` stands for the document's last. True when the sink
// stopped. Raises what the page lookup raises.
bool extractPageRange(int32_t first, int32_t last, int32_t pageCount, const PageTextLookup& pages,
                      const EmitOptions& folds, PageCharSink& sink);

// extractPageRange as the work of a job (CooperativeJob runs it on its own
// core thread), telling the sink the end of the range when it ran through.
// The job never raises: a failure sets failed() and keeps the error. The
// lookup and the sink must outlive the job.
class TextRangeJob final : public JobWork {
 public:
  TextRangeJob(int32_t first, int32_t last, int32_t pageCount, const PageTextLookup& pages, PageCharSink& sink,
               const EmitOptions& folds = {})
      : m_first(first), m_last(last), m_pageCount(pageCount), m_pages(pages), m_sink(sink), m_folds(folds) {}

  void work(CooperativeJob& job) override;

  // The job ran through its pages, was stopped by its sink, or failed.
  [[nodiscard]] bool done() const { return m_done; }
  [[nodiscard]] bool failed() const { return m_failed; }
  // The error that ended the job, when it failed.
  [[nodiscard]] const ErrorRecord& error() const { return m_error; }

 private:
  int32_t m_first;
  int32_t m_last;
  int32_t m_pageCount;
  const PageTextLookup& m_pages;
  PageCharSink& m_sink;
  EmitOptions m_folds;
  bool m_done = false;
  bool m_failed = false;
  ErrorRecord m_error{};
};

// Starts or resumes `job` and waits until it pauses or ends, asking
// `goOn` (when given) each time the job has worked kTextJobSlice ticks on
// end. False when `goOn` declined: the job stands where it stopped.
bool runInSlices(CooperativeJob& job, const std::function<bool()>& goOn);

// Runs `body` on a core thread of its own (with kTextJobStackBytes of
// stack) and waits for it, so that the client is asked whether to go on
// while long pages are built: by `goOn` (on the waiting thread) each time
// the body has worked kTextJobSlice ticks on end, and each time the body
// calls the checkpoint it is given (which hands the turn back for the
// question). False when `goOn` declined: the body is ended before the
// answer. An error of the body is raised again here.
using TextJobBody = std::function<void(const std::function<void()>& checkpoint)>;
bool runTextJob(AppContext& context, const TextJobBody& body, const std::function<bool()>& goOn);

// A text job that runs calls one after another on the same core thread
// (started at the first call, with kTextJobStackBytes of stack), for a
// caller that does most of its work itself and hands the job only the
// steps that may take long: a call costs two thread switches, not a
// thread of its own.
class TextJobCalls {
 public:
  explicit TextJobCalls(AppContext& context);
  ~TextJobCalls();
  TextJobCalls(const TextJobCalls&) = delete;
  TextJobCalls& operator=(const TextJobCalls&) = delete;

  // Runs `call` on the job's thread and waits for it, asking `goOn` (on
  // the waiting thread) each time the call has worked kTextJobSlice ticks
  // on end. False when `goOn` declined: the call is ended before the
  // answer, and the next call starts a new thread. An error of the call is
  // raised again here, the thread ended first.
  bool run(const std::function<void()>& call, const std::function<bool()>& goOn);

 private:
  struct Job;

  AppContext& m_context;
  const std::function<void()>* m_call = nullptr;
  TextJobBody m_body;
  std::unique_ptr<Job> m_job;
};

}  // namespace quorrin::pdf::text
