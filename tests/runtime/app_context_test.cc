/*
 * Checks an application context from construction to process exit: its starting limits, the single
 * default instance, a failed allocation, and a shutdown that gives all memory back. Tests that
 * change limits or shut down use a context of their own, while the exit tests build the default
 * one in a child process.
 */
#include "runtime/app_context.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "runtime/error_record.h"

namespace quorrin {
namespace {

// Counts destructions in a caller's variable, which has to outlive the object.
class ColorSpace final : public CountedObject {
 public:
  explicit ColorSpace(int& destroyed) : m_destroyed(destroyed) {}
  ~ColorSpace() override { ++m_destroyed; }

 private:
  int& m_destroyed;
};

TEST(AppContextTest, BuiltContextRunsWithSteadyLimits) {
  AppContext context;
  const MemoryLimits& limits = context.memory().limits();
  EXPECT_EQ(limits.softLimit, 10485760u);
  EXPECT_EQ(limits.hardLimit, kHardMemoryLimitBytes);
  EXPECT_EQ(limits.trackLimit, 0xffffffffu);
  EXPECT_EQ(limits.purgeSlack, 2097152u);
  ASSERT_NE(context.scheduler().mainThread(), nullptr);
  EXPECT_EQ(context.scheduler().current(), context.scheduler().mainThread());
  EXPECT_GT(context.memory().inUse(), 0u);  // the main thread record
  EXPECT_TRUE(context.threadContext().chain().empty());
}

TEST(AppContextTest, DefaultContextIsOneAndTheSame) {
  EXPECT_EQ(&defaultAppContext(), &defaultAppContext());
  EXPECT_EQ(defaultAppContext().memory().limits().softLimit, 10485760u);
}

TEST(AppContextTest, AllocationRecordFailuresLeaveNoRecord) {
  AppContext context;
  // The second limit leaves room for 10 more bytes, so the request for 11 has to fail.
  context.memory().setLimits({0xffffffffu, context.memory().inUse() + 10, 0xffffffffu, 0});
  try {
    (void)context.allocWithCleanup(11);
    ADD_FAILURE() << "did not raise";
  } catch (const ErrorRecord& error) {
    EXPECT_EQ(error.code, kOutOfMemory);
    EXPECT_EQ(error.detail, nullptr);
  }
  EXPECT_EQ(context.threadContext().recordCount(), 0);
  // Reserving still works after the failure, and the count of 1 shows that the failed call added
  // nothing.
  EXPECT_EQ(context.reserveCleanup(42), 42);
  EXPECT_EQ(context.threadContext().recordCount(), 1);
  context.popCleanup();
}

TEST(AppContextTest, ShutdownReleasesEverythingAndReportsZero) {
  AppContext context;
  int destroyed = 0;
  context.deviceColorSpace(1) = newCounted<ColorSpace>(context, destroyed);
  (void)context.jp2kBlocks().allocBlock(64);
  // Called explicitly while `destroyed` still exists: it is declared after the context, so it goes
  // out of scope first.
  context.shutdown();
  EXPECT_EQ(destroyed, 1);
  EXPECT_EQ(context.memory().inUse(), 0u);
  context.shutdown();  // once only

  EXPECT_EQ(context.memoryLeftReport(), "Total memory left: 0\n");
}

TEST(AppContextTest, DefaultContextTearsDownCleanlyAtExit) {
  // The statement runs in a child process, where std::exit runs the static destructors; a crash
  // there would change the exit status.
  EXPECT_EXIT(
      {
        (void)defaultAppContext();
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(AppContextTest, TheReportAtExitGoesToTheDiagnosticLogOnly) {
  // The test's log writes to stderr, which the death test reads; the
  // library itself writes to neither stream.
  EXPECT_EXIT(
      {
        setDiagnosticLog([](const char* text) { std::fprintf(stderr, "log: %s", text); });
        (void)defaultAppContext();
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "^log: Total memory left: 0\n$");
}

}  // namespace
}  // namespace quorrin
