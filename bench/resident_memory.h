// The resident size of this process, and its peak since a reset, for the
// benchmarks that tell what a run keeps in memory.
#pragma once

#include <cstdio>

namespace benchmemory {

// The largest resident size of this process since its start or the last
// resetResidentPeak, in KiB; -1 when it cannot be read.
inline long residentPeakKiB() {
  FILE* status = std::fopen("/proc/self/status", "r");
  char line[256];
  long peak = -1;
  while (status && std::fgets(line, sizeof line, status)) {
    if (std::sscanf(line, "VmHWM: %ld", &peak) == 1) break;
  }
  if (status) std::fclose(status);
  return peak;
}

// Makes the peak the resident size of now.
inline void resetResidentPeak() {
  if (FILE* refs = std::fopen("/proc/self/clear_refs", "w")) {
    std::fputs("5", refs);
    std::fclose(refs);
  }
}

}  // namespace benchmemory
