/*
 * Drives the shared host timer through the engine's timer service: SetUp installs it, an engine
 * timer sets a timeout on it, and poll() delivers a due deadline to a client that counts calls.
 * The timer instance is shared by the tests, so TearDown cancels it to keep a pending deadline out
 * of the next one.
 */
#include "binding/timer.h"

#include <gtest/gtest.h>

namespace tarn {
namespace {

class CountingClient final : public dp::TimerClient {
 public:
  void timerFired(dp::Timer* /*timer*/) override { ++fired; }
  int fired = 0;
};

class TimerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Timer::install();
    m_engineTimer = dp::TimerService::instance().createTimer(&m_client);
  }
  void TearDown() override {
    m_engineTimer->release();
    Timer::instance().cancel();
  }

  CountingClient m_client;
  dp::Timer* m_engineTimer = nullptr;
};

TEST_F(TimerTest, InstallMakesTheServiceTheTimerProvider) {
  EXPECT_EQ(dp::TimerService::instance().hostTimer(), &Timer::instance());
  EXPECT_EQ(dp::getTimerProvider(), &dp::TimerService::instance());
  EXPECT_EQ(Timer::instance().interfaceId(), dp::kInterfaceTimer);
}

TEST_F(TimerTest, DueDeadlinesFireAtTheFirstPoll) {
  // A negative delay counts as already due, like 0: one poll fires it once and leaves nothing
  // pending.
  for (int32_t delay : {0, -5000}) {
    SCOPED_TRACE(delay);
    m_client.fired = 0;
    m_engineTimer->setTimeout(delay);
    ASSERT_TRUE(Timer::instance().isPending());
    Timer::instance().poll();
    EXPECT_EQ(m_client.fired, 1);
    EXPECT_FALSE(Timer::instance().isPending());
  }
}

TEST_F(TimerTest, CancelledTimerNeverFires) {
  m_engineTimer->setTimeout(0);
  Timer::instance().cancel();
  EXPECT_FALSE(Timer::instance().isPending());
  Timer::instance().poll();
  EXPECT_EQ(m_client.fired, 0);
}

}  // namespace
}  // namespace tarn
