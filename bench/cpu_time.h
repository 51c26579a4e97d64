// CPU time for benchmarks that time the engine and peer processes alike:
// the engine's by its own process, a peer's by the resource use of the
// children that have ended.
#pragma once

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>

#include <cstdlib>
#include <string>

extern char** environ;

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

// What running a shell command to its end took: the CPU seconds of its
// processes, the largest resident size among them and its exit status
// (-1 when it could not run). A process started from this one counts this
// one's resident size as its own until it execs, so the size says nothing
// of a command smaller than this process (time it under /usr/bin/time).
struct CommandUsage {
  double seconds = 0;
  long peakBytes = 0;
  int status = -1;
};

inline CommandUsage commandUsage(const std::string& line) {
  char* const argv[] = {const_cast<char*>("sh"), const_cast<char*>("-c"), const_cast<char*>(line.c_str()), nullptr};
  CommandUsage result;
  pid_t child = 0;
  if (posix_spawn(&child, "/bin/sh", nullptr, nullptr, argv, environ) != 0) return result;
  int status = 0;
  rusage usage{};
  if (wait4(child, &status, 0, &usage) != child) return result;
  result.seconds = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                   1e-6 * double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
  result.peakBytes = usage.ru_maxrss * 1024;
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

}  // namespace benchtime
