/*
 * Combines summaries without needing the samples behind them, and derives the spread from the
 * combined sums.
 */
#include "pdf/text/running_stats.h"

#include <algorithm>
#include <cmath>

namespace quorrin::pdf::text {

void RunningStats::merge(const RunningStats& o) {
  if (o.empty()) return;
  if (empty()) {
    *this = o;
    return;
  }
  min = std::min(min, o.min);
  max = std::max(max, o.max);
  const float total = static_cast<float>(count) + static_cast<float>(o.count);
  // Taken before the mean moves, and count is raised last because m2 needs the old one. Merging
  // samples 2 and 4 gives mean 3, m2 2 and a deviation of about 1.41.
  const float delta = o.mean - mean;
  mean += delta * static_cast<float>(o.count) / total;
  m2 += o.m2 + delta * delta * static_cast<float>(count) * static_cast<float>(o.count) / total;
  count += o.count;
}

float RunningStats::deviation() const {
  if (min == max || count < 2) return 0;
  return std::sqrt(m2 / static_cast<float>(count - 1));
}

float RunningStats::spreadTolerance(float a, float b) const {
  const float n = static_cast<float>(count);
  return std::max(a * deviation(), std::fabs(b * mean / (n * n)));
}

}  // namespace quorrin::pdf::text
