// The process-wide entry into the engine, entered from a job that the
// scope's holder waits for and from foreign threads, and closed at exit.
#include "runtime/entry_scope.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

#include "runtime/app_context.h"
#include "runtime/cooperative_job.h"

namespace quorrin {
namespace {

// A job that enters a scope (as a text job asking the resource provider for
// a face does) and retires an object inside it.
class ScopedWork final : public JobWork {
 public:
  explicit ScopedWork(std::vector<int>& log) : m_log(log) {}

  void work(CooperativeJob&) override {
    EntryScope scope;
    std::shared_ptr<void> object(new int(0), [this](void* p) {
      m_log.push_back(2);
      delete static_cast<int*>(p);
    });
    retireObject(std::move(object));
    m_log.push_back(1);
  }

 private:
  std::vector<int>& m_log;
};

TEST(EntryScopeTest, JobEntersTheScopeItsCallerHoldsAndRetiresIntoIt) {
  AppContext context;
  std::vector<int> log;
  ScopedWork work(log);
  CooperativeJob job(context, 64 * 1024, work);
  {
    EntryScope scope;
    (void)job.run();
    // What the job retired lives until the caller's outermost scope ends.
    EXPECT_EQ(log, (std::vector<int>{1}));
  }
  EXPECT_EQ(log, (std::vector<int>{1, 2}));
}

TEST(EntryScopeTest, ForeignThreadWaitsForTheOutermostScope) {
  std::atomic<bool> entered{false};
  std::thread foreign;
  {
    EntryScope outer;
    foreign = std::thread([&] {
      EntryScope scope;
      entered = true;
    });
    {
      EntryScope inner;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(entered);
  }
  foreign.join();
  EXPECT_TRUE(entered);
}

// Closing for exit waits for a thread inside the engine only so long, never
// closes under the calling thread's own scope, and once closed keeps every
// later entry out while what is retired still goes at once. The entry stays
// closed for the rest of the process, so the checks run in a child process.
TEST(EntryScopeTest, ClosingForExitWaitsForTheThreadInsideThenKeepsEveryoneOut) {
  EXPECT_EXIT(
      {
        using std::chrono::milliseconds;
        bool ownScopeKept = false;
        {
          EntryScope own;
          ownScopeKept = !closeEntryForExit(milliseconds(0));
        }
        std::atomic<bool> leave{false};
        std::atomic<bool> inside{false};
        std::thread busy([&] {
          EntryScope scope;
          inside = true;
          while (!leave) std::this_thread::sleep_for(milliseconds(1));
        });
        while (!inside) std::this_thread::sleep_for(milliseconds(1));
        bool busyKeptItOpen = !closeEntryForExit(milliseconds(20));
        leave = true;
        bool closedOnceLeft = closeEntryForExit(milliseconds(5000));
        busy.join();
        std::atomic<bool> entered{false};
        std::thread late([&] {
          EntryScope scope;
          entered = true;
        });
        late.detach();
        bool retiredAtOnce = false;
        retireObject(std::shared_ptr<void>(new int(0), [&](void* p) {
          retiredAtOnce = true;
          delete static_cast<int*>(p);
        }));
        std::this_thread::sleep_for(milliseconds(50));
        bool ok = ownScopeKept && busyKeptItOpen && closedOnceLeft && !entered && retiredAtOnce;
        std::_Exit(ok ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace quorrin
