#pragma once

#include <cstdint>
#include <ctime>

namespace quorrin::pdf::store {

// Monotonic microseconds: the time a section or an object took to load,
// the cost its cache entry records.
inline int64_t loadClockTicks() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return int64_t{now.tv_sec} * 1000000 + now.tv_nsec / 1000;
}

}  // namespace quorrin::pdf::store
