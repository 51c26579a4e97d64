#include "platform/timer_service.h"

#include "foundation/date.h"

namespace dp {
namespace {

TimerProvider* g_timerProvider = nullptr;

int64_t unixMillis() { return uft::Date::now() - uft::Date::unixEpoch(); }

}  // namespace

void EngineTimer::release() {
  cancel();
  delete this;
}

void EngineTimer::setTimeout(int32_t milliseconds) { m_service->arm(this, milliseconds); }

void EngineTimer::cancel() { m_service->disarm(this); }

TimerService::TimerService() : m_clock(unixMillis) {}

TimerService& TimerService::instance() {
  static TimerService service;
  return service;
}

Timer* TimerService::createTimer(TimerClient* client) { return new EngineTimer(this, client); }

void TimerService::arm(EngineTimer* timer, int32_t milliseconds) {
  disarm(timer);
  timer->m_deadline = m_clock() + static_cast<int64_t>(milliseconds);
  int32_t count = m_armed.count();
  if (count == 0) {
    m_armed.append(timer);
    rearmHostTimer();
    return;
  }
  // Latest first: the new timer goes before the first one not due after it,
  // so of two equal deadlines the one armed later fires second.
  for (int32_t i = 0; i < count; ++i) {
    if (static_cast<EngineTimer*>(m_armed.at(i))->m_deadline <= timer->m_deadline) {
      m_armed.insert(i, timer);
      return;
    }
  }
  // The new earliest deadline: the host timer must wake up sooner.
  m_armed.append(timer);
  if (m_hostTimer != nullptr) m_hostTimer->cancel();
  rearmHostTimer();
}

void TimerService::disarm(EngineTimer* timer) {
  if (timer->m_deadline == 0) return;
  timer->m_deadline = 0;
  m_armed.remove(timer);
}

void TimerService::timerFired(Timer* /*hostTimer*/) {
  if (m_armed.count() == 0) return;
  EngineTimer* due = earliest();
  if (m_clock() < due->m_deadline) {
    rearmHostTimer();
    return;
  }
  // The fired timer keeps its deadline value; it is simply no longer armed.
  m_armed.removeAt(m_armed.count() - 1);
  due->m_client->timerFired(due);
  if (m_armed.count() > 0) rearmHostTimer();
}

void TimerService::rearmHostTimer() {
  if (m_hostTimer == nullptr) return;
  int64_t delay = earliest()->m_deadline - m_clock();
  if (delay < 0) delay = 0;
  if (delay > kMaxHostDelay) delay = kMaxHostDelay;
  m_hostTimer->setTimeout(static_cast<int32_t>(delay));
}

void setHostTimer(Timer* hostTimer) {
  TimerService& service = TimerService::instance();
  service.setHostTimer(hostTimer);
  g_timerProvider = &service;
}

TimerProvider* getTimerProvider() { return g_timerProvider; }

void setTimerProvider(TimerProvider* provider) { g_timerProvider = provider; }

}  // namespace dp
