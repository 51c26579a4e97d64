#pragma once

#include <cstdint>

#include "platform/interface.h"
#include "platform/pointer_vector.h"

namespace dp {

class Timer;

// Told when a timer's deadline has passed.
class TimerClient : public Interface {
 public:
  [[nodiscard]] int interfaceId() const final { return kInterfaceTimerClientEx; }

  // May arm, cancel or release the timer.
  virtual void timerFired(Timer* timer) = 0;
};

// A one-shot timer.
class Timer : public Interface {
 public:
  [[nodiscard]] int interfaceId() const final { return kInterfaceTimer; }

  // Disarms and destroys the timer.
  virtual void release() = 0;
  // Arms the timer `milliseconds` from now (negative: already due),
  // replacing any earlier arming.
  virtual void setTimeout(int32_t milliseconds) = 0;
  virtual void cancel() = 0;
};

// Makes timers.
class TimerProvider : public Interface {
 public:
  [[nodiscard]] int interfaceId() const final { return kInterfaceTimerProvider; }

  // A new timer, not armed, owned by the caller (who ends it with release).
  [[nodiscard]] virtual Timer* createTimer(TimerClient* client) = 0;
};

class TimerService;

// The service's timer: a deadline in milliseconds since 1970 (0 when not
// armed) and the client to tell.
class EngineTimer final : public Timer {
 public:
  EngineTimer(TimerService* service, TimerClient* client) : m_service(service), m_client(client) {}

  void release() override;
  void setTimeout(int32_t milliseconds) override;
  void cancel() override;

  [[nodiscard]] int64_t deadline() const { return m_deadline; }
  [[nodiscard]] TimerClient* client() const { return m_client; }

 private:
  friend class TimerService;
  ~EngineTimer() override = default;

  int64_t m_deadline = 0;
  TimerService* m_service;
  TimerClient* m_client;  // not owned
};

// Runs any number of engine timers on the host's one timer: the armed
// timers are kept latest deadline first, the host timer is armed for the
// earliest (the last element), and each host firing fires at most one due
// engine timer.
class TimerService final : public TimerClient, public TimerProvider {
 public:
  // The longest delay given to the host timer (10 days); a later deadline is
  // reached by re-arming when the host fires.
  static constexpr int64_t kMaxHostDelay = 864000000;

  // The process-wide service, created on first use.
  [[nodiscard]] static TimerService& instance();

  // The host's timer (not owned), which must be set before a timer is armed.
  void setHostTimer(Timer* hostTimer) { m_hostTimer = hostTimer; }
  [[nodiscard]] Timer* hostTimer() const { return m_hostTimer; }

  [[nodiscard]] Timer* createTimer(TimerClient* client) override;
  // Called by the host when its timer's deadline has passed.
  void timerFired(Timer* hostTimer) override;

  // The engine timers' side.
  void arm(EngineTimer* timer, int32_t milliseconds);
  void disarm(EngineTimer* timer);

  // The clock, in milliseconds since 1970; tests may replace it.
  using Clock = int64_t (*)();
  void setClock(Clock clock) { m_clock = clock; }

 private:
  TimerService();

  [[nodiscard]] EngineTimer* earliest() const {
    return static_cast<EngineTimer*>(m_armed.at(m_armed.count() - 1));
  }
  void rearmHostTimer();

  Timer* m_hostTimer = nullptr;
  PointerVector m_armed;  // EngineTimer*, latest deadline first
  Clock m_clock;
};

// Creates the service when needed, gives it the host timer and makes it the
// process-wide timer provider.
void setHostTimer(Timer* hostTimer);
// The process-wide timer provider, null until set.
[[nodiscard]] TimerProvider* getTimerProvider();
void setTimerProvider(TimerProvider* provider);

}  // namespace dp
