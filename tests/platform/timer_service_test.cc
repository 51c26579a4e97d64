/*
 * Drives the timer service with a hand-moved clock and a fake host timer, so nothing waits for
 * real time. The service runs many timers on the host's single one: arming a timer may re-arm the
 * host for the earliest deadline, and each host firing passes at most one due timer to the client
 * before the host is armed for the next. Tests compare two logs, what the host was asked and which
 * timers fired. The service is one shared instance, so SetUp installs the clock and the host timer
 * before any timer is made.
 */
#include "platform/timer_service.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

// The clock is handed over as a plain function, which cannot capture the fixture, so the time
// lives at namespace scope.
int64_t g_now = 0;
int64_t fakeNow() { return g_now; }

// The host's one timer: records what the service asks of it.
class FakeHostTimer final : public dp::Timer {
 public:
  // The host timer is a member of the fixture, so there is nothing to free here.
  void release() override {}
  void setTimeout(int32_t milliseconds) override {
    calls.push_back("set " + std::to_string(milliseconds));
    armed = true;
  }
  void cancel() override {
    calls.push_back("cancel");
    armed = false;
  }
  std::vector<std::string> calls;
  bool armed = false;
};

// Records the names of the timers that fire.
class RecordingClient final : public dp::TimerClient {
 public:
  void timerFired(dp::Timer* timer) override {
    // The name is logged before onFire runs, because the callback may release the timer. A timer
    // that was never named makes at() throw.
    fired.push_back(names.at(timer));
    if (onFire) onFire(timer);
  }
  std::map<dp::Timer*, std::string> names;
  std::vector<std::string> fired;
  std::function<void(dp::Timer*)> onFire;
};

class TimerServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each test starts from the same time, far enough above zero that a deadline of now - 5 is
    // still positive.
    g_now = 1000000;
    service().setClock(fakeNow);
    dp::setHostTimer(&host);
  }
  void TearDown() override {
    // Releases what is still listed. A test that releases a timer itself must take it off the list
    // first, or it would be released twice.
    for (dp::Timer* timer : timers) timer->release();
  }
  static dp::TimerService& service() { return dp::TimerService::instance(); }

  dp::Timer* make(const std::string& name) {
    dp::Timer* timer = dp::getTimerProvider()->createTimer(&client);
    client.names[timer] = name;
    timers.push_back(timer);
    return timer;
  }
  // The host's timer goes off after `elapsed` milliseconds.
  void fireHost(int64_t elapsed) {
    // The clock moves first because the service compares deadlines with it. The armed flag is
    // cleared before the call, since the service may arm the host again during it.
    g_now += elapsed;
    host.armed = false;
    service().timerFired(&host);
  }

  FakeHostTimer host;
  RecordingClient client;
  std::vector<dp::Timer*> timers;
};

TEST_F(TimerServiceTest, SeveralDeadlinesFireInOrderOnePerHostFiring) {
  EXPECT_EQ(dp::getTimerProvider(), static_cast<dp::TimerProvider*>(&service()));
  make("100")->setTimeout(100);
  make("50")->setTimeout(50);
  make("200")->setTimeout(200);
  // Armed for 100, then cancelled and re-armed for the earlier 50; the 200
  // ms timer leaves it alone.
  EXPECT_EQ(host.calls, (std::vector<std::string>{"set 100", "cancel", "set 50"}));

  host.calls.clear();
  fireHost(50);
  EXPECT_EQ(client.fired, (std::vector<std::string>{"50"}));
  // At 50 the next deadline is 100, so 50 remain. No cancel is logged, because the host timer has
  // already gone off.
  EXPECT_EQ(host.calls, (std::vector<std::string>{"set 50"}));
  fireHost(50);
  fireHost(100);
  EXPECT_EQ(client.fired, (std::vector<std::string>{"50", "100", "200"}));
  EXPECT_FALSE(host.armed);
}

TEST_F(TimerServiceTest, OverdueTimersFireOneByOneWithDelayZero) {
  make("a")->setTimeout(10);
  make("b")->setTimeout(20);
  host.calls.clear();
  // Both deadlines have passed, by 490 and 480 milliseconds. Only the earlier timer fires now; the
  // other gets a host delay of 0, not a negative one.
  fireHost(500);
  EXPECT_EQ(client.fired, (std::vector<std::string>{"a"}));
  EXPECT_EQ(host.calls, (std::vector<std::string>{"set 0"}));
  fireHost(0);
  EXPECT_EQ(client.fired, (std::vector<std::string>{"a", "b"}));
}

TEST_F(TimerServiceTest, EqualDeadlinesFireInArmingOrder) {
  make("first")->setTimeout(30);
  make("second")->setTimeout(30);
  // Both timers are due here, but one host firing serves one timer, hence the second firing with
  // no time passed.
  fireHost(30);
  fireHost(0);
  EXPECT_EQ(client.fired, (std::vector<std::string>{"first", "second"}));
}

TEST_F(TimerServiceTest, NegativeDelayIsOverdueAndLongDelaysAreCapped) {
  // Twenty days are 1728000000 milliseconds, which still fits an int32_t. The host is asked for
  // ten days at most.
  make("late")->setTimeout(20 * 24 * 3600 * 1000);
  EXPECT_EQ(host.calls.back(), "set 864000000");
  // An early host firing re-arms for the time left.
  fireHost(864000000);
  EXPECT_TRUE(client.fired.empty());
  // Half of the twenty days is left, which is exactly the cap again.
  EXPECT_EQ(host.calls.back(), "set 864000000");

  make("now")->setTimeout(-5);
  EXPECT_EQ(host.calls.back(), "set 0");
  fireHost(0);
  EXPECT_EQ(client.fired, (std::vector<std::string>{"now"}));
}

TEST_F(TimerServiceTest, CancelLeavesTheHostTimerAndRearmReplaces) {
  dp::Timer* only = make("only");
  only->setTimeout(40);
  only->cancel();
  // Cancelling removes only the service's deadline. The host timer still goes off and then finds
  // nothing due.
  EXPECT_TRUE(host.armed);
  fireHost(40);
  EXPECT_TRUE(client.fired.empty());

  // Arming again replaces the earlier deadline.
  dp::Timer* again = make("again");
  again->setTimeout(10);
  again->setTimeout(70);
  // The first deadline of 10 must be gone; the other 60 milliseconds reach the 70 that replaced
  // it.
  fireHost(10);
  EXPECT_TRUE(client.fired.empty());
  fireHost(60);
  EXPECT_EQ(client.fired, (std::vector<std::string>{"again"}));
}

TEST_F(TimerServiceTest, ClientMayRearmOrReleaseFromTimerFired) {
  dp::Timer* repeating = make("tick");
  // The new deadline is set while the service is still inside its firing, and counts from the time
  // of that firing.
  client.onFire = [](dp::Timer* timer) { timer->setTimeout(5); };
  repeating->setTimeout(5);
  fireHost(5);
  fireHost(5);
  EXPECT_EQ(client.fired, (std::vector<std::string>{"tick", "tick"}));

  // Releasing inside the callback: the service touches it no more.
  client.onFire = [this](dp::Timer* timer) {
    timers.erase(std::find(timers.begin(), timers.end(), timer));
    timer->release();
  };
  fireHost(5);
  EXPECT_EQ(client.fired.size(), 3u);
}

}  // namespace
