#pragma once

#include <cstdint>
#include <memory>

#include "text/text_client.h"

// Stretchable and shrinkable lengths of line composition. A glue of stretch
// level k stretches while the stretch parameter runs from k to k + 1, so all
// glue of level 0 stretches first, then level 1 and so on; shrinking works
// the same way on its own axis. Beyond the finite stretch only the glue of the
// lowest unbounded priority present stretches without limit, each in
// proportion to its scale. All lengths are single-precision floats compared
// exactly.
namespace mtext::cts {

struct GlueSpec {
  int32_t shrinkLevel;
  float minimum;
  float natural;
  float maximum;
  int32_t stretchLevel;
  int32_t priority;  // -1: no unbounded stretch
};

// One step of a piecewise-linear function of the level: the function rises
// by `increment` while the level crosses `length`.
struct GlueSegment {
  float length;
  float increment;
  GlueSegment* next;
};

struct GlueResolution {
  Client* client;
  float level;  // stretch parameter when lengthening, minus the shrink parameter when shortening
  int32_t priority;  // the accumulator's priority when unbounded stretch was used, else INT32_MAX
  float unboundedLevel;
  float unboundedLength;
  float weight;

  // The length of one glue (spec times scale) under the resolution; the
  // shares of all glue of a line add up to the resolved length.
  static float share(const GlueResolution* resolution, const GlueSpec* spec, float scale,
                     int32_t rigid);
};

constexpr int32_t kGlueAccumulatorFailed = 0x00614101;
constexpr int32_t kGlueCopyFailed = 0x008F4101;
constexpr int32_t kGlueSplitFailed = 0x00FA4101;
constexpr int32_t kGlueRampFailed = 0x011E4101;
constexpr int32_t kGlueGapFailed = 0x01274101;
constexpr int32_t kGlueUnboundedFailed = 0x03384101;

struct GlueAccumulator {
  Client* client;
  int32_t m_status;
  float natural;
  GlueSegment* stretch;
  GlueSegment* shrink;
  int32_t priority;
  GlueSegment* unbounded;
  float weight;

  // An empty accumulator owned by the caller, or null after
  // kGlueAccumulatorFailed in *status.
  static GlueAccumulator* create(Client* client, int32_t* status);
  static void destroy(GlueAccumulator* accumulator);
  static GlueAccumulator* clone(GlueAccumulator* source);
  static GlueAccumulator* assign(GlueAccumulator* target, GlueAccumulator* source);
  static void freeze(GlueAccumulator* accumulator);
  static void reset(GlueAccumulator* accumulator);
  static void addGlue(GlueAccumulator* accumulator, const GlueSpec* spec, float scale);
  static void addLength(GlueAccumulator* accumulator, float length) {
    accumulator->natural += length;
  }
  static float naturalLength(const GlueAccumulator* a) { return a->natural; }
  static float minimumLength(const GlueAccumulator* accumulator);
  static float maximumLength(const GlueAccumulator* accumulator);
  static int32_t unboundedPriority(const GlueAccumulator* a) { return a->priority; }
  static int32_t status(const GlueAccumulator* a) { return a->m_status; }
  static int32_t firstStretchLevel(const GlueAccumulator* accumulator);
  // Fills the resolution for setting the accumulator at target and returns
  // the length reached.
  static float resolve(const GlueAccumulator* accumulator, float target,
                       GlueResolution* resolution);
  static int32_t canFit(const GlueAccumulator* accumulator, float target);
  static void evaluate(const GlueAccumulator* accumulator, float target, int32_t* fitClass,
                       float* badness);
  static float lengthAt(const GlueAccumulator* accumulator, const GlueResolution* resolution,
                        int32_t ignore);
  static void add(GlueAccumulator* accumulator, const GlueAccumulator* other);
  static void subtract(GlueAccumulator* accumulator, const GlueAccumulator* other);
  static void setMinimumLength(GlueAccumulator* accumulator, float length);
  // Adds to the function of `list` (which starts at position start) a ramp
  // rising by amount over [low, high); positions past the list's end are first
  // covered by segments rising with tailSlope. Returns the new list head.
  static GlueSegment* addRamp(GlueAccumulator* accumulator, GlueSegment* list, float start,
                              float tailSlope, float low, float high, float amount);
};

// Destroys the accumulator it is given.
struct AccumulatorDeleter {
  void operator()(GlueAccumulator* accumulator) const { GlueAccumulator::destroy(accumulator); }
};
// The sole owner of an accumulator.
using OwnedAccumulator = std::unique_ptr<GlueAccumulator, AccumulatorDeleter>;


GlueSegment* copyGlueSegments(Client* client, int32_t* status, const GlueSegment* list);
GlueSegment* assignGlueSegments(Client* client, int32_t* status, GlueSegment* target,
                                const GlueSegment* source);

}  // namespace mtext::cts
