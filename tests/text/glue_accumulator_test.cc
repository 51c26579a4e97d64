/*
 * Checks how stretchable spaces are summed and then fitted to a target length. Adding glue builds
 * up a natural length and piecewise linear functions for shrink and stretch, plus a weight for the
 * glue that may stretch without bound. Resolving a target against these sums yields a level, from
 * which the share of a single glue can be computed again. Other tests cover combining
 * accumulators, raising the minimum length and failing allocations.
 */
#include "text/glue_accumulator.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <vector>

namespace mtext::cts {
namespace {

// At scale 10 this glue is 10 long, shrinks to 5 and stretches to 15. Its last field is the
// priority for unbounded stretch beyond that; specs with -1 there have none.
const GlueSpec kWordSpace = {0, 0.5f, 1.0f, 1.5f, 0, 0};

// Each pair is a stretch of levels and the length gained across it, so {1, 5} means 5 units over
// one level.
std::vector<std::pair<float, float>> segments(const GlueSegment* s) {
  std::vector<std::pair<float, float>> out;
  for (; s != nullptr; s = s->next) out.push_back({s->length, s->increment});
  return out;
}

using Segs = std::vector<std::pair<float, float>>;

struct Accumulator {
  int32_t status = 0;
  GlueAccumulator* a = GlueAccumulator::create(heapClient(), &status);
  ~Accumulator() { GlueAccumulator::destroy(a); }
};

TEST(GlueAccumulator, WordSpaceExamples) {
  Accumulator acc;
  GlueAccumulator* a = acc.a;
  GlueAccumulator::addGlue(a, &kWordSpace, 10.0f);
  EXPECT_EQ(GlueAccumulator::naturalLength(a), 10.0f);
  EXPECT_EQ(segments(a->stretch), (Segs{{1.0f, 5.0f}}));
  EXPECT_EQ(segments(a->shrink), (Segs{{1.0f, 5.0f}}));
  EXPECT_EQ(a->priority, 0);
  EXPECT_EQ(a->weight, 10.0f);

  GlueResolution r;
  // The target is 2 above the natural 10 and a full level adds 5, so the level is 2/5 = 0.4.
  // Finite stretch suffices, which leaves the priority at INT_MAX.
  EXPECT_EQ(GlueAccumulator::resolve(a, 12.0f, &r), 12.0f);
  EXPECT_FLOAT_EQ(r.level, 0.4f);
  EXPECT_EQ(r.priority, INT_MAX);
  EXPECT_FLOAT_EQ(GlueResolution::share(&r, &kWordSpace, 10.0f, 0), 12.0f);
  // Finite stretch ends at 15. The remaining 5 is spread over weight 10, giving an unbounded level
  // of 0.5.
  EXPECT_EQ(GlueAccumulator::resolve(a, 20.0f, &r), 20.0f);
  EXPECT_EQ(r.level, 1.0f);
  EXPECT_EQ(r.unboundedLevel, 0.5f);
  EXPECT_EQ(r.unboundedLength, 5.0f);
  EXPECT_EQ(r.priority, 0);
  EXPECT_EQ(GlueResolution::share(&r, &kWordSpace, 10.0f, 0), 20.0f);
  EXPECT_EQ(GlueAccumulator::lengthAt(a, &r, 0), 20.0f);
  // A target below the minimum of 5 stops at level -1, and the length returned is the one reached,
  // not the one asked for.
  EXPECT_EQ(GlueAccumulator::resolve(a, 4.0f, &r), 5.0f);
  EXPECT_EQ(r.level, -1.0f);
  EXPECT_EQ(GlueAccumulator::lengthAt(a, &r, 0), 5.0f);

  EXPECT_EQ(GlueAccumulator::canFit(a, 5.0f), 1);
  EXPECT_EQ(GlueAccumulator::canFit(a, 4.9f), 0);
  EXPECT_EQ(GlueAccumulator::canFit(a, 1000.0f), 1);
  int32_t fit = 0;
  float badness = 0.0f;
  // For this glue fit is 0 when finite changes suffice, 1 when unbounded stretch is needed and
  // INT_MAX when the target cannot be met. Badness is the level used in the first two cases and
  // the largest float in the last.
  GlueAccumulator::evaluate(a, 20.0f, &fit, &badness);
  EXPECT_EQ(fit, 1);
  EXPECT_EQ(badness, 0.5f);
  GlueAccumulator::evaluate(a, 12.0f, &fit, &badness);
  EXPECT_EQ(fit, 0);
  EXPECT_FLOAT_EQ(badness, 0.4f);
  GlueAccumulator::evaluate(a, 4.0f, &fit, &badness);
  EXPECT_EQ(fit, INT_MAX);
  EXPECT_EQ(badness, 3.4028235e38f);
}

TEST(GlueAccumulator, LevelsPrioritiesAndCombination) {
  Accumulator acc;
  GlueAccumulator* a = acc.a;
  const GlueSpec level2 = {2, 1.0f, 1.0f, 2.0f, 2, -1};
  GlueAccumulator::addGlue(a, &level2, 3.0f);
  // Stretch at level 2 stays idle for two levels, then adds the 3 units between natural 3 and
  // maximum 6.
  EXPECT_EQ(segments(a->stretch), (Segs{{2.0f, 0.0f}, {1.0f, 3.0f}}));
  EXPECT_EQ(GlueAccumulator::firstStretchLevel(a), 2);

  // Too short without unbounded stretch: the whole finite stretch is used.
  int32_t fit = 0;
  float badness = 0.0f;
  GlueAccumulator::evaluate(a, 10.0f, &fit, &badness);
  EXPECT_EQ(fit, INT_MAX);
  // The badness equals the length still missing: 10 - 6 = 4.
  EXPECT_EQ(badness, 4.0f);
  GlueResolution r;
  EXPECT_EQ(GlueAccumulator::resolve(a, 10.0f, &r), 6.0f);

  Accumulator mixed;
  const GlueSpec p1 = {0, 1.0f, 1.0f, 1.0f, 0, 1};
  const GlueSpec p0 = {0, 1.0f, 1.0f, 1.0f, 0, 0};
  GlueAccumulator::addGlue(mixed.a, &p1, 4.0f);
  EXPECT_EQ(mixed.a->weight, 4.0f);
  // The lower number wins and restarts the weight, so it becomes 2 and not 6. Resolving to 10 then
  // gives all 4 spare units to p0, which grows from 2 to 6 while p1 stays at 4.
  GlueAccumulator::addGlue(mixed.a, &p0, 2.0f);
  EXPECT_EQ(mixed.a->priority, 0);
  EXPECT_EQ(mixed.a->weight, 2.0f);
  GlueAccumulator::resolve(mixed.a, 10.0f, &r);
  EXPECT_EQ(GlueResolution::share(&r, &p0, 2.0f, 0), 6.0f);
  EXPECT_EQ(GlueResolution::share(&r, &p1, 4.0f, 0), 4.0f);

  // add then subtract restores the functions and the weight.
  Accumulator sum;
  GlueAccumulator::addGlue(sum.a, &kWordSpace, 4.0f);
  GlueAccumulator::add(sum.a, a);
  GlueAccumulator::add(sum.a, mixed.a);
  // Just the glue of priority 0 counts: 4 from the word space and 2 from p0. The accumulator a has
  // no unbounded glue and adds no weight.
  EXPECT_EQ(sum.a->weight, 6.0f);
  GlueAccumulator::subtract(sum.a, mixed.a);
  GlueAccumulator::subtract(sum.a, a);
  EXPECT_EQ(sum.a->natural, 4.0f);
  EXPECT_EQ(sum.a->weight, 4.0f);
  EXPECT_EQ(GlueAccumulator::maximumLength(sum.a), 6.0f);
  EXPECT_EQ(GlueAccumulator::minimumLength(sum.a), 2.0f);
  GlueAccumulator::resolve(sum.a, 5.0f, &r);
  EXPECT_EQ(r.level, 0.5f);

  GlueAccumulator* copy = GlueAccumulator::clone(sum.a);
  EXPECT_EQ(segments(copy->stretch), segments(sum.a->stretch));
  GlueAccumulator::assign(copy, a);
  EXPECT_EQ(segments(copy->stretch), segments(a->stretch));
  // Assigning replaces the old contents, and INT_MAX marks the absence of unbounded glue.
  EXPECT_EQ(copy->priority, INT_MAX);
  GlueAccumulator::destroy(copy);
}

// A zero weight (unbounded glue of scale 0) never divides: the stretch
// stops at the finite maximum.
TEST(GlueAccumulator, ZeroWeightIsGuarded) {
  Accumulator acc;
  GlueAccumulator::addGlue(acc.a, &kWordSpace, 0.0f);
  GlueAccumulator::addLength(acc.a, 10.0f);
  EXPECT_EQ(acc.a->priority, 0);
  EXPECT_EQ(acc.a->weight, 0.0f);
  GlueResolution r;
  EXPECT_EQ(GlueAccumulator::resolve(acc.a, 20.0f, &r), 10.0f);
  EXPECT_EQ(r.unboundedLevel, 0.0f);
  EXPECT_EQ(GlueResolution::share(&r, &kWordSpace, 0.0f, 0), 0.0f);
  GlueAccumulator::setMinimumLength(acc.a, 15.0f);
  EXPECT_EQ(acc.a->natural, 15.0f);
}

TEST(GlueAccumulator, MinimumLength) {
  Accumulator acc;
  GlueAccumulator::addGlue(acc.a, &kWordSpace, 10.0f);
  // A minimum between the shrunken and the natural length cuts the shrink and leaves the natural
  // length alone.
  GlueAccumulator::setMinimumLength(acc.a, 7.0f);
  EXPECT_EQ(GlueAccumulator::minimumLength(acc.a), 7.0f);
  EXPECT_EQ(acc.a->natural, 10.0f);
  GlueAccumulator::setMinimumLength(acc.a, 12.5f);
  EXPECT_EQ(acc.a->natural, 12.5f);
  EXPECT_EQ(acc.a->shrink, nullptr);
  // Reaching 12.5 uses up half of the 5 units of stretch. The first half level therefore adds
  // nothing, and the second adds the other 2.5, so the maximum is still 15.
  EXPECT_EQ(segments(acc.a->stretch), (Segs{{0.5f, 0.0f}, {0.5f, 2.5f}}));
  GlueAccumulator::setMinimumLength(acc.a, 20.0f);
  EXPECT_EQ(acc.a->natural, 20.0f);
  // A minimum of 20 lies 5 beyond the finite maximum, which weight 10 covers at unbounded level
  // 0.5; up to there the length no longer changes.
  EXPECT_EQ(segments(acc.a->unbounded), (Segs{{0.5f, 0.0f}}));
}

// With a client whose query(0) answers 1, odd shrink levels are ignored.
TEST(GlueAccumulator, OddLevelsSkippedOnRequest) {
  // Works on a copy, so the shared heap client keeps its own query function.
  Client client = *heapClient();
  client.query = [](Client*, int32_t key) { return key == 0 ? 1 : 0; };
  int32_t status = 0;
  GlueAccumulator* a = GlueAccumulator::create(&client, &status);
  const GlueSpec level1 = {1, 0.0f, 1.0f, 1.0f, 0, -1};
  const GlueSpec level2 = {2, 0.0f, 1.0f, 1.0f, 0, -1};
  GlueAccumulator::addGlue(a, &level1, 5.0f);
  GlueAccumulator::addGlue(a, &level2, 3.0f);
  // The natural length is 5 + 3 = 8. With the level 1 shrink ignored, only the 3 units of level 2
  // can go, so 5 is the smallest length that fits.
  EXPECT_EQ(GlueAccumulator::canFit(a, 5.0f), 1);
  EXPECT_EQ(GlueAccumulator::canFit(a, 4.0f), 0);
  GlueAccumulator::destroy(a);
}

TEST(GlueAccumulator, AllocationFailures) {
  Client client = *heapClient();
  client.allocate = [](Client*, size_t) -> void* { return nullptr; };
  int32_t status = 0;
  EXPECT_EQ(GlueAccumulator::create(&client, &status), nullptr);
  EXPECT_EQ(status, kGlueAccumulatorFailed);
}

}  // namespace
}  // namespace mtext::cts
