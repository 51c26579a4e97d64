// The characters of a range of pages, in reading order, directly and as a
// job: against pdftotext on a small generated two-page file.
#include "pdf/text/text_range_job.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "../store/pdf_test_support.h"
#include "pdf/fonts/font_cache.h"
#include "pdf/paint/program_cache.h"
#include "pdf/text/page_text_consumer.h"
#include "pdf/text/text_units.h"
#include "runtime/cooperative_job.h"
#include "runtime/host_clock.h"
#include "runtime/try_frame.h"
#include "standard_font_files.h"
#include "text/text_encoding.h"

namespace quorrin::pdf::text {
namespace {

// Two pages of Helvetica lines, 14 units apart.
const std::vector<std::vector<std::string>> kPages = {{"First page, first line", "and its second line"},
                                                      {"Second page here", "with quotes \\223fine\\224 ok"}};

// The characters it is given as UTF-8, a line break after each line's last;
// stops after `limit` characters (0: never).
class CollectingSink final : public PageCharSink {
 public:
  explicit CollectingSink(size_t limit = 0) : m_limit(limit) {}
  bool addChar(TextPosition start, int32_t codePoint, bool last, bool) override {
    pages.push_back(start.page);
    char bytes[8];
    int32_t size = 0;
    mtext::cts::putUtf8(static_cast<uint32_t>(codePoint), bytes, &size, sizeof bytes);
    text.append(bytes, static_cast<size_t>(size));
    if (last) text += '\n';
    return m_limit != 0 && pages.size() >= m_limit;
  }
  std::string text;
  std::vector<int32_t> pages;

 private:
  size_t m_limit;
};

class TextRangeJobTest : public store::testing::StoreTestBase {
 protected:
  void SetUp() override {
    store::testing::PdfBuilder pdf;
    pdf.object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    pdf.object(2, "<< /Type /Pages /Kids [10 0 R 11 0 R] /Count 2 >>");
    pdf.object(5, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
    for (int i = 0; i < 2; ++i) {
      std::string content = "BT /H 12 Tf 72 700 Td 14 TL";
      for (const std::string& line : kPages[static_cast<size_t>(i)]) content += " (" + line + ") '";
      content += " ET";
      pdf.object(20 + i, "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream");
      pdf.object(10 + i, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 600 800] /Contents " + std::to_string(20 + i) +
                             " 0 R /Resources << /Font << /H 5 0 R >> >> >>");
    }
    m_pdf = pdf.classic("/Root 1 0 R");
    open(m_pdf);
  }

  // pdftotext's text of pages first..last (counted from 1), page breaks
  // left out.
  std::string pdftotext(int first, int last) {
    const std::string file = testio::scratchPath("text_range_job.pdf");
    testio::writeFile(file, m_pdf);
    std::string out = testio::commandOutput("pdftotext -nopgbrk -enc UTF-8 -f " + std::to_string(first) + " -l " +
                                            std::to_string(last) + " '" + file + "' - 2>/dev/null");
    // pdftotext ends each page with an empty line.
    std::string lines;
    size_t at = 0;
    while (at < out.size()) {
      const size_t end = out.find('\n', at);
      const std::string line = out.substr(at, end - at);
      if (!line.empty()) lines += line + "\n";
      at = end == std::string::npos ? out.size() : end + 1;
    }
    return lines;
  }

  const testing::StandardFontFiles m_fonts;
  FontCache fonts{context};
  render::ProgramCache programs{context};
  PageTextLookup pages = [this](int32_t page) {
    ++lookups;
    return newCounted<CachedPageText>(context,
                                      extractPageLines(*m_store, m_store->pages().pageDictionary(page), fonts, programs));
  };
  int lookups = 0;
  std::string m_pdf;
};

TEST_F(TextRangeJobTest, RangesGiveThePagesTextInReadingOrderAsPdftotext) {
  const bool oracle = !testio::commandOutput("command -v pdftotext").empty();
  struct Case {
    int32_t first, last;
    int oracleFirst, oracleLast;
  };
  // A last page at or past the page count stands for the last page.
  for (const Case c : {Case{0, 1, 1, 2}, Case{1, 1, 2, 2}, Case{0, 2, 1, 2}, Case{1, 40, 2, 2}}) {
    SCOPED_TRACE(std::to_string(c.first) + ".." + std::to_string(c.last));
    CollectingSink sink;
    lookups = 0;
    EXPECT_FALSE(extractPageRange(c.first, c.last, 2, pages, {}, sink));
    EXPECT_EQ(lookups, c.oracleLast - c.oracleFirst + 1);
    EXPECT_TRUE(std::is_sorted(sink.pages.begin(), sink.pages.end()));
    EXPECT_EQ(sink.pages.front(), c.oracleFirst - 1);
    if (oracle) EXPECT_EQ(sink.text, pdftotext(c.oracleFirst, c.oracleLast));
  }
  // Folded, the curly quotes read as straight ones.
  EmitOptions folds;
  folds.foldQuotes = true;
  CollectingSink folded;
  extractPageRange(1, 1, 2, pages, folds, folded);
  EXPECT_NE(folded.text.find("\"fine\""), std::string::npos) << folded.text;
  // A sink that asks to stop gets nothing more, and no further page is
  // looked up.
  CollectingSink stopping(5);
  lookups = 0;
  EXPECT_TRUE(extractPageRange(0, 1, 2, pages, {}, stopping));
  EXPECT_EQ(stopping.text, "First");
  EXPECT_EQ(lookups, 1);
}

TEST_F(TextRangeJobTest, JobRunsOnItsThreadAndKeepsTheErrorThatEndsIt) {
  CollectingSink direct;
  extractPageRange(0, 1, 2, pages, {}, direct);
  CollectingSink sink;
  TextRangeJob work(0, 1, 2, pages, sink);
  CooperativeJob job(context, 64 * 1024, work);
  (void)job.run();
  EXPECT_FALSE(work.failed());
  EXPECT_EQ(sink.text, direct.text);

  // A page whose lookup fails ends the job without raising; the pages
  // before it were delivered.
  const PageTextLookup failing = [this](int32_t page) {
    if (page == 1) raiseRuntimeError(kMalformedData);
    return pages(page);
  };
  CollectingSink partial;
  TextRangeJob failingWork(0, 1, 2, failing, partial);
  CooperativeJob failingJob(context, 64 * 1024, failingWork);
  (void)failingJob.run();
  ASSERT_TRUE(failingWork.failed());
  EXPECT_STREQ(failingWork.error().category, kRuntimeDomain);
  EXPECT_EQ(failingWork.error().code, kMalformedData);
  EXPECT_EQ(partial.text, "First page, first line\nand its second line\n");
}

// A page of many operations outlasts the deadline: the job hands the turn
// back at its slice ends and, resumed, gives the text a direct run gives.
TEST_F(TextRangeJobTest, LongPageYieldsAtTheDeadlineAndResumesToTheSameText) {
  store::testing::PdfBuilder pdf;
  pdf.object(1, "<< /Type /Catalog /Pages 2 0 R >>");
  pdf.object(2, "<< /Type /Pages /Kids [10 0 R] /Count 1 >>");
  pdf.object(5, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
  std::string content = "BT /H 4 Tf 20 780 Td 5 TL";
  for (int i = 0; i < 6000; ++i) content += " (w" + std::to_string(i) + ")" + (i % 20 == 19 ? " '" : " Tj");
  content += " ET";
  pdf.object(20, "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream");
  // Tall enough for all 300 lines.
  pdf.object(10, "<< /Type /Page /Parent 2 0 R /MediaBox [0 -800 600 800] /Contents 20 0 R"
                 " /Resources << /Font << /H 5 0 R >> >> >>");
  open(pdf.classic("/Root 1 0 R"));
  CollectingSink direct;
  extractPageRange(0, 0, 1, pages, {}, direct);
  ASSERT_NE(direct.text.find("w5999"), std::string::npos);

  CollectingSink sink;
  TextRangeJob work(0, 0, 1, pages, sink);
  CooperativeJob job(context, 64 * 1024, work);
  int returns = 0;
  while (!job.runUntil(0)) ++returns;
  EXPECT_GE(returns, 2);
  EXPECT_FALSE(work.failed());
  EXPECT_EQ(sink.text, direct.text);

  // Destroyed while it waits at a deadline, the job unwinds with no text
  // after that point.
  CollectingSink cut;
  TextRangeJob cutWork(0, 0, 1, pages, cut);
  {
    CooperativeJob cutJob(context, 64 * 1024, cutWork);
    EXPECT_EQ(cutJob.runUntil(0), std::nullopt);
  }
  EXPECT_TRUE(cut.text.empty());
  EXPECT_EQ(context.scheduler().current(), context.scheduler().mainThread());
}

// A text job's calls run one after another on one thread of its own. A
// call that fails raises its error at the caller, one whose client
// declines at its deadline ends there; the calls after either run on a new
// thread.
TEST(TextJobCallsTest, CallsRunOnOneThreadUntilOneFailsOrIsDeclined) {
  AppContext context;
  TextJobCalls calls(context);
  std::vector<std::thread::id> threads;
  const std::function<void()> note = [&] { threads.push_back(std::this_thread::get_id()); };
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(calls.run(note, nullptr));
  ASSERT_EQ(threads.size(), 3u);
  EXPECT_NE(threads[0], std::this_thread::get_id());
  EXPECT_EQ(threads[1], threads[0]);
  EXPECT_EQ(threads[2], threads[0]);

  const std::function<void()> failing = [] { raiseRuntimeError(kMalformedData); };
  ErrorRecord raised{};
  withTryFrame(
      context, [&] { (void)calls.run(failing, nullptr); }, [&](const ErrorRecord& error) { raised = error; });
  EXPECT_STREQ(raised.category, kRuntimeDomain);
  EXPECT_EQ(raised.code, kMalformedData);
  EXPECT_TRUE(calls.run(note, nullptr));

  // Two slices of work: declined at the first deadline, it never ends.
  bool ended = false;
  const std::function<void()> slow = [&] {
    const int64_t until = hostClockTicks() + 2 * kTextJobSlice;
    while (hostClockTicks() < until) context.scheduler().chargeWork(CooperativeScheduler::kWorkSlice / 8);
    ended = true;
  };
  int asked = 0;
  EXPECT_FALSE(calls.run(slow, [&] { return ++asked > 1; }));
  EXPECT_EQ(asked, 1);
  EXPECT_FALSE(ended);
  EXPECT_TRUE(calls.run(note, nullptr));
  EXPECT_EQ(threads.size(), 5u);
  EXPECT_EQ(context.scheduler().current(), context.scheduler().mainThread());
}

// The word capture hands each word to its owner by pausing the job: the
// owner reads it while the job is parked, then lets it capture the next.
TEST_F(TextRangeJobTest, WordCaptureHandsEachWordToTheOwnerJob) {
  WordCaptureSink capture({0, 0}, {1, TextPosition::kPageEnd},
                          kUnitGroupLetters | kUnitSkipWhiteSpace | kUnitSkipPunctuation);
  TextRangeJob work(0, 1, 2, pages, capture);
  CooperativeJob job(context, 64 * 1024, work);
  capture.setOwnerJob(&job);
  std::vector<std::string> words;
  for (int step = 0; step < 20; ++step) {
    (void)job.run();
    if (!capture.found()) break;
    words.push_back(capture.text());
    capture.takeUnit();
  }
  EXPECT_FALSE(work.failed());
  // The quotation marks are units of their own; the range's last word
  // ("ok") is completed by nothing, so it stays unfound.
  EXPECT_EQ(words, (std::vector<std::string>{"First", "page", "first", "line", "and", "its", "second", "line", "Second",
                                             "page", "here", "with", "quotes", "\u201C", "fine", "\u201D"}));
  EXPECT_EQ(capture.text(), "ok");
  EXPECT_EQ(capture.endPosition(), (TextPosition{1, TextPosition::kPageEnd}));
}

}  // namespace
}  // namespace quorrin::pdf::text
