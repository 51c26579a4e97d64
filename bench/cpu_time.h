// CPU time for benchmarks that time the engine and peer processes alike:
// the engine's by its own process, a peer's by the resource use of the
// children that have ended.
#pragma once

#include <sys/resource.h>
#include <time.h>

#include <cstdlib>
#include <string>

namespace benchtime {

// CPU seconds of this process so far.
inline double processSeconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return double(now.tv_sec) + 1e-9 * double(now.tv_nsec);
}

// CPU seconds (user and system) of this process's children that have ended.
inline double childrenSeconds() {
  rusage usage{};
  getrusage(RUSAGE_CHILDREN, &usage);
  return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         1e-6 * double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
}

// CPU seconds of running the shell command `line` to its end.
inline double commandSeconds(const std::string& line) {
  const double start = childrenSeconds();
  [[maybe_unused]] const int status = std::system(line.c_str());
  return childrenSeconds() - start;
}

}  // namespace benchtime
