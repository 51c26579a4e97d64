#pragma once

#include <cstdint>

namespace quorrin {

// The processor time of the process in ticks of a microsecond (1000000 per
// second), for cost accounting and the deadlines of
// CooperativeScheduler::runUntil.
[[nodiscard]] int64_t hostClockTicks();

}  // namespace quorrin
