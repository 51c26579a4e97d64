/*
 * Blocks the thread that calls poll until the one shared deadline passes, then notifies the timer
 * service.
 */
#include "binding/timer.h"

#include <chrono>
#include <thread>

#include "foundation/date.h"

namespace tarn {

Timer& Timer::instance() {
  static Timer s_timer;
  return s_timer;
}

void Timer::install() { dp::setHostTimer(&instance()); }

void Timer::setTimeout(int32_t milliseconds) {
  m_deadline = uft::Date::now() + static_cast<int64_t>(milliseconds);
}

// Polled at once, a 1500 ms timeout fires after about two seconds.
void Timer::poll() {
  if (m_deadline == 0) return;
  while (uft::Date::now() < m_deadline) std::this_thread::sleep_for(std::chrono::seconds(1));
  // Cleared first, so a deadline set during timerFired survives.
  m_deadline = 0;
  dp::TimerService::instance().timerFired(this);
}

}  // namespace tarn
