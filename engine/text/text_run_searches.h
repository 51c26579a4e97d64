#pragma once

#include <cstdint>

#include "text/text_run_boundaries.h"

// Searches over a range of a run's items and boundary entries: cluster
// starts and ends, marked entries, nested runs and the ends of spans of one
// script, font or scale. Included through text/text_run.h.
namespace mtext::cts {

class TextRun;

class RunSearches {
 public:
  // Searches over a range; none checks its index.
  static int32_t clusterStart(const TextRun* r, int32_t i);
  static int32_t clusterEnd(const TextRun* r, int32_t i, int32_t end);
  static int32_t nextBoundaryBit5(const TextRun* r, int32_t i, int32_t end);
  static int32_t nextNestedItem(const TextRun* r, int32_t i, int32_t end);
  static int32_t scriptSpanEnd(const TextRun* r, int32_t i, int32_t end);
  static int32_t fontSpanEnd(const TextRun* r, int32_t i, int32_t end);
  static int32_t scaleSpanEnd(const TextRun* r, int32_t i, int32_t end);
};

// Inline: the walks of shaping and line composition ask it per cluster.
inline int32_t RunSearches::clusterEnd(const TextRun* r, int32_t i, int32_t end) {
  if (i + 1 >= end) return i + 1;
  for (int32_t j = i + 1; j < end; ++j) {
    if (boundaryBit29(BoundaryEntries::boundaryValue(r, j)) != 0) return j;
  }
  return end;
}

}  // namespace mtext::cts
