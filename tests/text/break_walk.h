#pragma once

// The quality engine's break iterator over a row of classes, for the tests
// that read its breaks.

#include <cstdint>
#include <utility>
#include <vector>

#include "text/break_opportunity.h"

namespace mtext::cts {

// A class source over a vector, counting its reads.
struct VectorSource {
  BreakClassSource base;
  const std::vector<int32_t>* classes;
  mutable int32_t calls;
};

inline int32_t vectorClassAt(const BreakClassSource* source, int32_t index) {
  const auto* s = reinterpret_cast<const VectorSource*>(source);
  ++s->calls;
  return (*s->classes)[static_cast<size_t>(index)];
}

// Positions and kinds found from 0 to the end.
inline std::vector<std::pair<int32_t, int32_t>> walk(const std::vector<int32_t>& classes) {
  VectorSource source{{vectorClassAt}, &classes, 0};
  std::vector<std::pair<int32_t, int32_t>> out;
  const auto end = static_cast<int32_t>(classes.size());
  for (int32_t p = 0; p < end;) {
    int32_t kind = 0;
    p = nextBreakOpportunity(p, end, &source.base, &kind);
    out.push_back({p, kind});
  }
  return out;
}

}  // namespace mtext::cts
