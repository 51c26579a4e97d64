#pragma once

#include <cstdint>

#include "text/glue_accumulator.h"

// Measuring a line cluster by cluster into a glue accumulator. Every cluster
// adds its advance (through the glue of its break class) and the pair glue
// between it and its visual neighbours, scaled by their em sizes; pair glue
// that a new cluster comes between (mixed directions) is taken back first.
// A centre, end or decimal tab shrinks as text is added behind it.
namespace mtext::cts {

class TextRun;
struct LineBreaker;

// Tab alignments of an open tab segment.
enum TabMode : int32_t {
  kTabNone = 0,
  kTabStart = 1,
  kTabCentre = 2,
  kTabDecimal = 3,
  kTabEnd = 4,
};

// Decimal-tab marks kept in the line-level field of items after a decimal
// tab while the line is composed.
constexpr int32_t kBeforeDecimalSeparator = 1;
constexpr int32_t kDecimalSeparator = 2;

// The break class of a tab, and the class that stands for the line edge
// where a cluster has no neighbour.
constexpr int32_t kTabClass = 1;
constexpr int32_t kEdgeClass = 2;

// The measurement of one line being composed. Copies share nothing but the
// accumulator pointer: whoever copies a state for a candidate gives the copy
// an accumulator of its own.
struct LineState {
  int32_t paragraphLevel;
  int32_t lineStart;
  int32_t hasTab;
  int32_t tabMode;
  int32_t tabItem;  // lineStart - 1 when no tab segment is open
  float tabRemaining;
  int32_t hyphenated;
  GlueAccumulator* accumulator;  // owned by the state's holder
  int32_t measuredEnd;
  int32_t pendingEnd;  // includes deferred trailing clusters not yet measured
  int32_t insertedItems;
  int32_t glueEnabled;  // 0: advances only, no pair glue or letter spacing
  int32_t hasAnnotations;

  // A state for a line starting at lineStart that measures into accumulator.
  static LineState begin(const TextRun* run, int32_t lineStart, GlueAccumulator* accumulator,
                         int32_t glueEnabled);
  // Measures the cluster [start, end), which lies logically after every
  // cluster already measured.
  static void appendCluster(LineState* state, const LineBreaker* breaker, TextRun* run,
                            int32_t start, int32_t end);
  // Takes the cluster [start, end) of a range ending at rangeEnd into the
  // line: white space that the breaker lets trail a line is deferred (only
  // pendingEnd moves) until something follows it; a tab is held without
  // length; anything else is measured after the deferred clusters.
  static void takeCluster(LineState* state, const LineBreaker* breaker, TextRun* run,
                          int32_t start, int32_t end, int32_t rangeEnd);
  // Measures the deferred clusters [measuredEnd, pendingEnd).
  static void measureDeferred(LineState* state, const LineBreaker* breaker, TextRun* run);
};

// The clusters visually next to the cluster [start, end) among the items of
// [lo, hi), by the items' bidirectional levels: the first item of the left
// and of the right neighbour, -1 where there is none. For lines whose
// neighbouring levels differ by at most one this is the order of UAX #9 L2;
// where levels jump by two or more one cluster may be found on both sides.
void visualNeighbours(const TextRun* run, int32_t lo, int32_t hi, int32_t start, int32_t end,
                      int32_t* left, int32_t* right);

// What measureRangeWithEdges measured: three accumulators of the caller's,
// and the clusters of the range whose left or right neighbour lies outside
// it (or is missing: -1 for the neighbour) with those neighbours, -1 when
// none; the start and end modes as applied (a mode above 1 toward an
// annotated neighbour applies as 1).
struct RangeEdges {
  GlueAccumulator* main;
  GlueAccumulator* startEdge;
  GlueAccumulator* endEdge;
  int32_t firstEdgeCluster = -1;
  int32_t firstNeighbour = -1;
  int32_t lastEdgeCluster = -1;
  int32_t lastNeighbour = -1;
  int32_t startMode = 0;
  int32_t endMode = 0;
};

// Measures the clusters of [from, to) of the line [lineStart, lineEnd) with
// the glue toward neighbours outside the range kept apart in the edges. A
// side toward an outside neighbour adds, by its mode: 0 nothing; 1 the
// cluster's own pair glue; 2 the neighbour's glue toward it, then its own;
// 3 or more first the length min(edgeWeight x the neighbour's size, limit),
// then as 2. Glue toward a missing or inside neighbour and every advance go
// to main.
void measureRangeWithEdges(const TextRun* run, int32_t lineStart, int32_t lineEnd, int32_t from,
                           int32_t to, const LineBreaker* breaker, int32_t startMode,
                           float startLimit, int32_t endMode, float endLimit, int32_t weightMode,
                           RangeEdges* out);

// Writes the resolved glue of every cluster of [from, to) of the line
// [lineStart, lineEnd) into the items' space before and after. Glue of
// clusters up to tabItem is frozen (takes its natural value). With
// writeBefore 0, a side whose neighbour lies outside [from, to) keeps its
// space.
void distributeAdjustment(TextRun* run, const GlueResolution* resolution, int32_t from,
                          int32_t to, int32_t lineStart, int32_t lineEnd, int32_t tabItem,
                          const LineBreaker* breaker, int32_t writeBefore, int32_t glueEnabled);

}  // namespace mtext::cts
