#include "pdf/text/running_stats.h"

#include <gtest/gtest.h>

#include <cmath>

namespace quorrin::pdf::text {
namespace {

TEST(RunningStatsTest, MergeIsThePairwiseUpdate) {
  RunningStats s = RunningStats::of(4);
  s.merge(RunningStats::of(2));
  EXPECT_EQ(s.count, 2u);
  EXPECT_FLOAT_EQ(s.mean, 3);
  EXPECT_FLOAT_EQ(s.m2, 2);
  EXPECT_FLOAT_EQ(s.min, 2);
  EXPECT_FLOAT_EQ(s.max, 4);
  EXPECT_NEAR(s.deviation(), std::sqrt(2.0f), 1e-6f);
  // Weighted samples: three of 1 with the two above, as five samples.
  s.merge(RunningStats::of(1, 3));
  EXPECT_EQ(s.count, 5u);
  EXPECT_FLOAT_EQ(s.mean, 9.0f / 5);
  EXPECT_NEAR(s.m2, 6.8f, 1e-4f);  // the squared deviations of 4, 2, 1, 1, 1 from 1.8
}

TEST(RunningStatsTest, EmptyAndEqualSamples) {
  RunningStats s;
  s.merge(RunningStats{});
  EXPECT_TRUE(s.empty());
  s.merge(RunningStats::of(7, 2));
  EXPECT_EQ(s.count, 2u);
  EXPECT_FLOAT_EQ(s.deviation(), 0);  // every sample the same
  s.merge(RunningStats{});
  EXPECT_EQ(s.count, 2u);
}

TEST(RunningStatsTest, SpreadTolerance) {
  // One sample: the share of the mean; more: the larger of the two terms.
  EXPECT_FLOAT_EQ(RunningStats::of(-8).spreadTolerance(0.25f, 0.5f), 4);
  RunningStats s = RunningStats::of(4);
  s.merge(RunningStats::of(2));
  EXPECT_FLOAT_EQ(s.spreadTolerance(1, 0), std::sqrt(2.0f));
  EXPECT_FLOAT_EQ(s.spreadTolerance(0.25f, 4), 3);
}

}  // namespace
}  // namespace quorrin::pdf::text
