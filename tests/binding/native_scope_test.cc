// The process-wide scope of the natives, entered from a job that the scope's
// holder waits for and from foreign threads.
#include "binding/native_scope.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "runtime/app_context.h"
#include "runtime/cooperative_job.h"

namespace tarn {
namespace {

// A job that enters a scope (as a text job asking the resource provider for
// a face does) and retires an object inside it.
class ScopedWork final : public quorrin::JobWork {
 public:
  explicit ScopedWork(std::vector<int>& log) : m_log(log) {}

  void work(quorrin::CooperativeJob&) override {
    NativeScope scope;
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

TEST(NativeScopeTest, JobEntersTheScopeItsCallerHoldsAndRetiresIntoIt) {
  quorrin::AppContext context;
  std::vector<int> log;
  ScopedWork work(log);
  quorrin::CooperativeJob job(context, 64 * 1024, work);
  {
    NativeScope scope;
    (void)job.run();
    // What the job retired lives until the caller's outermost scope ends.
    EXPECT_EQ(log, (std::vector<int>{1}));
  }
  EXPECT_EQ(log, (std::vector<int>{1, 2}));
}

TEST(NativeScopeTest, ForeignThreadWaitsForTheOutermostScope) {
  std::atomic<bool> entered{false};
  std::thread foreign;
  {
    NativeScope outer;
    foreign = std::thread([&] {
      NativeScope scope;
      entered = true;
    });
    {
      NativeScope inner;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(entered);
  }
  foreign.join();
  EXPECT_TRUE(entered);
}

}  // namespace
}  // namespace tarn
