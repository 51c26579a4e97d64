/*
 * Stores gradient stops in a growing array and keeps their offsets in non-decreasing order within
 * 0 to 1 as addStop appends them.
 */
#include "raster/gradient_stops.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "runtime/error_record.h"

namespace quorrin::imaging {

StopList::~StopList() {
  // Only storage from malloc may be freed, never the inline array.
  if (m_stops != m_inline) std::free(m_stops);
}

void StopList::append(const GradientStop& stop) {
  if (m_count == m_capacity) {
    // Keeps the doubled size in bytes within int32_t; raising here leaves the members unchanged.
    if (m_capacity > INT32_MAX / 2 / int32_t{sizeof(GradientStop)}) raiseRuntimeError(kOutOfMemory);
    int32_t capacity = m_capacity * 2;
    auto* grown = static_cast<GradientStop*>(std::malloc(size_t(capacity) * sizeof(GradientStop)));
    if (grown == nullptr) raiseRuntimeError(kOutOfMemory);
    std::memcpy(grown, m_stops, size_t(m_count) * sizeof(GradientStop));
    if (m_stops != m_inline) std::free(m_stops);
    m_stops = grown;
    m_capacity = capacity;
  }
  m_stops[m_count++] = stop;
}

bool GradientAttributes::addStop(float offset, const float* colour, int32_t componentCount, float opacity) {
  float previous = stops.count() == 0 ? 0.0f : stops.last().offset;
  // A NaN offset counts as the previous one.
  float raised = offset > previous ? offset : previous;
  // Offsets 0.5, 0.3 and 1.2 are stored as 0.5, 0.5 and 1, and the third call returns false. A
  // negative first offset becomes 0.
  GradientStop stop{std::min(raised, 1.0f), {0, 0, 0}, componentCount == 1 ? 1 : 3, opacity};
  for (int32_t k = 0; k < stop.componentCount; ++k) stop.c[k] = colour[k];
  stops.append(stop);
  flags |= kGradientStops;
  return stop.offset != 1.0f;
}

}  // namespace quorrin::imaging
