#pragma once

#include <cstdint>

// Bidirectional embedding levels of a run's items by UAX #9 with explicit
// embeddings and overrides and without isolates (explicit levels up to 61).
// The leaves of a range are its items, with each nested run (kind 4)
// replaced by the leaves of its whole item range.
namespace mtext::cts {

class TextRun;

constexpr int32_t kBidiWorkFailed = 0x02441F01;
constexpr int32_t kMaxExplicitLevel = 61;

// State of the explicit-level pass over the leaves.
struct BidiCollectState {
  int32_t* classes;
  int32_t* levels;
  int32_t next;
  int32_t level;
  int32_t override;  // 0 none, else the forced class (L or R)
  int32_t depth;
  int32_t overflow;
  int32_t savedLevel[64];
  int32_t savedOverride[64];
};

// Whole-run form, over [0, count); used for child-list runs.
void resolveBidiLevels(TextRun* run, int32_t count);
// The same over [start, end). Writes nothing when the paragraph level is 0
// and the range holds no right-to-left character. Allocation failure of the
// work arrays stores kBidiWorkFailed and leaves the levels unchanged.
void resolveBidiLevelsInRange(TextRun* run, int32_t start, int32_t end);

int32_t countLeafItems(const TextRun* run, int32_t start, int32_t end);
void collectBidiClasses(const TextRun* run, int32_t start, int32_t end, BidiCollectState* state);
int32_t hasNoRightToLeft(const TextRun* run, int32_t start, int32_t end);
// Writes levels[next...] to the leaves in order and returns the index after
// the last one; every nested-run item itself receives nestedLevel.
int32_t storeBidiLevels(TextRun* run, int32_t start, int32_t end, const int32_t* levels,
                        int32_t next, int32_t nestedLevel);

// Resolves the weak, neutral and implicit rules over leaf classes whose
// explicit levels are known, then the partial line reset (S to the paragraph
// level, BN to the level before it). Exposed for the oracle tests.
void resolveImplicitLevels(int32_t* classes, int32_t* levels, int32_t n, int32_t paragraphLevel);

}  // namespace mtext::cts
