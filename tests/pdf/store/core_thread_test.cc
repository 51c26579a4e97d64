// The tokenizer on cooperative core threads: long parses hand the turn over
// between tokens, and a thread stopped in the middle of a parse unwinds it.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "pdf_test_support.h"
#include "runtime/cooperative_thread.h"
#include "runtime/try_frame.h"
#include "../../runtime/worker_thread.h"

namespace quorrin::pdf::store {
namespace {

using testing::PdfTest;

using quorrin::testing::Worker;

constexpr size_t kStack = 256 * 1024;

class CoreThreadTest : public PdfTest {
 protected:
  CooperativeScheduler& scheduler() { return context.scheduler(); }
};

TEST_F(CoreThreadTest, LongParsesYieldAndAStoppedParseRaisesCode3Inside) {
  std::string text = "[";
  for (int i = 0; i < 1000; ++i) text += std::to_string(i) + " ";
  text += "]";
  int otherTurns = 0;
  int parsed = -1;
  ErrorRecord seen{};
  Worker parser(context, [&] {
    withTryFrame(
        context, [&] { parsed = static_cast<int>(Array(parse(text)).count()); },
        [&](const ErrorRecord& error) { seen = error; });
  });
  Worker other(context, [&] {
    for (;;) {
      ++otherTurns;
      scheduler().switchTo(*scheduler().mainThread());
    }
  });
  parser.start(kStack);
  other.start(kStack);
  scheduler().switchTo(parser);
  // The parser used up its budget between tokens and handed the turn over.
  EXPECT_EQ(otherTurns, 1);
  EXPECT_EQ(parsed, -1);
  parser.cancel();
  scheduler().switchTo(parser);
  EXPECT_EQ(parsed, -1);
  EXPECT_STREQ(seen.category, kRuntimeDomain);
  EXPECT_EQ(seen.code, kThreadCancelled);
  EXPECT_EQ(seen.flag, 1);
  EXPECT_TRUE(parser.finished());
  other.cancel();
  scheduler().switchTo(other);
  EXPECT_TRUE(other.finished());
}

TEST_F(CoreThreadTest, WithoutOtherThreadsTheBudgetOnlyFalls) {
  std::string text = "[";
  for (int i = 0; i < 300; ++i) text += "1 ";
  text += "]";
  EXPECT_EQ(Array(parse(text)).count(), 300u);
  EXPECT_LT(scheduler().workBudget(), CooperativeScheduler::kWorkSlice);
}

}  // namespace
}  // namespace quorrin::pdf::store
