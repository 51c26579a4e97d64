#pragma once

// A summary of a set of float samples that merges with another in one
// step: count, least, greatest, mean and the sum of squared deviations.

#include <cstdint>

namespace quorrin::pdf::text {

struct RunningStats {
  uint32_t count = 0;
  float min = 0;
  float max = 0;
  float mean = 0;
  float m2 = 0;

  // `n` samples of value `v` (one by default).
  [[nodiscard]] static RunningStats of(float v, uint32_t n = 1) { return RunningStats{n, v, v, v, 0}; }

  [[nodiscard]] bool empty() const { return count == 0; }
  // Adds the samples `o` summarises (the pairwise update of the mean and
  // the squared deviations).
  void merge(const RunningStats& o);
  // The sample standard deviation; 0 when every sample is the same.
  [[nodiscard]] float deviation() const;
  // How far from the mean a sample may lie and still belong: `a` standard
  // deviations, or the share `b` of the mean over the squared count when
  // that is more (few samples hardly spread).
  [[nodiscard]] float spreadTolerance(float a, float b) const;
};

}  // namespace quorrin::pdf::text
