#pragma once

#include <cstdint>

#include "platform/timer_service.h"

namespace tarn {

// The host's one timer, on which the platform's timer service runs every
// engine timer. It only records a deadline: the service is told when poll
// finds the deadline passed, and nothing in the engine polls by itself.
class Timer final : public dp::Timer {
 public:
  // The process-wide timer.
  [[nodiscard]] static Timer& instance();
  // Makes the process-wide timer the timer service's host timer.
  static void install();

  // The process-wide timer is never destroyed by its users.
  void release() override {}
  // Deadline := now + milliseconds (negative: already due).
  void setTimeout(int32_t milliseconds) override;
  void cancel() override { m_deadline = 0; }

  [[nodiscard]] bool isPending() const { return m_deadline != 0; }
  // Without a deadline returns at once. Otherwise sleeps in one-second steps
  // until the deadline has passed, clears it and fires the timer service,
  // which may arm this timer again.
  void poll();

 private:
  Timer() = default;

  int64_t m_deadline = 0;  // milliseconds on the engine clock; 0: none
};

}  // namespace tarn
